// Encodes a stereo 16- or 24-bit PCM WAVE stream as SMPTE 302M packets, one
// packet per read: the 4-byte header, then the data words of a run of sample
// frames, with every V, U, C, F and P bit 0.
#pragma once

#include "DataIO/SliceSource.h"
#include "Platform/Memory.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace Essence {
namespace Converters {

class WaveToS302M : public DataIO::SliceSource {
public:
    VELMORA_CLASS_ALLOCATION

    explicit WaveToS302M(const Templates::SharedPtr<DataIO::SliceSource>& input);
    ~WaveToS302M() override;
    WaveToS302M(const WaveToS302M&) = delete;
    WaveToS302M& operator=(const WaveToS302M&) = delete;

    // Reads up to the data chunk and sets the header up: false for a stream
    // without a PCM format and data chunk, or whose block align does not
    // match its channels and depth.
    bool preload();
    // The next packet, of at most about howMuch bytes (at least one frame,
    // the header may come on top); an empty slice at the end of the data.
    // Throws InvalidFormat when preload fails, NotImplemented for other than
    // two channels or for 20 bits per sample, InvalidFormat for a depth
    // other than 16 or 24 bits.
    Templates::auto_ptr<DataIO::Slice> read(unsigned long long howMuch) override;
    // PCM bytes skipped (not those encoded).
    unsigned long long absoluteOffset() const override;
    bool endOfStream() const override;
    // Skips PCM bytes of the data chunk.
    unsigned long long skip(unsigned long long howMuch) override;

private:
    class Impl;
    Impl* impl_;
};

} // namespace Converters
} // namespace Essence
} // namespace Velmora
