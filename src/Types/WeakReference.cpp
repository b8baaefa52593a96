#include "Types/WeakReference.h"

#include "Types/Detail/ReferenceValue_impl.h"

namespace Velmora {
namespace Types {

namespace Detail {
template class ReferenceValue<WeakReference>;
}

struct WeakReference::Impl : public UUID {
    VELMORA_CLASS_ALLOCATION
    explicit Impl(const unsigned char* bytes) : UUID(bytes) {}
    explicit Impl(KLV::Value& value) : UUID(value) {}
    explicit Impl(const UUID& target) : UUID(target) {}
    explicit Impl(const unsigned short* text) : UUID(text, DOTTED_HEX) {}
    ~Impl() override {}
};

WeakReference::WeakReference(const unsigned char* bytes) : ReferenceValue(new Impl(bytes)) {}

WeakReference::WeakReference(KLV::Value& value) : ReferenceValue(new Impl(value)) {}

WeakReference::WeakReference(const UUID& target) : ReferenceValue(new Impl(target)) {}

WeakReference::WeakReference(const unsigned short* text) : ReferenceValue(new Impl(text)) {}

WeakReference::WeakReference(const WeakReference& other) : ReferenceValue(new Impl(other.uuid())) {}

WeakReference& WeakReference::operator=(const WeakReference& other)
{
    ReferenceValue::operator=(other);
    return *this;
}

WeakReference::~WeakReference() {}

} // namespace Types
} // namespace Velmora
