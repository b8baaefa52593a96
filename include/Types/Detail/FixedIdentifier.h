// Storage, copying, indexing, text and dispatch shared by the identifiers of
// N bytes. Base is UID for labels, UUIDs and UMIDs, SimpleDataType for local
// tags. The bytes live in a FixedLengthIdentificationType over N that the
// derived class makes with its own text forms.
#pragma once

#include "Templates/Containers.h"
#include "Types/SimpleDataType.h"
#include "Types/StringRepresentationEncodingType.h"

#include <cstring>

namespace Velmora {
namespace KLV {
template <unsigned short N> struct FixedLengthIdentificationType;
}
namespace Types {
namespace Detail {

template <typename Derived, unsigned short N, typename Base> class FixedIdentifier : public Base {
public:
    ~FixedIdentifier() override;

    // Calls the visitor's overload for Derived.
    void accept(Visitors::NonConstVisitor& visitor) override;
    void accept(Visitors::Visitor& visitor) const override;

    const unsigned char* rawBuffer() const override;
    unsigned short serializedSize() const override;
    // A new Derived with the same bytes.
    Templates::auto_ptr<SimpleDataType> clone() const override;

protected:
    // Takes ownership of storage.
    explicit FixedIdentifier(KLV::FixedLengthIdentificationType<N>* storage);
    FixedIdentifier(const FixedIdentifier&) = delete;
    // Copies the bytes.
    FixedIdentifier& operator=(const FixedIdentifier& other);

    const KLV::FixedLengthIdentificationType<N>& storage() const { return *storage_; }

    // Byte i; throws Exceptions::IndexOutOfBounds outside 0 to N - 1. The
    // writable form changes the identifier for everyone who holds it.
    unsigned char byteAt(int index) const;
    unsigned char& byteAt(int index);
    // DOTTED_HEX, or the derived class's own form; any other throws
    // Exceptions::InvalidFormat.
    Templates::wstring text(StringRepresentationEncodingType representation) const;

private:
    KLV::FixedLengthIdentificationType<N>* storage_;
};

} // namespace Detail

// Exact byte comparison and unsigned byte-wise order; only identifiers of
// one class compare.
template <typename D, unsigned short N, typename B>
bool operator==(const Detail::FixedIdentifier<D, N, B>& a, const Detail::FixedIdentifier<D, N, B>& b)
{
    return std::memcmp(a.rawBuffer(), b.rawBuffer(), N) == 0;
}

template <typename D, unsigned short N, typename B>
bool operator!=(const Detail::FixedIdentifier<D, N, B>& a, const Detail::FixedIdentifier<D, N, B>& b)
{
    return !(a == b);
}

template <typename D, unsigned short N, typename B>
bool operator<(const Detail::FixedIdentifier<D, N, B>& a, const Detail::FixedIdentifier<D, N, B>& b)
{
    return std::memcmp(a.rawBuffer(), b.rawBuffer(), N) < 0;
}

} // namespace Types
} // namespace Velmora
