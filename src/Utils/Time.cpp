#include "Utils/Time.h"

#include "Exceptions/Exceptions.h"

#include <cstdint>

namespace Velmora {
namespace Utils {
namespace Time {

namespace {
__extension__ typedef __int128 Int128;
}

long long convertSecondsToEditUnit(const Templates::Rational<long long>& seconds,
                                   const Templates::Rational<int>& editRate)
{
    if (seconds.numerator() == -1 && seconds.denominator() == 1)
        return -1;
    if (seconds.denominator() == 0)
        VELMORA_THROW(InvalidValue, "Cannot convert an infinite number of seconds to edit units");
    if (editRate.denominator() == 0)
        VELMORA_THROW(InvalidValue, "Cannot convert seconds to edit units at an infinite edit rate");

    // Both products fit 128 bits (at most 2^63 x 2^31 in magnitude), and the
    // denominators of normal-form fractions are positive; truncating the
    // unreduced quotient gives the same count as the reduced one.
    const Int128 numerator = static_cast<Int128>(seconds.numerator()) * editRate.numerator();
    const Int128 denominator = static_cast<Int128>(seconds.denominator()) * editRate.denominator();
    const Int128 units = numerator / denominator;
    if (units > INT64_MAX || units < INT64_MIN)
        VELMORA_THROW(InvalidValue, "Edit unit count does not fit 64 bits");
    return static_cast<long long>(units);
}

long long convertSecondsToEditUnit(const Templates::Rational<int>& seconds,
                                   const Templates::Rational<int>& editRate)
{
    return convertSecondsToEditUnit(
        Templates::Rational<long long>(seconds.numerator(), seconds.denominator()), editRate);
}

} // namespace Time
} // namespace Utils
} // namespace Velmora
