// Private state of the timecode classes.
#pragma once

#include "Utils/SMPTETimeCode.h"

namespace Velmora {
namespace Utils {

struct TimeCode::Impl {
    VELMORA_CLASS_ALLOCATION

    unsigned char frameRate_ = 0;
    unsigned char hours_ = 0;
    unsigned char minutes_ = 0;
    unsigned char seconds_ = 0;
    unsigned char frames_ = 0;
    bool dropFrame_ = false;
    bool defined_ = false;
    bool fieldPhase_ = false;

    // 2 for a defined 50 or 60 fps timecode, whose frames count pairs.
    unsigned char multiplexFactor() const;
    // Throws InvalidValue for a rate of 0.
    void checkFrameRate() const;
    // Throws InvalidValue unless drop frame is allowed at the rate.
    void checkDropFrameRate() const;
    // Throws InvalidValue unless these fields form a valid timecode at this
    // timecode's rate, definedness and drop flag.
    void validate(unsigned char hours, unsigned char minutes, unsigned char seconds,
                  unsigned char frames, bool fieldPhase) const;
    void validate() const { validate(hours_, minutes_, seconds_, frames_, fieldPhase_); }
};

struct TimeCodeExtended::Impl {
    VELMORA_CLASS_ALLOCATION

    BinaryGroups groups_{};
    bool colorFrame_ = false;
};

} // namespace Utils
} // namespace Velmora
