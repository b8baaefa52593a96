// Chooses the element class for an attribute; every element made is empty.
#pragma once

#include "Metadata/Element.h"
#include "MetaMetadata/MetaAttribute.h"

namespace Velmora {
namespace MetaMetadata {
class MetaElement;
}
namespace Metadata {

class ElementFactory {
public:
    // Each returns a new element the caller owns, or null for a collection
    // definition whose type is neither Array nor Batch.
    static Element* create(Element::Attribute attribute, MetadataSet& set,
                           const MetaMetadata::MetaElement& definition);
    static Element* create(Templates::SharedPtr<MetaMetadata::MetaAttribute> attribute, MetadataSet& set);
    // An attribute without definition gets an empty SimpleElement.
    static Element* create(Element::Attribute attribute, MetadataSet& set);
};

} // namespace Metadata
} // namespace Velmora
