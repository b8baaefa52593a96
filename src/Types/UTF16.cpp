/*
 * Keeps one 16-bit code unit as two bytes, high byte first whatever the machine's own order, and
 * rebuilds the number from them for reading and comparing.
 */
#include "Types/UTF16.h"

#include "Types/Detail/FixedSizeValue_impl.h"

namespace Velmora {
namespace Types {

namespace Detail {
template class FixedSizeValue<UTF16, 2>;
}

UTF16::UTF16(unsigned short value)
{
    // 0x20AC is stored as 0x20, 0xAC. value() reverses exactly this split, so the two have to
    // change together.
    bytes()[0] = static_cast<unsigned char>(value >> 8);
    bytes()[1] = static_cast<unsigned char>(value & 0xff);
}

UTF16::UTF16(KLV::Value& value) : FixedSizeValue(value) {}

UTF16::UTF16(const UTF16& other) : FixedSizeValue(other) {}

UTF16& UTF16::operator=(const UTF16& other)
{
    FixedSizeValue::operator=(other);
    return *this;
}

UTF16::~UTF16() {}

unsigned short UTF16::value() const
{
    return static_cast<unsigned short>(bytes()[0] << 8 | bytes()[1]);
}

bool operator==(const UTF16& a, const UTF16& b)
{
    return a.value() == b.value();
}

bool operator<(const UTF16& a, const UTF16& b)
{
    return a.value() < b.value();
}

} // namespace Types
} // namespace Velmora
