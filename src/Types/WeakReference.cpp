/*
 * Represents a reference by the UUID of its target, which may be given as bytes, a KLV value, text
 * or a UUID, and leaves the shared behaviour to the ReferenceValue base.
 */
#include "Types/WeakReference.h"

#include "Types/Detail/ReferenceValue_impl.h"

namespace Velmora {
namespace Types {

namespace Detail {
template class ReferenceValue<WeakReference>;
}

struct WeakReference::Impl : public Detail::ReferenceTarget {
    using ReferenceTarget::ReferenceTarget;
};

WeakReference::WeakReference(const unsigned char* bytes) : ReferenceValue(new Impl(bytes)) {}

WeakReference::WeakReference(KLV::Value& value) : ReferenceValue(new Impl(value)) {}

WeakReference::WeakReference(const UUID& target) : ReferenceValue(new Impl(target)) {}

WeakReference::WeakReference(const unsigned short* text) : ReferenceValue(new Impl(text)) {}

// Copies the identifier of the target through uuid(), not the target, so both references name the
// same object.
WeakReference::WeakReference(const WeakReference& other) : ReferenceValue(new Impl(other.uuid())) {}

WeakReference& WeakReference::operator=(const WeakReference& other)
{
    ReferenceValue::operator=(other);
    return *this;
}

WeakReference::~WeakReference() {}

} // namespace Types
} // namespace Velmora
