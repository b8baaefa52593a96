// Definitions of FixedSizeValue; included by the source that explicitly
// instantiates it for its class.
#pragma once

#include "KLV/Value.h"
#include "Platform/Memory.h"
#include "Types/Detail/FixedSizeValue.h"
#include "Types/Visitors/NonConstVisitor.h"
#include "Types/Visitors/Visitor.h"

#include <cstring>

namespace Velmora {
namespace Types {
namespace Detail {

// Storage may be larger than Bytes, and zeroing gives the spare bytes a defined value. With Bytes
// 3 and Storage 4, a read fills the first three and the fourth stays 0.
template <typename Derived, unsigned short Bytes, unsigned short Storage>
FixedSizeValue<Derived, Bytes, Storage>::FixedSizeValue()
    : bytes_(static_cast<unsigned char*>(Platform::malloc_alloc::allocate(Storage)))
{
    std::memset(bytes_, 0, Storage);
}

template <typename Derived, unsigned short Bytes, unsigned short Storage>
FixedSizeValue<Derived, Bytes, Storage>::FixedSizeValue(KLV::Value& value) : FixedSizeValue()
{
    // The delegated constructor has completed, so a failed read frees the
    // buffer through the destructor.
    value.readValue(bytes_, Bytes);
}

// Allocates a buffer of its own, since each object frees the one it holds, and copies all Storage
// bytes so that the spare ones match too.
template <typename Derived, unsigned short Bytes, unsigned short Storage>
FixedSizeValue<Derived, Bytes, Storage>::FixedSizeValue(const FixedSizeValue& other)
    : SimpleDataType(other),
      bytes_(static_cast<unsigned char*>(Platform::malloc_alloc::allocate(Storage)))
{
    std::memcpy(bytes_, other.bytes_, Storage);
}

// Both buffers have Storage bytes, so the one already held is reused and pointers from rawBuffer
// stay valid.
template <typename Derived, unsigned short Bytes, unsigned short Storage>
FixedSizeValue<Derived, Bytes, Storage>&
FixedSizeValue<Derived, Bytes, Storage>::operator=(const FixedSizeValue& other)
{
    if (this != &other)
        std::memcpy(bytes_, other.bytes_, Storage);
    return *this;
}

template <typename Derived, unsigned short Bytes, unsigned short Storage>
FixedSizeValue<Derived, Bytes, Storage>::~FixedSizeValue()
{
    // Must be given the size that was passed to allocate, which is Storage and not Bytes.
    Platform::malloc_alloc::deallocate(bytes_, Storage);
}

// The cast to Derived selects the visitor overload for the concrete class and needs Derived to
// inherit from this template with itself as the argument.
template <typename Derived, unsigned short Bytes, unsigned short Storage>
void FixedSizeValue<Derived, Bytes, Storage>::accept(Visitors::NonConstVisitor& visitor)
{
    visitor.visit(static_cast<Derived&>(*this));
}

template <typename Derived, unsigned short Bytes, unsigned short Storage>
void FixedSizeValue<Derived, Bytes, Storage>::accept(Visitors::Visitor& visitor) const
{
    visitor.visit(static_cast<const Derived&>(*this));
}

template <typename Derived, unsigned short Bytes, unsigned short Storage>
const unsigned char* FixedSizeValue<Derived, Bytes, Storage>::rawBuffer() const
{
    return bytes_;
}

// Counts the bytes read from a value, leaving out the spare ones that only Storage covers.
template <typename Derived, unsigned short Bytes, unsigned short Storage>
unsigned short FixedSizeValue<Derived, Bytes, Storage>::serializedSize() const
{
    return Bytes;
}

// Copies as Derived, so the result keeps its concrete type behind the SimpleDataType pointer.
template <typename Derived, unsigned short Bytes, unsigned short Storage>
Templates::auto_ptr<SimpleDataType> FixedSizeValue<Derived, Bytes, Storage>::clone() const
{
    return Templates::auto_ptr<SimpleDataType>(new Derived(static_cast<const Derived&>(*this)));
}

} // namespace Detail
} // namespace Types
} // namespace Velmora
