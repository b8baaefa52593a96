// The element of a property that holds a batch of plain values.
#pragma once

#include "Metadata/Element.h"
#include "Metadata/ValueHolder.h"
#include "Types/Batch.h"

namespace Velmora {
namespace Metadata {

class BatchElement : public CollectionElement, public ValueHolder {
public:
    VELMORA_CLASS_ALLOCATION

    // Takes value unchecked; a value is reported as addedElement.
    BatchElement(Templates::auto_ptr<Types::Batch> value, Attribute attribute, MetadataSet& set);
    ~BatchElement() override;

    void accept(Visitors::NonConstElementVisitor& visitor) override;
    void accept(Visitors::ElementVisitor& visitor) const override;
    Templates::auto_ptr<Element> clone(MetadataSet& set) const override;
};

} // namespace Metadata
} // namespace Velmora
