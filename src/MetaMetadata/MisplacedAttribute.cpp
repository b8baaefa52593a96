/*
 * Wraps a reference to an element definition as an attribute for visitors, without owning the
 * definition.
 */
#include "MetaMetadata/MisplacedAttribute.h"

namespace Velmora {
namespace MetaMetadata {

struct MisplacedAttribute::Impl {
    VELMORA_CLASS_ALLOCATION
    const MetaElement* element;
};

MisplacedAttribute::MisplacedAttribute(const MetaElement& element) : impl_(new Impl{&element}) {}

MisplacedAttribute::MisplacedAttribute(const MisplacedAttribute& other)
    : AbstractMetaAttribute(other), impl_(new Impl(*other.impl_))
{
}

MisplacedAttribute& MisplacedAttribute::operator=(const MisplacedAttribute& other)
{
    impl_->element = other.impl_->element;
    return *this;
}

MisplacedAttribute::~MisplacedAttribute()
{
    delete impl_;
}

const MetaElement& MisplacedAttribute::metaElement() const
{
    return *impl_->element;
}

void MisplacedAttribute::accept(AbstractMetaAttributeVisitor& visitor) const
{
    visitor.visit(*this);
}

bool operator==(const MisplacedAttribute& a, const MisplacedAttribute& b)
{
    // Compares addresses: two attributes are equal when they refer to the same element object, not
    // when two elements have equal content.
    return &a.metaElement() == &b.metaElement();
}

} // namespace MetaMetadata
} // namespace Velmora
