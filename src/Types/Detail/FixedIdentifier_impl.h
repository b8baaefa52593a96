// Definitions of FixedIdentifier; included by the source that explicitly
// instantiates it for its class.
#pragma once

#include "Exceptions/Exceptions.h"
#include "KLV/FixedLengthIdentificationType.h"
#include "Types/Detail/FixedIdentifier.h"
#include "Types/Visitors/NonConstVisitor.h"
#include "Types/Visitors/Visitor.h"

#include <cstring>

namespace Velmora {
namespace Types {
namespace Detail {

template <typename Derived, unsigned short N, typename Base>
FixedIdentifier<Derived, N, Base>::FixedIdentifier(KLV::FixedLengthIdentificationType<N>* storage)
    : storage_(storage)
{
}

template <typename Derived, unsigned short N, typename Base>
FixedIdentifier<Derived, N, Base>& FixedIdentifier<Derived, N, Base>::operator=(const FixedIdentifier& other)
{
    if (this != &other)
        std::memcpy(storage_->data, other.storage_->data, N);
    return *this;
}

template <typename Derived, unsigned short N, typename Base>
FixedIdentifier<Derived, N, Base>::~FixedIdentifier()
{
    delete storage_;
}

template <typename Derived, unsigned short N, typename Base>
void FixedIdentifier<Derived, N, Base>::accept(Visitors::NonConstVisitor& visitor)
{
    visitor.visit(static_cast<Derived&>(*this));
}

template <typename Derived, unsigned short N, typename Base>
void FixedIdentifier<Derived, N, Base>::accept(Visitors::Visitor& visitor) const
{
    visitor.visit(static_cast<const Derived&>(*this));
}

template <typename Derived, unsigned short N, typename Base>
const unsigned char* FixedIdentifier<Derived, N, Base>::rawBuffer() const
{
    return storage_->data;
}

template <typename Derived, unsigned short N, typename Base>
unsigned short FixedIdentifier<Derived, N, Base>::serializedSize() const
{
    return N;
}

template <typename Derived, unsigned short N, typename Base>
Templates::auto_ptr<SimpleDataType> FixedIdentifier<Derived, N, Base>::clone() const
{
    return Templates::auto_ptr<SimpleDataType>(new Derived(static_cast<const Derived&>(*this)));
}

template <typename Derived, unsigned short N, typename Base>
unsigned char FixedIdentifier<Derived, N, Base>::byteAt(int index) const
{
    VELMORA_ASSERT(IndexOutOfBounds, index >= 0 && index < N, "Identifier byte index out of range");
    return storage_->data[index];
}

template <typename Derived, unsigned short N, typename Base>
unsigned char& FixedIdentifier<Derived, N, Base>::byteAt(int index)
{
    VELMORA_ASSERT(IndexOutOfBounds, index >= 0 && index < N, "Identifier byte index out of range");
    return storage_->data[index];
}

template <typename Derived, unsigned short N, typename Base>
Templates::wstring
FixedIdentifier<Derived, N, Base>::text(StringRepresentationEncodingType representation) const
{
    return storage_->toString(representation);
}

} // namespace Detail
} // namespace Types
} // namespace Velmora
