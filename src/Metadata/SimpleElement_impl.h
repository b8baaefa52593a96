// The state and steps shared by SimpleElement and ReferenceElement.
#pragma once

#include "Element_impl.h"

namespace Velmora {
namespace Metadata {

struct SimpleElement_impl {
    VELMORA_CLASS_ALLOCATION

    SimpleElement_impl(const MetaMetadata::AbstractMetaAttribute* a, MetadataSet& s, Element& e, bool references)
        : attribute(a), value(nullptr), set(s), self(e), referencesOnly(references)
    {
    }
    SimpleElement_impl(const SimpleElement_impl&) = delete;
    SimpleElement_impl& operator=(const SimpleElement_impl&) = delete;

    Detail::AttributeFacts facts() const { return Detail::attributeFacts(attribute); }
    Detail::Notifier notifier() const { return Detail::Notifier(self, facts().definition); }

    // Reports the change, then installs v (null clears).
    void replace(Templates::auto_ptr<Types::SimpleDataType> v);
    // Builds the value of the definition's type from the item.
    void load(KLV::Value& item);
    // Reports the held value as removed and deletes it.
    void release();

    const MetaMetadata::AbstractMetaAttribute* attribute;
    Types::SimpleDataType* value;
    MetadataSet& set;
    Element& self;
    bool referencesOnly;
};

} // namespace Metadata
} // namespace Velmora
