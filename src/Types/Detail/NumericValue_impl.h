// Definitions of NumericValue; included by the source that explicitly
// instantiates it.
#pragma once

#include "Types/Detail/FixedSizeValue_impl.h"
#include "Types/Detail/NumericValue.h"

#include <type_traits>

namespace Velmora {
namespace Types {
namespace Detail {

// Stores value in big-endian order, most significant byte first. Widening to unsigned long long
// sign-extends negatives, and the loop keeps the low sizeof(Host) bytes: a 16-bit -2 becomes ff
// fe, and 0x1234 becomes 12 34.
template <typename Derived, typename Host>
NumericValue<Derived, Host>::NumericValue(Host value)
{
    unsigned char* bytes = this->bytes();
    // A bool is written as exactly 0 or 1 and skips the shifting below.
    if (std::is_same<Host, bool>::value) {
        bytes[0] = value ? 1 : 0;
        return;
    }
    unsigned long long bits = static_cast<unsigned long long>(value);
    for (unsigned i = 0; i < sizeof(Host); ++i)
        bytes[i] = static_cast<unsigned char>(bits >> (8 * (sizeof(Host) - 1 - i)));
}

template <typename Derived, typename Host>
NumericValue<Derived, Host>::NumericValue(KLV::Value& value)
    : FixedSizeValue<Derived, sizeof(Host)>(value)
{
}

template <typename Derived, typename Host>
NumericValue<Derived, Host>::NumericValue(const NumericValue& other)
    : FixedSizeValue<Derived, sizeof(Host)>(other)
{
}

template <typename Derived, typename Host>
NumericValue<Derived, Host>& NumericValue<Derived, Host>::operator=(const NumericValue& other)
{
    FixedSizeValue<Derived, sizeof(Host)>::operator=(other);
    return *this;
}

// Rebuilds the number from the stored bytes on each call, undoing the constructor's order: ff fe
// gives 0xfffe, which a 16-bit signed Host returns as -2.
template <typename Derived, typename Host>
Host NumericValue<Derived, Host>::value() const
{
    const unsigned char* bytes = this->bytes();
    // Bytes read from a source are not normalised, so any nonzero first byte counts as true.
    if (std::is_same<Host, bool>::value)
        return static_cast<Host>(bytes[0] != 0);
    unsigned long long bits = 0;
    for (unsigned i = 0; i < sizeof(Host); ++i)
        bits = (bits << 8) | bytes[i];
    // Two's complement: the low bytes of the bit pattern are the value.
    return static_cast<Host>(bits);
}

} // namespace Detail
} // namespace Types
} // namespace Velmora
