/*
 * Records a local tag together with the reason given for it, and presents both as an attribute
 * that visitors can handle. Copies have their own state, and nothing here changes the tag or the
 * reason after construction.
 */
#include "MetaMetadata/UnknownAttribute.h"

namespace Velmora {
namespace MetaMetadata {

struct UnknownAttribute::Impl {
    VELMORA_CLASS_ALLOCATION
    Types::LocalTag tag;
    Reason reason;
};

UnknownAttribute::UnknownAttribute(const Types::LocalTag& localTag, Reason reason)
    : impl_(new Impl{localTag, reason})
{
}

// The base is copied explicitly; without that initializer a copy constructor would
// default-construct it.
UnknownAttribute::UnknownAttribute(const UnknownAttribute& other)
    : AbstractMetaAttribute(other), impl_(new Impl{other.impl_->tag, other.impl_->reason})
{
}

UnknownAttribute::~UnknownAttribute()
{
    delete impl_;
}

const Types::LocalTag& UnknownAttribute::localTag() const
{
    return impl_->tag;
}

UnknownAttribute::Reason UnknownAttribute::reason() const
{
    return impl_->reason;
}

void UnknownAttribute::accept(AbstractMetaAttributeVisitor& visitor) const
{
    visitor.visit(*this);
}

bool operator==(const UnknownAttribute& a, const UnknownAttribute& b)
{
    // Both fields count, so the same tag with another reason is a different attribute.
    return a.reason() == b.reason() && a.localTag() == b.localTag();
}

} // namespace MetaMetadata
} // namespace Velmora
