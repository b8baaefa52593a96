// Whole edit units from exact fractions, as the essence readers count them.
// A denominator of 0 (an infinite value) gives the largest or smallest count.
#pragma once

#include "Templates/Rational.h"

#include <limits>

namespace Velmora {
namespace MXFIO {
namespace Rounding {

inline long long truncated(const Templates::Rational<long long>& r)
{
    if (r.denominator() == 0)
        return r.numerator() < 0 ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    return r.numerator() / r.denominator();
}

inline long long ceiling(const Templates::Rational<long long>& r)
{
    const long long q = truncated(r);
    if (r.denominator() == 0)
        return q;
    return (r.numerator() % r.denominator() != 0 && r.numerator() > 0) ? q + 1 : q;
}

// Reduced rationals keep a non-negative denominator; 0 marks an infinite
// value, which is no usable rate either.
inline bool positiveRate(const Templates::Rational<int>& rate)
{
    return rate.numerator() > 0 && rate.denominator() > 0;
}

} // namespace Rounding
} // namespace MXFIO
} // namespace Velmora
