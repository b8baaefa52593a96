// Seconds to edit units.
#pragma once

#include "Templates/Rational.h"

namespace Velmora {
namespace Utils {
namespace Time {

// seconds x editRate, truncated toward zero. -1/1 seconds (an unknown
// duration) gives -1. A zero denominator in either argument, or a count that
// does not fit 64 bits, throws InvalidValue.
long long convertSecondsToEditUnit(const Templates::Rational<long long>& seconds,
                                   const Templates::Rational<int>& editRate);
long long convertSecondsToEditUnit(const Templates::Rational<int>& seconds,
                                   const Templates::Rational<int>& editRate);

} // namespace Time
} // namespace Utils
} // namespace Velmora
