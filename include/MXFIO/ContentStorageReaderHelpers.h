// Conversions between edit units of a track, edit units of an essence
// container and seconds, on exact fractions. A negative count means unknown
// and comes out as -1/1. Products are formed in a wider integer; a result
// that does not fit throws Exceptions::InvalidValue.
#pragma once

#include "Templates/Rational.h"

namespace Velmora {
namespace MXFIO {

// seconds x editRate; the edit rate is not checked.
Templates::Rational<long long> seconds2EditUnits(const Templates::Rational<long long>& seconds,
                                                 const Templates::Rational<int>& editRate);

// editUnits / editRate. An edit rate that is not positive (0, negative, or
// with a zero denominator) throws Exceptions::InvalidValue.
Templates::Rational<long long> editUnits2Seconds(const Templates::Rational<long long>& editUnits,
                                                 const Templates::Rational<int>& editRate);

// editUnits / currentEditRate x newEditRate; the current rate is checked as
// in editUnits2Seconds, the new one is not.
Templates::Rational<long long> editUnitsConverter(const Templates::Rational<long long>& editUnits,
                                                  const Templates::Rational<int>& currentEditRate,
                                                  const Templates::Rational<int>& newEditRate);

} // namespace MXFIO
} // namespace Velmora
