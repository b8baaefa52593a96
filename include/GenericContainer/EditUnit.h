// One edit unit handed from an essence analyzer to the content-package
// engine; the engine makes a fresh one for every request.
#pragma once

#include "DataIO/Chain.h"
#include "Platform/Memory.h"
#include "Templates/Rational.h"
#include "Utils/SMPTETimeCode.h"

namespace Velmora {
namespace GenericContainer {

struct EditUnit {
    VELMORA_CLASS_ALLOCATION

    EditUnit() {}
    EditUnit(const EditUnit&) = delete;
    EditUnit& operator=(const EditUnit&) = delete;

    // Set by the analyzer when it delivered an edit unit.
    bool valid = false;
    // The element value, without key and length.
    DataIO::Chain data;
    // Length of this edit unit in seconds.
    Templates::Rational<int> duration;
    // Summed by the engine when it merges several edit units into one element.
    unsigned long long summedCount = 0;
    // Undefined unless the analyzer knows the edit unit's timecode.
    Utils::TimeCode timeCode;
    // For the one element stored in coded order (an analyzer whose
    // containsTemporalDependencies is true): the picture's position in display
    // order within its GOP, as MPEG's temporal_reference gives it. The index
    // entry builder turns the run of these values into the index entries'
    // key-frame and temporal offsets (coded I0 P3 B1 B2 gives the temporal
    // offsets 0, +1, +1, -2). Unused for other elements.
    signed char keyFrameOffset = 0;
    // Index entry flags of this edit unit; 0x80 marks a random access point,
    // 0x40 a sequence header, 0x20 and 0x10 forward and backward prediction.
    unsigned char flags = 0x80;
};

} // namespace GenericContainer
} // namespace Velmora
