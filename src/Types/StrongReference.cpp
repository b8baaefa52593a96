/*
 * Builds a reference from raw bytes, a KLV value, a UUID or text, in each case through a new Impl
 * handed to the ReferenceValue base.
 */
#include "Types/StrongReference.h"

#include "Types/Detail/ReferenceValue_impl.h"

namespace Velmora {
namespace Types {

namespace Detail {
template class ReferenceValue<StrongReference>;
}

struct StrongReference::Impl : public Detail::ReferenceTarget {
    using ReferenceTarget::ReferenceTarget;
};

StrongReference::StrongReference(const unsigned char* bytes) : ReferenceValue(new Impl(bytes)) {}

StrongReference::StrongReference(KLV::Value& value) : ReferenceValue(new Impl(value)) {}

StrongReference::StrongReference(const UUID& target) : ReferenceValue(new Impl(target)) {}

StrongReference::StrongReference(const unsigned short* text) : ReferenceValue(new Impl(text)) {}

// Builds a second Impl from the other's UUID, so the two references do not hold the same Impl.
StrongReference::StrongReference(const StrongReference& other) : ReferenceValue(new Impl(other.uuid())) {}

StrongReference& StrongReference::operator=(const StrongReference& other)
{
    ReferenceValue::operator=(other);
    return *this;
}

StrongReference::~StrongReference() {}

} // namespace Types
} // namespace Velmora
