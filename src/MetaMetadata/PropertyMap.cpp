/*
 * Keeps named text properties, with names and values given as zero-terminated wide strings.
 * Arguments pass through Detail::wideText(), which throws on null, before the map is touched.
 * Copies are deep, and the text returned by getProperty() stays owned by the map.
 */
#include "MetaMetadata/PropertyMap.h"

#include "Exceptions/Exceptions.h"
#include "MetaMetadata/WideText_impl.h"
#include "Platform/Portability.h"

namespace Velmora {
namespace MetaMetadata {

struct PropertyMap::Impl {
    VELMORA_CLASS_ALLOCATION
    Properties properties;
};

PropertyMap::PropertyMap() : impl_(new Impl) {}

PropertyMap::PropertyMap(const PropertyMap& other) : impl_(new Impl(*other.impl_)) {}

PropertyMap& PropertyMap::operator=(const PropertyMap& other)
{
    if (this != &other) {
        // Copy, then swap: a failed copy leaves the present properties as they were.
        Properties copy(other.impl_->properties);
        impl_->properties.swap(copy);
    }
    return *this;
}

PropertyMap::~PropertyMap()
{
    delete impl_;
}

void PropertyMap::addProperty(const unsigned short* name, const unsigned short* value)
{
    Templates::wstring key = Detail::wideText(name, "property name");
    Templates::wstring text = Detail::wideText(value, "property value");
    // An existing name gets the new value, while a new name first gets an empty entry. Both
    // conversions are done by now, so a null value leaves no such empty entry behind.
    impl_->properties[key].swap(text);
}

const unsigned short* PropertyMap::getProperty(const unsigned short* name) const
{
    Templates::wstring key = Detail::wideText(name, "property name");
    Properties::const_iterator found = impl_->properties.find(key);
    // A missing name is an error and not a null result; the message carries the name asked for.
    if (found == impl_->properties.end()) {
        Templates::wstring message = Platform::stringToWstring("Property not found: ");
        message += key;
        VELMORA_THROW(NotFound, message.c_str());
    }
    // The pointer becomes invalid when this property is set again or when the map is assigned to
    // or destroyed.
    return found->second.c_str();
}

PropertyMap::PropertyIterator PropertyMap::propertiesBegin() const
{
    return impl_->properties.begin();
}

PropertyMap::PropertyIterator PropertyMap::propertiesEnd() const
{
    return impl_->properties.end();
}

bool operator==(const PropertyMap& a, const PropertyMap& b)
{
    if (&a == &b)
        return true;
    PropertyMap::PropertyIterator i = a.propertiesBegin();
    PropertyMap::PropertyIterator j = b.propertiesBegin();
    for (; i != a.propertiesEnd() && j != b.propertiesEnd(); ++i, ++j) {
        if (i->first != j->first || i->second != j->second)
            return false;
    }
    // Both walks must have ended: if one map merely starts with the contents of the other, a
    // single iterator is at its end and the maps differ.
    return i == a.propertiesEnd() && j == b.propertiesEnd();
}

} // namespace MetaMetadata
} // namespace Velmora
