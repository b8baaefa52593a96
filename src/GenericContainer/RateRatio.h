// How many of an analyzer's edit units make one content package.
#pragma once

#include "Exceptions/Exceptions.h"
#include "Templates/Rational.h"

namespace Velmora {
namespace GenericContainer {

// The integer part of (analyzer rate + package rate - 1) / package rate: 1
// for an analyzer at the package rate, 1920 for 48000/1 in 25/1 packages.
inline long long rateRatio(const Templates::Rational<int>& analyzerRate, const Templates::Rational<int>& packageRate)
{
    Templates::Rational<long long> ratio(analyzerRate);
    ratio += Templates::Rational<long long>(packageRate);
    ratio -= 1LL;
    ratio /= Templates::Rational<long long>(packageRate);
    VELMORA_ASSERT(InvalidValue, ratio.denominator() > 0, "The analyzer's edit rate has no ratio to the package rate");
    return ratio.numerator() / ratio.denominator();
}

// Whether an element whose clock stands at `clock` has the edit units of its
// package, which ends at `end` seconds. The package counts as filled a
// hundredth of its period early, so that durations rounded short do not pull
// in an edit unit of the next package; but never earlier than half of the
// last edit unit taken, so that edit units far shorter than that (sound in
// samples) still fill the whole period.
inline bool packageFilled(const Templates::Rational<long long>& clock, const Templates::Rational<long long>& end,
                          const Templates::Rational<int>& packageRate, const Templates::Rational<long long>& lastUnit)
{
    Templates::Rational<long long> margin(1);
    margin /= Templates::Rational<long long>(packageRate);
    margin /= 100LL;
    if (lastUnit > 0LL) {
        Templates::Rational<long long> half = lastUnit;
        half /= 2LL;
        if (half < margin)
            margin = half;
    }
    return !(clock < end - margin);
}

} // namespace GenericContainer
} // namespace Velmora
