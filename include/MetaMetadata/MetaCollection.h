// Element type of a property that holds an array or batch of values.
#pragma once

#include "MetaMetadata/MetaElement.h"
#include "MetaMetadata/MetaValueHolder.h"

namespace Velmora {
namespace MetaMetadata {

class MetaCollection : public MetaCollectionElement, public MetaValueHolder {
public:
    VELMORA_CLASS_ALLOCATION

    // dataType must be Array or Batch, the limits ordered, and dataSubType not
    // Array, Batch, StrongReference or WeakReference (InvalidMetaElement); a
    // given enumeration is owned from the call on, also when a check fails.
    MetaCollection(const Types::UniversalLabel& label, const CollectionSizeLimits& limits,
                   Types::Identifiers::Identifier dataType, Types::Identifiers::Identifier dataSubType);
    MetaCollection(const Types::UniversalLabel& label, const CollectionSizeLimits& limits,
                   Enumeration enumeration, Types::Identifiers::Identifier dataType,
                   Types::Identifiers::Identifier dataSubType);
    MetaCollection(const MetaCollection& other);
    ~MetaCollection() override;

    virtual MetaCollection& operator=(const MetaCollection& other);
    void accept(Visitors::NonConstMetaElementVisitor& visitor) override;
    void accept(Visitors::MetaElementVisitor& visitor) const override;
};

bool operator==(const MetaCollection& a, const MetaCollection& b);

} // namespace MetaMetadata
} // namespace Velmora
