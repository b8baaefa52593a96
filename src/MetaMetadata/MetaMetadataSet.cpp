/*
 * Keeps the attribute definitions of one metadata set, found by the universal label of their
 * element, together with the set's key and properties. addMetaAttribute() is the one place that
 * fills the container, and it refuses empty pointers and labels already present, so lookups and
 * comparison can dereference what they find. Attributes are held by shared pointer, which means
 * that copies of a set refer to the same attribute objects. The iterators point straight into the
 * set's own container.
 */
#include "MetaMetadata/MetaMetadataSet.h"

#include "Exceptions/Exceptions.h"
#include "MetaMetadata/MetaElement.h"
#include "Platform/Portability.h"

namespace Velmora {
namespace MetaMetadata {

struct MetaMetadataSet::Impl {
    VELMORA_CLASS_ALLOCATION
    explicit Impl(const KLV::Key& k) : key(k) {}
    KLV::Key key;
    Attributes attributes;
};

MetaMetadataSet::MetaMetadataSet(const KLV::Key& key) : impl_(new Impl(key)) {}

MetaMetadataSet::MetaMetadataSet(const MetaMetadataSet& other)
    : PropertyMap(other), impl_(new Impl(*other.impl_))
{
}

// Works in two phases: both parts that can fail are done before the old Impl is deleted, and the
// final pointer swap cannot throw.
MetaMetadataSet& MetaMetadataSet::operator=(const MetaMetadataSet& other)
{
    if (this != &other) {
        // Build the new state first so a failure leaves this set unchanged.
        Impl* copy = new Impl(*other.impl_);
        try {
            PropertyMap::operator=(other);
        } catch (...) {
            // The property map has not changed its contents when its assignment throws, so
            // dropping the copy restores the earlier state.
            delete copy;
            throw;
        }
        delete impl_;
        impl_ = copy;
    }
    return *this;
}

MetaMetadataSet::~MetaMetadataSet()
{
    delete impl_;
}

const KLV::Key& MetaMetadataSet::key() const
{
    return impl_->key;
}

void MetaMetadataSet::addMetaAttribute(Templates::SharedPtr<MetaAttribute> attribute)
{
    // Checked first because the next statement already dereferences the pointer.
    VELMORA_ASSERT(InvalidMetaAttribute, attribute.get() != nullptr,
                   "A MetaMetadataSet cannot hold an empty MetaAttribute");
    const Types::UniversalLabel& label = attribute->metaElement().universalLabel();
    // A second attribute with the same label is reported, not replaced or silently ignored; the
    // set stays as it was.
    if (impl_->attributes.find(label) != impl_->attributes.end()) {
        Templates::wstring message = Platform::stringToWstring("A MetaAttribute with UL ");
        message += label.toString(Types::DOTTED_HEX);
        message += Platform::stringToWstring(" already exists in this MetaMetadataSet");
        message.push_back(10);
        VELMORA_THROW(AlreadySet, message.c_str());
    }
    impl_->attributes.emplace(label, attribute);
}

Templates::SharedPtr<MetaAttribute>
MetaMetadataSet::findMetaAttribute(const Types::UniversalLabel& label) const
{
    Attributes::const_iterator found = impl_->attributes.find(label);
    // An unknown label is an ordinary result: the caller gets an empty pointer and must test it
    // before use.
    if (found == impl_->attributes.end())
        return Templates::SharedPtr<MetaAttribute>();
    return found->second;
}

unsigned long long MetaMetadataSet::metaAttributeCount() const
{
    return impl_->attributes.size();
}

MetaMetadataSet::MetaAttributeIterator MetaMetadataSet::metaAttributesBegin() const
{
    // Assigning to the set replaces the container, so iterators taken before that must not be used
    // afterwards.
    return impl_->attributes.begin();
}

MetaMetadataSet::MetaAttributeIterator MetaMetadataSet::metaAttributesEnd() const
{
    return impl_->attributes.end();
}

bool operator==(const MetaMetadataSet& a, const MetaMetadataSet& b)
{
    if (&a == &b)
        return true;
    if (!(a.key() == b.key()) || a.metaAttributeCount() != b.metaAttributeCount())
        return false;
    // One loop condition is enough for both iterators because the counts were found equal above.
    // The attributes are compared by content, pair by pair in container order, not by pointer.
    MetaMetadataSet::MetaAttributeIterator j = b.metaAttributesBegin();
    for (MetaMetadataSet::MetaAttributeIterator i = a.metaAttributesBegin(); i != a.metaAttributesEnd();
         ++i, ++j) {
        if (!(*i->second == *j->second))
            return false;
    }
    return static_cast<const PropertyMap&>(a) == static_cast<const PropertyMap&>(b);
}

} // namespace MetaMetadata
} // namespace Velmora
