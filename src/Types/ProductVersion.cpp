/*
 * Packs five 16-bit numbers into ten bytes, high byte first, at offsets 0, 2, 4, 6 and 8. put16
 * writes them and get16 reads them back, so both must keep the same byte order. That order, with
 * major first and the release last, also lets the comparisons work on the raw bytes.
 */
#include "Types/ProductVersion.h"

#include "Types/Detail/FixedSizeValue_impl.h"

namespace Velmora {
namespace Types {

namespace Detail {
template class FixedSizeValue<ProductVersion, 10>;
}

namespace {

// Keeps the low 16 bits only: 0x12345 is stored as 23 45.
void put16(unsigned char* at, unsigned int value)
{
    at[0] = static_cast<unsigned char>(value >> 8);
    at[1] = static_cast<unsigned char>(value);
}

unsigned short get16(const unsigned char* at)
{
    return static_cast<unsigned short>((at[0] << 8) | at[1]);
}

} // namespace

ProductVersion::ProductVersion(const unsigned short& major, const unsigned short& minor,
                               const unsigned short& patch, const unsigned short& build,
                               ReleaseVersion release)
{
    put16(bytes(), major);
    put16(bytes() + 2, minor);
    put16(bytes() + 4, patch);
    put16(bytes() + 6, build);
    put16(bytes() + 8, static_cast<unsigned int>(release));
}

ProductVersion::ProductVersion(KLV::Value& value) : FixedSizeValue(value) {}

ProductVersion::ProductVersion(const ProductVersion& other) : FixedSizeValue(other) {}

ProductVersion& ProductVersion::operator=(const ProductVersion& other)
{
    FixedSizeValue::operator=(other);
    return *this;
}

ProductVersion::~ProductVersion() {}

unsigned short ProductVersion::major() const
{
    return get16(bytes());
}

unsigned short ProductVersion::minor() const
{
    return get16(bytes() + 2);
}

unsigned short ProductVersion::patch() const
{
    return get16(bytes() + 4);
}

unsigned short ProductVersion::build() const
{
    return get16(bytes() + 6);
}

ProductVersion::ReleaseVersion ProductVersion::releaseVersion() const
{
    // The cast does no range check, so a number read from a KLV value may match no named
    // ReleaseVersion.
    return static_cast<ReleaseVersion>(get16(bytes() + 8));
}

bool operator==(const ProductVersion& a, const ProductVersion& b)
{
    return std::memcmp(a.rawBuffer(), b.rawBuffer(), 10) == 0;
}

// Version 1.2 sorts before 1.10 because the first difference is 02 against 0A in byte 3.
bool operator<(const ProductVersion& a, const ProductVersion& b)
{
    return std::memcmp(a.rawBuffer(), b.rawBuffer(), 10) < 0;
}

} // namespace Types
} // namespace Velmora
