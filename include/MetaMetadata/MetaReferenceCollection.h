// Element type of a property that holds an array or batch of references.
#pragma once

#include "MetaMetadata/MetaElement.h"
#include "MetaMetadata/MetaReferenceHolder.h"

namespace Velmora {
namespace MetaMetadata {

class MetaReferenceCollection : public MetaCollectionElement, public MetaReferenceHolder {
public:
    VELMORA_CLASS_ALLOCATION

    // dataType must be Array or Batch, the limits ordered, and dataSubType
    // StrongReference or WeakReference (InvalidMetaElement).
    MetaReferenceCollection(const Types::UniversalLabel& label, const CollectionSizeLimits& limits,
                            const AllowedSets& allowedSets, Types::Identifiers::Identifier dataType,
                            Types::Identifiers::Identifier dataSubType);
    MetaReferenceCollection(const MetaReferenceCollection& other);
    ~MetaReferenceCollection() override;

    virtual MetaReferenceCollection& operator=(const MetaReferenceCollection& other);
    void accept(Visitors::NonConstMetaElementVisitor& visitor) override;
    void accept(Visitors::MetaElementVisitor& visitor) const override;
};

bool operator==(const MetaReferenceCollection& a, const MetaReferenceCollection& b);

} // namespace MetaMetadata
} // namespace Velmora
