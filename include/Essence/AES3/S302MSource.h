// Decodes an SMPTE 302M packet stream into interleaved little-endian PCM:
// 2 bytes per sample at 16 bits, 3 at 20 bits (shifted left by 4) and at 24
// bits. On the way it rebuilds each channel's AES3 channel status from the
// C bits and looks for an SMPTE 337M data burst in the first packet.
#pragma once

#include "DataIO/Chain.h"
#include "DataIO/SliceSource.h"
#include "Essence/AES3/AES3Info.h"
#include "Platform/Memory.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace Essence {
namespace AES3 {
namespace S302M {

class Source : public DataIO::SliceSource {
public:
    VELMORA_CLASS_ALLOCATION

    explicit Source(const Templates::SharedPtr<DataIO::SliceSource>& input);
    ~Source() override;
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    // The decoded data of the next packet, whatever size is asked; an empty
    // slice at the end, after a damaged packet and once the format failed.
    Templates::auto_ptr<DataIO::Slice> read(unsigned long long howMuch) override;
    // Count and skip encoded input bytes.
    unsigned long long absoluteOffset() const override;
    unsigned long long skip(unsigned long long howMuch) override;
    // Nothing decoded waits and the input has ended, or the format failed.
    bool endOfStream() const override;

    // Loads the format from the first packet: false while no packet could be
    // read, and for good once the stream proved invalid.
    bool preload();
    // Throws InvalidFormat unless preload succeeds.
    const AES3Info& info() const;
    // Appends up to count whole decoded sample frames to out; returns how many.
    unsigned long long readSamples(unsigned long long count, DataIO::Chain& out);

private:
    struct Impl;
    Impl* impl_;
};

} // namespace S302M
} // namespace AES3
} // namespace Essence
} // namespace Velmora
