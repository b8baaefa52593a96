// The element of a property that holds an array of plain values.
#pragma once

#include "Metadata/Element.h"
#include "Metadata/ValueHolder.h"
#include "Types/Array.h"

namespace Velmora {
namespace Metadata {

class ArrayElement : public CollectionElement, public ValueHolder {
public:
    VELMORA_CLASS_ALLOCATION

    // Takes value unchecked; a value is reported as addedElement.
    ArrayElement(Templates::auto_ptr<Types::Array> value, Attribute attribute, MetadataSet& set);
    ~ArrayElement() override;

    void accept(Visitors::NonConstElementVisitor& visitor) override;
    void accept(Visitors::ElementVisitor& visitor) const override;
    Templates::auto_ptr<Element> clone(MetadataSet& set) const override;
    // Inserts before index; index size() appends.
    void insertAt(unsigned int index, Templates::auto_ptr<Types::SimpleDataType> item);
};

} // namespace Metadata
} // namespace Velmora
