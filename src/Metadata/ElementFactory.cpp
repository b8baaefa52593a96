/*
 * Chooses the element class that fits an attribute's definition and makes it without a value,
 * bound to the attribute and its set. Two overloads look up the definition and hand over to the
 * one that takes it explicitly, which decides: collections by container and item type, the rest by
 * whether the type is a reference. Results are raw pointers from new, so the caller takes
 * ownership.
 */
#include "Metadata/ElementFactory.h"

#include "Element_impl.h"
#include "Metadata/ArrayElement.h"
#include "Metadata/ArrayReferenceElement.h"
#include "Metadata/BatchElement.h"
#include "Metadata/BatchReferenceElement.h"
#include "Metadata/ReferenceElement.h"
#include "Metadata/SimpleElement.h"
#include "MetaMetadata/MetaAttribute.h"
#include "MetaMetadata/Visitors/GetMetaElementVisitor.h"
#include "Types/Array.h"
#include "Types/Batch.h"
#include "Types/Reference.h"

namespace Velmora {
namespace Metadata {

namespace {

bool isReference(Types::Identifiers::Identifier type)
{
    return type == Types::Identifiers::StrongReference || type == Types::Identifiers::WeakReference;
}

} // namespace

// Null is returned for a collection whose type is neither Array nor Batch, so callers must test
// the result.
Element* ElementFactory::create(Element::Attribute attribute, MetadataSet& set,
                                const MetaMetadata::MetaElement& definition)
{
    MetaMetadata::Visitors::GetMetaElementVisitor<MetaMetadata::MetaCollectionElement> visitor;
    definition.accept(visitor);
    if (const MetaMetadata::MetaCollectionElement* collection = visitor.result()) {
        // The item type decides between the two classes of a container: a Batch of WeakReference
        // items becomes a BatchReferenceElement, a Batch of other items a BatchElement.
        const bool references = isReference(collection->dataSubType());
        switch (collection->dataType()) {
        case Types::Identifiers::Array:
            if (references)
                return new ArrayReferenceElement(Templates::auto_ptr<Types::Array>(), attribute, set);
            return new ArrayElement(Templates::auto_ptr<Types::Array>(), attribute, set);
        case Types::Identifiers::Batch:
            if (references)
                return new BatchReferenceElement(Templates::auto_ptr<Types::Batch>(), attribute, set);
            return new BatchElement(Templates::auto_ptr<Types::Batch>(), attribute, set);
        default:
            return nullptr;
        }
    }
    if (isReference(definition.dataType()))
        return new ReferenceElement(Templates::auto_ptr<Types::Reference>(), attribute, set);
    return new SimpleElement(Templates::auto_ptr<Types::SimpleDataType>(), attribute, set);
}

Element* ElementFactory::create(Templates::SharedPtr<MetaMetadata::MetaAttribute> attribute, MetadataSet& set)
{
    if (!attribute.get())
        VELMORA_THROW(InvalidMetaAttribute, "Cannot make an element for an empty attribute");
    return create(Element::Attribute(attribute), set, attribute->metaElement());
}

Element* ElementFactory::create(Element::Attribute attribute, MetadataSet& set)
{
    // A misplaced attribute has a definition and gets the class it calls for; an unknown or null
    // one has none and ends as a SimpleElement.
    if (const MetaMetadata::MetaElement* definition = Detail::attributeFacts(attribute.get()).definition)
        return create(attribute, set, *definition);
    return new SimpleElement(Templates::auto_ptr<Types::SimpleDataType>(), attribute, set);
}

} // namespace Metadata
} // namespace Velmora
