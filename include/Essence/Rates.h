// Edit rates and the AES3 sample rate that audio cadences are built on.
#pragma once

#include "Templates/Rational.h"

namespace Velmora {
namespace Essence {

extern const Templates::Rational<int> EDIT_RATE_24;
extern const Templates::Rational<int> EDIT_RATE_30;
extern const Templates::Rational<int> EDIT_RATE_NTSC_FRAME;
extern const Templates::Rational<int> EDIT_RATE_NTSC_FIELD;
extern const Templates::Rational<int> EDIT_RATE_PAL_FIELD;
extern const Templates::Rational<int> EDIT_RATE_PAL_FRAME;
extern const Templates::Rational<int> AES3_SAMPLE_RATE;

} // namespace Essence
} // namespace Velmora
