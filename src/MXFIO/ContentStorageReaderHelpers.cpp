/*
 * Converts between seconds and edit units in rational arithmetic. Changing from one edit rate to
 * another goes through seconds, and a negative input stands for an unknown value, which comes out
 * as -1.
 */
#include "MXFIO/ContentStorageReaderHelpers.h"
#include "MXFIO/RationalRounding_impl.h"

#include "Exceptions/Exceptions.h"

namespace Velmora {
namespace MXFIO {

namespace {

using Rounding::positiveRate;

using Templates::Rational;

const Rational<long long> UNKNOWN(-1, 1);

Rational<long long> toSeconds(const Rational<long long>& editUnits, const Rational<int>& editRate)
{
    if (editUnits < 0)
        return UNKNOWN;
    // Zero is the same at any rate, so it returns before the rate is inverted below.
    if (editUnits.numerator() == 0)
        return editUnits;
    // Divides by the rate by multiplying with its inverse: 50 units at 25/1 give 50 * 1/25 = 2
    // seconds.
    return editUnits * Rational<int>(editRate.denominator(), editRate.numerator());
}

} // namespace

Rational<long long> seconds2EditUnits(const Rational<long long>& seconds, const Rational<int>& editRate)
{
    if (seconds < 0)
        return UNKNOWN;
    return seconds * editRate;
}

Rational<long long> editUnits2Seconds(const Rational<long long>& editUnits, const Rational<int>& editRate)
{
    if (!positiveRate(editRate))
        Exceptions::throwAssertionFailure<Exceptions::InvalidValue>("editRate > 0", "Edit rate non-greater than zero.",
                                                                    __FILE__, __LINE__);
    return toSeconds(editUnits, editRate);
}

Rational<long long> editUnitsConverter(const Rational<long long>& editUnits, const Rational<int>& currentEditRate,
                                       const Rational<int>& newEditRate)
{
    if (!positiveRate(currentEditRate))
        Exceptions::throwAssertionFailure<Exceptions::InvalidValue>(
            "currentEditRate > 0", "Edit rate non-greater than zero.", __FILE__, __LINE__);
    // Tested here as well because the -1 from toSeconds would be scaled by the new rate, giving
    // -25 at 25/1.
    if (editUnits < 0)
        return UNKNOWN;
    return toSeconds(editUnits, currentEditRate) * newEditRate;
}

} // namespace MXFIO
} // namespace Velmora
