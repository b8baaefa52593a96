// SMPTE 12M timecode at an integer frame rate, with drop frame and the field
// phase of 50 and 60 fps material, and the extended form carrying the binary
// groups and the colour-frame flag.
#pragma once

#include "Platform/Memory.h"
#include "Templates/Containers.h"

namespace Velmora {
namespace Utils {

class TimeCode {
public:
    VELMORA_CLASS_ALLOCATION

    // Undefined: every field 0 or false.
    TimeCode();
    // 00:00:00:00 at the given rate; a rate of 0 throws InvalidValue.
    explicit TimeCode(unsigned char frameRate);
    // At 50 and 60 fps `frames` counts frame pairs and `fieldPhase` tells the
    // second frame of a pair. Invalid fields throw InvalidValue.
    TimeCode(unsigned char frameRate, unsigned char hours, unsigned char minutes,
             unsigned char seconds, unsigned char frames, bool dropFrame, bool fieldPhase);
    // The timecode of a frame count since 00:00:00:00 (a day wraps); a
    // negative count gives an undefined timecode.
    TimeCode(unsigned char frameRate, long long frameCounter, bool dropFrame);
    TimeCode(const TimeCode& other);
    TimeCode& operator=(const TimeCode& other);
    virtual ~TimeCode();

    unsigned char frameRate() const;
    unsigned char hours() const;
    unsigned char minutes() const;
    unsigned char seconds() const;
    unsigned char frames() const;
    bool dropFrame() const;
    bool isDefined() const;
    bool fieldPhase() const;

    // Each setter validates the timecode as it would be after the change and
    // leaves it unchanged when that throws.
    void hours(unsigned char value);
    void minutes(unsigned char value);
    void seconds(unsigned char value);
    void frames(unsigned char value);
    void dropFrame(bool value);
    void fieldPhase(bool value);

    unsigned long long toFrameCounter() const;

    // One frame forward; no validation.
    TimeCode& operator++();
    const TimeCode operator++(int);

    // "hh:mm:ss:ff", then ".0"/".1" at 50/60 fps when fieldPhaseDigit, then
    // " (DF)" when dropFrameMark and drop frame; "--:--:--:--" when undefined.
    Templates::wstring toString(bool dropFrameMark, bool fieldPhaseDigit) const;

private:
    struct Impl;
    Impl* impl_;
};

class TimeCodeExtended : public TimeCode {
public:
    VELMORA_CLASS_ALLOCATION

    struct BinaryGroups {
        unsigned char BGF0;
        unsigned char BGF1;
        unsigned char BGF2;
        // Binary groups 1 to 8, one 4-bit value per byte.
        unsigned char groups[8];
    };

    TimeCodeExtended();
    explicit TimeCodeExtended(unsigned char frameRate);
    TimeCodeExtended(unsigned char frameRate, unsigned char hours, unsigned char minutes,
                     unsigned char seconds, unsigned char frames, bool dropFrame,
                     const BinaryGroups& groups, bool colorFrame, bool fieldPhase);
    // The last flag is not used: the field phase follows from the count.
    TimeCodeExtended(unsigned char frameRate, long long frameCounter, bool dropFrame,
                     const BinaryGroups& groups, bool colorFrame, bool fieldPhase);
    TimeCodeExtended(const TimeCodeExtended& other);
    TimeCodeExtended& operator=(const TimeCodeExtended& other);
    ~TimeCodeExtended() override;

    BinaryGroups& binaryGroups() const;
    void binaryGroups(const BinaryGroups& groups);
    bool colorFrame() const;
    void colorFrame(bool value);

private:
    struct Impl;
    Impl* impl_;
};

// Two defined timecodes are equal when hours, minutes, seconds, frames and
// drop frame agree (rate and field phase are not compared); an undefined one
// equals only another undefined one.
bool operator==(const TimeCode& a, const TimeCode& b);
// Order by hours, minutes, seconds, frames only.
bool operator<(const TimeCode& a, const TimeCode& b);
// As for TimeCode, plus the binary groups, the field phase and the colour frame.
bool operator==(const TimeCodeExtended& a, const TimeCodeExtended& b);

} // namespace Utils
} // namespace Velmora
