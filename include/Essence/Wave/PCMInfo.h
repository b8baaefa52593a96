// The format of interleaved PCM audio.
#pragma once

#include "Platform/Memory.h"
#include "Templates/Rational.h"

namespace Velmora {
namespace Essence {
namespace Wave {

struct PCMInfo {
    VELMORA_CLASS_ALLOCATION

    PCMInfo() : bitsPerSample(0), numberOfChannels(0), blockAlign(0), samplingFrequency(0, 1) {}

    unsigned char bitsPerSample;
    unsigned char numberOfChannels;
    // Bytes of one sample frame over all channels.
    unsigned char blockAlign;
    Templates::Rational<int> samplingFrequency;
};

bool operator==(const PCMInfo& a, const PCMInfo& b);
inline bool operator!=(const PCMInfo& a, const PCMInfo& b)
{
    return !(a == b);
}
// Bits, channels, block align, then the sampling frequency.
bool operator<(const PCMInfo& a, const PCMInfo& b);

} // namespace Wave
} // namespace Essence
} // namespace Velmora
