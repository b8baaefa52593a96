// Element type of a property that holds one reference to another set.
#pragma once

#include "MetaMetadata/MetaElement.h"
#include "MetaMetadata/MetaReferenceHolder.h"

namespace Velmora {
namespace MetaMetadata {

class MetaReferenceElement : public MetaElement, public MetaReferenceHolder {
public:
    VELMORA_CLASS_ALLOCATION

    // dataType must be StrongReference or WeakReference (InvalidMetaElement).
    MetaReferenceElement(const Types::UniversalLabel& label, const AllowedSets& allowedSets,
                         Types::Identifiers::Identifier dataType);
    MetaReferenceElement(const MetaReferenceElement& other);
    ~MetaReferenceElement() override;

    virtual MetaReferenceElement& operator=(const MetaReferenceElement& other);
    void accept(Visitors::NonConstMetaElementVisitor& visitor) override;
    void accept(Visitors::MetaElementVisitor& visitor) const override;
};

bool operator==(const MetaReferenceElement& a, const MetaReferenceElement& b);

} // namespace MetaMetadata
} // namespace Velmora
