/*
 * Wraps a two-byte tag that can be built from raw bytes, a KLV value or text, and tells static
 * tags from others by the first byte.
 */
#include "Types/LocalTag.h"

#include "Types/Detail/FixedIdentifier_impl.h"

namespace Velmora {
namespace Types {

namespace Detail {
template class FixedIdentifier<LocalTag, 2, SimpleDataType>;
}

namespace {
// A named array because a string literal cannot be a template argument.
const char className[] = "LocalTag";
} // namespace

struct LocalTag::Impl : public Detail::HexadecimalIdentifierStorage<2, className> {
    using HexadecimalIdentifierStorage::HexadecimalIdentifierStorage;
};

LocalTag::LocalTag(const unsigned char* const bytes) : FixedIdentifier(new Impl(bytes)) {}

LocalTag::LocalTag(KLV::Value& value) : FixedIdentifier(new Impl(value)) {}

LocalTag::LocalTag(const unsigned short* text, StringRepresentationEncodingType representation)
    : FixedIdentifier(Detail::parseIdentifier<Impl>(text, representation))
{
}

LocalTag::LocalTag(const LocalTag& other) : FixedIdentifier(new Impl(other.rawBuffer())) {}

LocalTag& LocalTag::operator=(const LocalTag& other)
{
    FixedIdentifier::operator=(other);
    return *this;
}

LocalTag::~LocalTag() {}

// Only the first byte counts: 3C 0A is static, while 00 FF and 80 01 are not.
bool LocalTag::isStaticLocalTag() const
{
    return rawBuffer()[0] >= 0x01 && rawBuffer()[0] <= 0x7f;
}

} // namespace Types
} // namespace Velmora
