/*
 * Supplies the 32-byte identifier by pairing hexadecimal storage with the shared FixedIdentifier
 * base; raw bytes, a KLV value or text become an Impl that the constructors pass down.
 */
#include "Types/UMID32.h"

#include "Types/Detail/FixedIdentifier_impl.h"

namespace Velmora {
namespace Types {

namespace Detail {
template class FixedIdentifier<UMID32, 32, UID>;
}

namespace {
// Goes to the storage class as a template argument, which has to be a named array because the
// language does not allow a string literal there.
const char className[] = "UMID32";
} // namespace

struct UMID32::Impl : public Detail::HexadecimalIdentifierStorage<32, className> {
    using HexadecimalIdentifierStorage::HexadecimalIdentifierStorage;
};

UMID32::UMID32(const unsigned char* bytes) : FixedIdentifier(new Impl(bytes)) {}

UMID32::UMID32(KLV::Value& value) : FixedIdentifier(new Impl(value)) {}

UMID32::UMID32(const unsigned short* text, StringRepresentationEncodingType representation)
    : FixedIdentifier(Detail::parseIdentifier<Impl>(text, representation))
{
}

UMID32::UMID32(const UMID32& other) : FixedIdentifier(new Impl(other.rawBuffer())) {}

UMID32& UMID32::operator=(const UMID32& other)
{
    FixedIdentifier::operator=(other);
    return *this;
}

UMID32::~UMID32() {}

} // namespace Types
} // namespace Velmora
