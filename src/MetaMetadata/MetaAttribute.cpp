/*
 * Ties a meta element to a required status, an optional distinguished value and an optional static
 * tag. The element is only pointed to and must outlive the attribute, while the value and the tag
 * are owned and deleted with Impl.
 */
#include "MetaMetadata/MetaAttribute.h"

namespace Velmora {
namespace MetaMetadata {

struct MetaAttribute::Impl {
    VELMORA_CLASS_ALLOCATION
    Impl(const MetaElement& e, AttributeRequiredStatus::Status s) : element(&e), status(s) {}
    ~Impl()
    {
        delete staticTag;
        delete distinguishedValue;
    }
    // A copy would share the two owned pointers and delete them twice.
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    const MetaElement* element;
    AttributeRequiredStatus::Status status;
    const Types::BaseType* distinguishedValue = nullptr;
    Types::LocalTag* staticTag = nullptr;
};

MetaAttribute::MetaAttribute(const MetaElement& element, AttributeRequiredStatus::Status requiredStatus,
                             Templates::auto_ptr<const Types::BaseType> distinguishedValue,
                             const Types::LocalTag* staticLocalTag)
    : impl_(new Impl(element, requiredStatus))
{
    try {
        if (staticLocalTag)
            impl_->staticTag = new Types::LocalTag(*staticLocalTag);
    } catch (...) {
        // The destructor does not run when a constructor throws, so Impl is freed by hand.
        delete impl_;
        throw;
    }
    // Released last: until here the auto_ptr frees the value if copying the tag fails.
    impl_->distinguishedValue = distinguishedValue.release();
}

MetaAttribute::~MetaAttribute()
{
    delete impl_;
}

const MetaElement& MetaAttribute::metaElement() const
{
    return *impl_->element;
}

AttributeRequiredStatus::Status MetaAttribute::requiredStatus() const
{
    return impl_->status;
}

const Types::BaseType* MetaAttribute::getDistinguishedValue() const
{
    return impl_->distinguishedValue;
}

const Types::LocalTag* MetaAttribute::staticLocalTag() const
{
    return impl_->staticTag;
}

void MetaAttribute::accept(AbstractMetaAttributeVisitor& visitor) const
{
    visitor.visit(*this);
}

bool operator==(const MetaAttribute& a, const MetaAttribute& b)
{
    // Elements are compared by address, so two equal but separate definitions count as different.
    if (&a.metaElement() != &b.metaElement() || a.requiredStatus() != b.requiredStatus())
        return false;
    if (const Types::LocalTag* tag = a.staticLocalTag()) {
        if (!b.staticLocalTag() || !(*tag == *b.staticLocalTag()))
            return false;
    }
    // The casts select the comparison of the base class; without them this operator would call
    // itself forever.
    return static_cast<const PropertyMap&>(a) == static_cast<const PropertyMap&>(b);
}

} // namespace MetaMetadata
} // namespace Velmora
