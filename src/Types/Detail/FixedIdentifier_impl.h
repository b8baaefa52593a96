// Definitions of FixedIdentifier; included by the source that explicitly
// instantiates it for its class.
#pragma once

#include "Exceptions/Exceptions.h"
#include "KLV/FixedLengthIdentificationType.h"
#include "KLV/StringRepresentation.h"
#include "Templates/auto_ptr.h"
#include "Types/Detail/FixedIdentifier.h"
#include "Types/Visitors/NonConstVisitor.h"
#include "Types/Visitors/Visitor.h"

#include <cstring>
#include <string>

namespace Velmora {
namespace Types {
namespace Detail {

// Takes ownership of storage, which the destructor deletes. It must not be null, as the other
// members read through it directly.
template <typename Derived, unsigned short N, typename Base>
FixedIdentifier<Derived, N, Base>::FixedIdentifier(KLV::FixedLengthIdentificationType<N>* storage)
    : storage_(storage)
{
}

// Copies the bytes into the storage already held, so each object keeps its own and pointers from
// rawBuffer stay valid. The self test is there because memcpy must not be given overlapping
// ranges.
template <typename Derived, unsigned short N, typename Base>
FixedIdentifier<Derived, N, Base>& FixedIdentifier<Derived, N, Base>::operator=(const FixedIdentifier& other)
{
    if (this != &other)
        std::memcpy(storage_->data, other.storage_->data, N);
    return *this;
}

// The storage may be of a class derived from FixedLengthIdentificationType, so deleting it here
// relies on that base having a virtual destructor.
template <typename Derived, unsigned short N, typename Base>
FixedIdentifier<Derived, N, Base>::~FixedIdentifier()
{
    delete storage_;
}

// The cast selects the visitor overload for the concrete class. It holds only if Derived inherits
// from this template with itself as the argument.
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

// Points at the N bytes inside the storage, so the pointer must not outlive this object.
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

// Runs the copy constructor of Derived, which has to give the copy a storage of its own, since
// each object deletes the one it holds.
template <typename Derived, unsigned short N, typename Base>
Templates::auto_ptr<SimpleDataType> FixedIdentifier<Derived, N, Base>::clone() const
{
    return Templates::auto_ptr<SimpleDataType>(new Derived(static_cast<const Derived&>(*this)));
}

// Valid indexes run from 0 to N - 1: with an N of 16, 15 is the last and 16 is refused.
template <typename Derived, unsigned short N, typename Base>
unsigned char FixedIdentifier<Derived, N, Base>::byteAt(int index) const
{
    VELMORA_ASSERT(IndexOutOfBounds, index >= 0 && index < N, "Identifier byte index out of range");
    return storage_->data[index];
}

// Gives a reference into the storage, so writing to it changes the identifier in place.
template <typename Derived, unsigned short N, typename Base>
unsigned char& FixedIdentifier<Derived, N, Base>::byteAt(int index)
{
    VELMORA_ASSERT(IndexOutOfBounds, index >= 0 && index < N, "Identifier byte index out of range");
    return storage_->data[index];
}

// The text forms belong to the storage, so the class of the object given to the constructor
// decides which ones there are.
template <typename Derived, unsigned short N, typename Base>
Templates::wstring
FixedIdentifier<Derived, N, Base>::text(StringRepresentationEncodingType representation) const
{
    return storage_->toString(representation);
}

// The bytes of an identifier of N bytes, made from raw bytes or read from a
// value; the identifier's Impl derives from it and adds its text forms.
template <unsigned short N>
struct IdentifierStorage : public KLV::FixedLengthIdentificationType<N> {
    // For parseIdentifier, which creates the storage first and then fills its bytes from the text.
    IdentifierStorage() {}
    // Reads exactly N bytes, so bytes must point to at least that many.
    explicit IdentifierStorage(const unsigned char* bytes) { std::memcpy(this->data, bytes, N); }
    explicit IdentifierStorage(KLV::Value& value) : KLV::FixedLengthIdentificationType<N>(value) {}
};

// A new Impl holding the identifier given as text; a refused text leaves
// nothing behind.
template <typename Impl>
Impl* parseIdentifier(const unsigned short* text, StringRepresentationEncodingType representation)
{
    // The auto_ptr owns the new object while loadFromString may throw. On success, release hands
    // it to the caller, who must then delete it or pass it to a FixedIdentifier.
    Templates::auto_ptr<Impl> impl(new Impl);
    impl->loadFromString(text, representation);
    return impl.release();
}

// Storage of the identifiers whose own text form is "0x" and the
// hexadecimal digits (HEXADECIMAL, or NATURAL); the refusals name the class.
template <unsigned short N, const char* Name>
struct HexadecimalIdentifierStorage : public IdentifierStorage<N> {
    using IdentifierStorage<N>::IdentifierStorage;

    void loadFromString(const unsigned short* text, StringRepresentationEncodingType representation) override
    {
        switch (representation) {
        case DOTTED_HEX:
            KLV::loadFromStringDottedHexadecimal(text, this->data, N);
            return;
        // NATURAL means the hexadecimal form for these identifiers, so both share one parser here
        // and one formatter in typeToString.
        case HEXADECIMAL:
        case NATURAL:
            KLV::loadFromStringHexadecimal(text, this->data, N);
            return;
        default:
            // Name is a template argument, so it has to be a character array with static storage
            // and not a literal; it serves only these messages.
            VELMORA_THROW(InvalidFormat, (std::string("Don't know how to initialize ") + Name +
                                          " in the given string representation format")
                                             .c_str());
        }
    }

    Templates::wstring typeToString(StringRepresentationEncodingType representation) const override
    {
        if (representation != HEXADECIMAL && representation != NATURAL)
            VELMORA_THROW(InvalidFormat, (std::string("Don't know how to represent ") + Name +
                                          " in the given string representation format")
                                             .c_str());
        return KLV::toStringHexadecimal(this->data, N);
    }
};

} // namespace Detail
} // namespace Types
} // namespace Velmora
