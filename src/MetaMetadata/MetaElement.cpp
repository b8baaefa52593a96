/*
 * Holds what the element definitions have in common: a label and a data type on top of a property
 * map, and for collections also the size limits and the item type. Both levels keep their state in
 * a private Impl that is deep-copied with the object and deleted by its destructor. The collection
 * level validates its arguments while its Impl is being built, so an object with a wrong type or
 * reversed limits never comes into existence. Equality goes from the cheap fields down to the
 * properties.
 */
#include "MetaMetadata/MetaElement.h"

#include "MetaMetadata/ElementChecks_impl.h"

#include <string>

namespace Velmora {
namespace MetaMetadata {

// Builds the text for a failed type check: the prefix followed by the type's name, or by its
// number if it has no name.
Templates::wstring Detail::typeMessage(const char* prefix, Types::Identifiers::Identifier type)
{
    Templates::wstring message = Platform::stringToWstring(prefix);
    try {
        // The lookup throws before anything is appended, so in the handler message still holds
        // just the prefix.
        message += Types::Identifiers::identifierToString(type);
    } catch (const Exceptions::InvalidType&) {
        // A value outside the enumeration has no name: show its number.
        message += Platform::stringToWstring(std::to_string(static_cast<int>(type)).c_str());
    }
    return message;
}

struct MetaElement::Impl {
    VELMORA_CLASS_ALLOCATION
    Impl(const Types::UniversalLabel& l, Types::Identifiers::Identifier t) : label(l), dataType(t) {}
    Types::UniversalLabel label;
    Types::Identifiers::Identifier dataType;
};

MetaElement::MetaElement(const Types::UniversalLabel& label, Types::Identifiers::Identifier dataType)
    : impl_(new Impl(label, dataType))
{
}

// The property map is copied by the base and the label and type by Impl's own copy, so later
// changes to one element do not reach the other.
MetaElement::MetaElement(const MetaElement& other) : PropertyMap(other), impl_(new Impl(*other.impl_)) {}

MetaElement::~MetaElement()
{
    delete impl_;
}

MetaElement& MetaElement::operator=(const MetaElement& other)
{
    if (this != &other) {
        PropertyMap::operator=(other);
        impl_->label = other.impl_->label;
        impl_->dataType = other.impl_->dataType;
    }
    return *this;
}

const Types::UniversalLabel& MetaElement::universalLabel() const
{
    return impl_->label;
}

Types::Identifiers::Identifier MetaElement::dataType() const
{
    return impl_->dataType;
}

bool operator==(const MetaElement& a, const MetaElement& b)
{
    // Comparing an element with itself skips the walk through its properties.
    if (&a == &b)
        return true;
    return a.dataType() == b.dataType() && a.universalLabel() == b.universalLabel() &&
           static_cast<const PropertyMap&>(a) == static_cast<const PropertyMap&>(b);
}

struct MetaCollectionElement::Impl {
    VELMORA_CLASS_ALLOCATION
    CollectionSizeLimits limits;
    Types::Identifiers::Identifier dataSubType;
};

namespace {

// Returns its argument so that it can be called inside the initializer of impl_; a throw there
// also unwinds the MetaElement base that is already built.
const MetaCollectionElement::CollectionSizeLimits&
checkedLimits(const MetaCollectionElement::CollectionSizeLimits& limits,
              Types::Identifiers::Identifier dataType)
{
    VELMORA_CHECK_ELEMENT_TYPE(
        Detail::isCollectionType(dataType),
        "Tried to create a MetaCollectionElement derived class with dataType: ", dataType);
    // Equal bounds are accepted and mean a fixed size: [2;2] passes, while min 3 with max 2 throws
    // with "[3;2]" in the text.
    if (limits.max < limits.min) {
        std::string message = "Tried to create a MetaCollectionElement derived class with invalid limits: [" +
                              std::to_string(limits.min) + ";" + std::to_string(limits.max) + "]";
        VELMORA_THROW(InvalidMetaElement, message.c_str());
    }
    return limits;
}

} // namespace

MetaCollectionElement::MetaCollectionElement(const Types::UniversalLabel& label,
                                             const CollectionSizeLimits& limits,
                                             Types::Identifiers::Identifier dataType,
                                             Types::Identifiers::Identifier dataSubType)
    : MetaElement(label, dataType), impl_(new Impl{checkedLimits(limits, dataType), dataSubType})
{
}

MetaCollectionElement::MetaCollectionElement(const MetaCollectionElement& other)
    : MetaElement(other), impl_(new Impl(*other.impl_))
{
}

MetaCollectionElement::~MetaCollectionElement()
{
    delete impl_;
}

MetaCollectionElement& MetaCollectionElement::operator=(const MetaCollectionElement& other)
{
    if (this != &other) {
        // The base brings over the label, type and properties; the two fields below belong to this
        // level's own Impl.
        MetaElement::operator=(other);
        impl_->limits = other.impl_->limits;
        impl_->dataSubType = other.impl_->dataSubType;
    }
    return *this;
}

Types::Identifiers::Identifier MetaCollectionElement::dataSubType() const
{
    return impl_->dataSubType;
}

// Returned by value, so a caller cannot alter the limits through the result and bypass
// checkedLimits().
MetaCollectionElement::CollectionSizeLimits MetaCollectionElement::collectionSizeLimits() const
{
    return impl_->limits;
}

bool operator==(const MetaCollectionElement& a, const MetaCollectionElement& b)
{
    // The limits are compared field by field, and the base comparison with its property walk comes
    // last because it costs the most.
    const MetaCollectionElement::CollectionSizeLimits la = a.collectionSizeLimits();
    const MetaCollectionElement::CollectionSizeLimits lb = b.collectionSizeLimits();
    return a.dataSubType() == b.dataSubType() && la.min == lb.min && la.max == lb.max &&
           static_cast<const MetaElement&>(a) == static_cast<const MetaElement&>(b);
}

} // namespace MetaMetadata
} // namespace Velmora
