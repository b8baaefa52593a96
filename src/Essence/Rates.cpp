/*
 * Defines common edit and sample rates as exact fractions, so the NTSC rates keep their 1001
 * denominator and calculations with them need no rounded decimals.
 */
#include "Essence/Rates.h"

namespace Velmora {
namespace Essence {

const Templates::Rational<int> EDIT_RATE_24(24, 1);
const Templates::Rational<int> EDIT_RATE_30(30, 1);
const Templates::Rational<int> EDIT_RATE_NTSC_FRAME(30000, 1001);
const Templates::Rational<int> EDIT_RATE_NTSC_FIELD(60000, 1001);
const Templates::Rational<int> EDIT_RATE_PAL_FIELD(50, 1);
const Templates::Rational<int> EDIT_RATE_PAL_FRAME(25, 1);
const Templates::Rational<int> AES3_SAMPLE_RATE(48000);

} // namespace Essence
} // namespace Velmora
