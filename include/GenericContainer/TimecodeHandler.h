// The timecode track of a file package while essence is written: created
// from the container's start timecode, a new component at every
// discontinuity of the timecode analyzer, the durations settled at the end.
#pragma once

#include "Metadata/PartitionMetadata.h"
#include "Platform/Memory.h"
#include "Templates/Rational.h"
#include "Templates/SharedPtr.h"
#include "Utils/SMPTETimeCode.h"

namespace Velmora {
namespace Metadata {
namespace Structural {
class SourcePackage;
}
} // namespace Metadata

namespace GenericContainer {

struct EditUnit;

// The start-timecode settings of a container, one byte per field.
struct TimecodeInfo {
    bool defined = false;
    unsigned char hours = 0;
    unsigned char minutes = 0;
    unsigned char seconds = 0;
    unsigned char frames = 0;
    // The default start replaces the analyzer's timecode instead of only
    // standing in when the analyzer has none.
    bool overrideSourceTimecode = false;
    // One component for the whole track.
    bool suppressTimecodeDiscontinuities = false;
    bool generateTimecodeTrack = true;
};

class TimecodeHandler {
public:
    VELMORA_CLASS_ALLOCATION

    // The metadata may be empty: the checks then only follow the timecode.
    TimecodeHandler(Templates::SharedPtr<Metadata::PartitionMetadata> metadata,
                    Metadata::Structural::SourcePackage* package, const Templates::Rational<int>& editRate,
                    const TimecodeInfo& info);
    ~TimecodeHandler();
    TimecodeHandler(const TimecodeHandler&) = delete;
    TimecodeHandler& operator=(const TimecodeHandler&) = delete;

    // Seconds of precharge before the first edit unit of the essence.
    void precharge(const Templates::Rational<int>& seconds);
    // Creates the track and its first component; the duration is in
    // seconds, -1/1 while open. Rates neither whole nor over 1001, and rates
    // whose timecode base does not fit 8 bits, make no track.
    void setupTimecodeTrack(Utils::TimeCode start, const Templates::Rational<int>& editRate,
                            const Templates::Rational<int>& duration);
    void createTimecodeTrack(long long origin, const Templates::Rational<int>& editRate,
                             const Templates::Rational<int>& duration);
    // For every edit unit of the container's timecode analyzer.
    void checkTimeCode(const EditUnit& unit, const Templates::Rational<int>& editRate);
    // The analyzer's timecode stopped following its edit units.
    bool constantTimecode() const;
    void updateTimecodeComponent();
    void updateTimecodeSequenceDuration();

private:
    struct Impl;
    Impl* impl_;
};

} // namespace GenericContainer
} // namespace Velmora
