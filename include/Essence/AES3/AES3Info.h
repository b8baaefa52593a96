// The format of a decoded AES3 stream: its PCM layout and what its channel
// status says.
#pragma once

#include "Essence/AES3/ChannelStatus.h"
#include "Essence/Wave/PCMInfo.h"

#include <cstring>

namespace Velmora {
namespace Essence {
namespace AES3 {

struct AES3Info : public Wave::PCMInfo {
    VELMORA_CLASS_ALLOCATION

    AES3Info()
        : lockIndication(false), useOfAuxiliarySampleBits(ChannelStatus::MaximumWordLength20),
          channelMode(ChannelStatus::ModeNotIndicated), audioSignalEmphasis(ChannelStatus::EmphasisNotIndicated),
          dataType(-1)
    {
        std::memset(channelStatusData, 0, sizeof(channelStatusData));
    }

    bool lockIndication;
    ChannelStatus::UseOfAuxiliarySampleBits useOfAuxiliarySampleBits;
    ChannelStatus::ChannelMode channelMode;
    ChannelStatus::AudioSignalEmphasis audioSignalEmphasis;
    ChannelStatusDataFormat channelStatusData;
    // The SMPTE 337M data type of a burst in the stream, -1 when none.
    int dataType;
};

// The PCM format and the four channel-status fields; the block bytes and the
// data type take no part.
bool operator==(const AES3Info& a, const AES3Info& b);
inline bool operator!=(const AES3Info& a, const AES3Info& b)
{
    return !(a == b);
}
bool operator<(const AES3Info& a, const AES3Info& b);

} // namespace AES3
} // namespace Essence
} // namespace Velmora
