// Splits the values of SMPTE 331M eight-channel sound elements into streams
// of 1, 2, 4 or 8 channels and hands each stream's samples, as 24-bit
// little-endian PCM, to the two callbacks a derived class implements. Each
// stream rebuilds the AES3 channel status of its first channel from the C
// bits, so that the format callback can report its rate and word length.
#pragma once

#include "KLV/Value.h"
#include "Platform/Memory.h"
#include "Templates/Rational.h"

namespace Velmora {
namespace Essence {
namespace Converters {

class S331MDemux {
public:
    VELMORA_CLASS_ALLOCATION

    // Throws InvalidValue unless channelsPerStream is 1, 2, 4 or 8.
    explicit S331MDemux(unsigned char channelsPerStream);
    S331MDemux(const S331MDemux&) = delete;
    S331MDemux& operator=(const S331MDemux&) = delete;

    // Once per stream, after the first complete element: the channel
    // status's rate and word length, or 0/1 and 0 when the element carried
    // no complete channel-status block.
    virtual void handleChannelFormat(unsigned char stream, const Templates::Rational<int>& samplingFrequency,
                                     unsigned char wordLength) = 0;
    // Once per stream for every element with samples: channelsPerStream x 3
    // bytes per sample, valid during the call only.
    virtual void handleChannelData(unsigned char stream, KLV::Value& value) = 0;
    virtual ~S331MDemux();

    // Consumes the value to its end. An element may be split over several
    // calls; the callbacks come once an element is complete. A framing bit
    // inside a channel-status block throws InvalidFormat.
    void handleData(KLV::Value& value);

    // With the flag set, words marked not valid still give their samples;
    // otherwise they give 00 00 80.
    bool ignoreValidChannelFlag() const;
    void ignoreValidChannelFlag(bool ignore);

private:
    struct Impl;
    Impl* impl_;
};

} // namespace Converters
} // namespace Essence
} // namespace Velmora
