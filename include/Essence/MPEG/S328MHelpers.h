// The 9-byte time code field of SMPTE 328M: the 64-bit SMPTE 12M code word in
// four groups of 16 bits, each followed by a marker bit.
#pragma once

#include "Platform/Memory.h"
#include "Templates/Rational.h"
#include "Utils/SMPTETimeCode.h"

namespace Velmora {
namespace Essence {
namespace MPEG {

struct S328M_TIME_CODE {
    VELMORA_CLASS_ALLOCATION

    unsigned char bytes[9];
};

namespace S328MHelpers {

// thirtyFrameLayout: the drop-frame flag and the field phase sit where the
// 30-frame layout of SMPTE 12M puts them, else the field phase sits in the
// hours byte. User bits are written as 0.
S328M_TIME_CODE encodeS328MTimecode(const Utils::TimeCode& timecode, bool thirtyFrameLayout);
// The frame rate is the edit rate rounded up to an integer (30000/1001
// gives 30). Marker bits and user bits are ignored; the field phase is kept
// at 50 and 60 fps only. Digits out of range throw InvalidValue, as the
// timecode does.
Utils::TimeCode decodeS328MTimecode(const S328M_TIME_CODE& code, const Templates::Rational<int>& editRate,
                                    bool thirtyFrameLayout);

} // namespace S328MHelpers
} // namespace MPEG
} // namespace Essence
} // namespace Velmora
