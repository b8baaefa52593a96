// Definitions of OpaqueValue; included by the source that explicitly
// instantiates it for its class.
#pragma once

#include "DataIO/DataSink.h"
#include "Exceptions/Exceptions.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/SafeCast.h"
#include "Types/Detail/OpaqueValue.h"
#include "Types/Detail/ReadBytes.h"
#include "Types/Visitors/NonConstVisitor.h"
#include "Types/Visitors/Visitor.h"

#include <algorithm>
#include <cstring>

namespace Velmora {
namespace Types {
namespace Detail {

// Keeps the byte array behind one pointer; each value owns its Impl alone and deletes it in the
// destructor.
template <typename Derived>
struct OpaqueValue<Derived>::Impl {
    VELMORA_CLASS_ALLOCATION
    Templates::vector<unsigned char> bytes;
};

template <typename Derived>
OpaqueValue<Derived>::OpaqueValue(KLV::Value& value) : impl_(new Impl)
{
    // A constructor that throws never reaches its destructor, so impl_ has to be deleted here
    // before the exception goes on. The other constructors follow the same pattern.
    try {
        readRemaining(value, impl_->bytes);
    } catch (...) {
        delete impl_;
        throw;
    }
}

// Copies size bytes, so the caller's buffer may go away afterwards. A size of 0 gives an empty
// value.
template <typename Derived>
OpaqueValue<Derived>::OpaqueValue(const unsigned char* data, unsigned int size) : impl_(new Impl)
{
    try {
        impl_->bytes.assign(data, data + size);
    } catch (...) {
        delete impl_;
        throw;
    }
}

template <typename Derived>
OpaqueValue<Derived>::OpaqueValue(const OpaqueValue& other) : SimpleDataType(other), impl_(new Impl)
{
    try {
        impl_->bytes = other.impl_->bytes;
    } catch (...) {
        delete impl_;
        throw;
    }
}

// Copies the bytes into the existing Impl instead of taking over the pointer, which would make two
// destructors delete the same block.
template <typename Derived>
OpaqueValue<Derived>& OpaqueValue<Derived>::operator=(const OpaqueValue& other)
{
    if (this != &other)
        impl_->bytes = other.impl_->bytes;
    return *this;
}

template <typename Derived>
OpaqueValue<Derived>::~OpaqueValue()
{
    delete impl_;
}

// The cast to Derived picks the visit overload of the concrete class; it is valid only while
// Derived inherits from OpaqueValue<Derived>.
template <typename Derived>
void OpaqueValue<Derived>::accept(Visitors::NonConstVisitor& visitor)
{
    visitor.visit(static_cast<Derived&>(*this));
}

template <typename Derived>
void OpaqueValue<Derived>::accept(Visitors::Visitor& visitor) const
{
    visitor.visit(static_cast<const Derived&>(*this));
}

// An empty value makes no call on the sink at all. Length is not checked here; the 16-bit limit
// applies in serializedSize.
template <typename Derived>
void OpaqueValue<Derived>::serialize(DataIO::DataSink& sink) const
{
    if (!impl_->bytes.empty())
        sink.write(impl_->bytes.data(), impl_->bytes.size());
}

// Null stands for an empty value, so callers must test before reading. The pointer lasts until the
// value is assigned to or destroyed.
template <typename Derived>
const unsigned char* OpaqueValue<Derived>::rawBuffer() const
{
    return impl_->bytes.empty() ? nullptr : impl_->bytes.data();
}

// Throws Exceptions::InvalidLength when the array is longer than 65535 bytes, as a longer count
// does not fit the return type.
template <typename Derived>
unsigned short OpaqueValue<Derived>::serializedSize() const
{
    return Templates::SafeCast<unsigned short, Exceptions::InvalidLength>(impl_->bytes.size());
}

template <typename Derived>
Templates::auto_ptr<SimpleDataType> OpaqueValue<Derived>::clone() const
{
    return Templates::auto_ptr<SimpleDataType>(new Derived(static_cast<const Derived&>(*this)));
}

template <typename Derived>
const unsigned char* OpaqueValue<Derived>::value() const
{
    return rawBuffer();
}

} // namespace Detail

template <typename D>
bool operator==(const Detail::OpaqueValue<D>& a, const Detail::OpaqueValue<D>& b)
{
    return a.impl_->bytes == b.impl_->bytes;
}

// Orders by unsigned bytes from the front, and a prefix comes before the longer value: 7f sorts
// before 80, and 01 before 01 00.
template <typename D>
bool operator<(const Detail::OpaqueValue<D>& a, const Detail::OpaqueValue<D>& b)
{
    const auto& x = a.impl_->bytes;
    const auto& y = b.impl_->bytes;
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

} // namespace Types
} // namespace Velmora
