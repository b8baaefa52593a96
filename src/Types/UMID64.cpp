/*
 * Fixes the identifier length at 64 bytes and plugs hexadecimal storage into the FixedIdentifier
 * base, so that what remains here is creating an Impl from the different kinds of input.
 */
#include "Types/UMID64.h"

#include "Types/Detail/FixedIdentifier_impl.h"

namespace Velmora {
namespace Types {

namespace Detail {
template class FixedIdentifier<UMID64, 64, UID>;
}

namespace {
const char className[] = "UMID64";
} // namespace

struct UMID64::Impl : public Detail::HexadecimalIdentifierStorage<64, className> {
    using HexadecimalIdentifierStorage::HexadecimalIdentifierStorage;
};

UMID64::UMID64(const unsigned char* bytes) : FixedIdentifier(new Impl(bytes)) {}

UMID64::UMID64(KLV::Value& value) : FixedIdentifier(new Impl(value)) {}

UMID64::UMID64(const unsigned short* text, StringRepresentationEncodingType representation)
    : FixedIdentifier(Detail::parseIdentifier<Impl>(text, representation))
{
}

// The copy gets an Impl of its own, built from the other object's raw bytes, instead of sharing
// the pointer.
UMID64::UMID64(const UMID64& other) : FixedIdentifier(new Impl(other.rawBuffer())) {}

UMID64& UMID64::operator=(const UMID64& other)
{
    FixedIdentifier::operator=(other);
    return *this;
}

UMID64::~UMID64() {}

} // namespace Types
} // namespace Velmora
