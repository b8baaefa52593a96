// The fixed-size numbers: Host stored as sizeof(Host) big-endian bytes and
// converted on each access. A bool is one byte, true whenever it is not 0.
#pragma once

#include "Types/Detail/FixedSizeValue.h"

namespace Velmora {
namespace Types {
namespace Detail {

template <typename Derived, typename Host>
class NumericValue : public FixedSizeValue<Derived, sizeof(Host)> {
public:
    using HostType = Host;

    Host value() const;

protected:
    explicit NumericValue(Host value);
    explicit NumericValue(KLV::Value& value);
    NumericValue(const NumericValue& other);
    NumericValue& operator=(const NumericValue& other);
};

} // namespace Detail

// Compare the numbers, signed or unsigned as Host is. Classes sharing a base
// (Int64, Length, Position) compare with each other.
template <typename D, typename H>
bool operator==(const Detail::NumericValue<D, H>& a, const Detail::NumericValue<D, H>& b)
{
    return a.value() == b.value();
}

template <typename D, typename H>
bool operator<(const Detail::NumericValue<D, H>& a, const Detail::NumericValue<D, H>& b)
{
    return a.value() < b.value();
}

} // namespace Types
} // namespace Velmora
