// The element of a property that holds an array of strong or weak references.
#pragma once

#include "Metadata/Element.h"
#include "Metadata/ReferenceHolder.h"
#include "Types/Array.h"

namespace Velmora {
namespace Metadata {

class ArrayReferenceElement : public CollectionReferenceElement, public ReferenceHolder {
public:
    VELMORA_CLASS_ALLOCATION

    // Takes value unchecked; a value is reported as addedElement.
    ArrayReferenceElement(Templates::auto_ptr<Types::Array> value, Attribute attribute, MetadataSet& set);
    ~ArrayReferenceElement() override;

    void accept(Visitors::NonConstElementVisitor& visitor) override;
    void accept(Visitors::ElementVisitor& visitor) const override;
    Templates::auto_ptr<Element> clone(MetadataSet& set) const override;
    // Inserts before index; index size() appends.
    void insertAt(unsigned int index, MetadataSet* target);
    void insertUnverifiedReferenceAt(unsigned int index, Templates::auto_ptr<Types::Reference> reference);
};

} // namespace Metadata
} // namespace Velmora
