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

} // namespace GenericContainer
} // namespace Velmora
