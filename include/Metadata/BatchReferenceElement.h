// The element of a property that holds a batch of strong or weak references.
#pragma once

#include "Metadata/Element.h"
#include "Metadata/ReferenceHolder.h"
#include "Types/Batch.h"

namespace Velmora {
namespace Metadata {

class BatchReferenceElement : public CollectionReferenceElement, public ReferenceHolder {
public:
    VELMORA_CLASS_ALLOCATION

    // Takes value unchecked; a value is reported as addedElement.
    BatchReferenceElement(Templates::auto_ptr<Types::Batch> value, Attribute attribute, MetadataSet& set);
    ~BatchReferenceElement() override;

    void accept(Visitors::NonConstElementVisitor& visitor) override;
    void accept(Visitors::ElementVisitor& visitor) const override;
    Templates::auto_ptr<Element> clone(MetadataSet& set) const override;
};

} // namespace Metadata
} // namespace Velmora
