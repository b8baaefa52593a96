// The state and steps shared by the four collection element classes.
#pragma once

#include "Element_impl.h"

namespace Velmora {
namespace MetaMetadata {
class MetaCollectionElement;
}
namespace Metadata {

// The core behind the array and batch classes, for items and for references. The two flags pick
// the variant, and the collection pointer is null as long as the element has no value.
struct CollectionElement_impl {
    VELMORA_CLASS_ALLOCATION

    CollectionElement_impl(const MetaMetadata::AbstractMetaAttribute* a, MetadataSet& s, Element& e, bool array,
                           bool references)
        : collection(nullptr), attribute(a), owningSet(s), self(e), isArray(array), isReference(references)
    {
    }
    ~CollectionElement_impl() { delete collection; }
    // Copying would make two cores delete the same collection.
    CollectionElement_impl(const CollectionElement_impl&) = delete;
    CollectionElement_impl& operator=(const CollectionElement_impl&) = delete;

    Detail::AttributeFacts facts() const { return Detail::attributeFacts(attribute); }
    const MetaMetadata::MetaCollectionElement* definition() const;
    // Built anew for each call from the current facts, so no notifier is stored.
    Detail::Notifier notifier() const { return Detail::Notifier(self, facts().definition); }
    Types::Identifiers::Identifier collectionType() const
    {
        return isArray ? Types::Identifiers::Array : Types::Identifiers::Batch;
    }
    const char* className() const;

    // Construction with a value: reported as addedElement.
    void adopt(Templates::auto_ptr<Types::Collection> value);
    // Must run while the element is still whole, as it reports the removal through self.
    void release();

    // Replaces the value with one decoded from item, which must be fully consumed.
    void load(KLV::Value& item);
    // Takes ownership; a null value clears the element.
    void set(Templates::auto_ptr<Types::Collection> value);
    // Adds item at position (an append when insert is false).
    void add(unsigned int position, bool insert, Templates::auto_ptr<Types::SimpleDataType> item);
    void remove(unsigned int index);
    const Types::SimpleDataType& at(unsigned int index) const;
    // Zero covers both a missing collection and one without items.
    int size() const { return collection ? static_cast<int>(collection->size()) : 0; }

    // The reference forms.
    const Types::Reference& referenceAt(unsigned int index) const;
    Templates::auto_ptr<Types::Reference> referenceTo(const MetadataSet* target) const;
    // Checks for null and for the reference type, but does not look at the target.
    void checkUnverified(const Types::Reference* reference) const;

    // Owned by this struct; null means that the element is empty.
    Types::Collection* collection;
    const MetaMetadata::AbstractMetaAttribute* attribute;
    // The set and the element are referred to, not owned.
    MetadataSet& owningSet;
    Element& self;
    bool isArray;
    bool isReference;
};

} // namespace Metadata
} // namespace Velmora
