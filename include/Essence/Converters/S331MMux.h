// Builds the values of SMPTE 331M eight-channel AES3 sound elements, one per
// edit unit, from up to four sources of SMPTE 302M packets, PCM WAVE or raw
// PCM. Each element holds a 4-byte header, then per sample one 4-byte word
// for each of the eight channels; the sample count follows the 48 kHz
// cadence of the edit rate. Slots without a source carry silent words.
#pragma once

#include "DataIO/SliceSource.h"
#include "Platform/Memory.h"
#include "Templates/Rational.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace Essence {
namespace Converters {

class S331MMux : public DataIO::SliceSource {
public:
    VELMORA_CLASS_ALLOCATION

    // Throws InvalidValue for an edit rate that is not positive.
    explicit S331MMux(const Templates::Rational<int>& editRate);
    ~S331MMux() override;
    S331MMux(const S331MMux&) = delete;
    S331MMux& operator=(const S331MMux&) = delete;

    // Streams fill the slots in the order added; a null source is a silent
    // slot of two channels. Streams added after the first read, skip or
    // endOfStream are not used.
    void addAES3Stream(const Templates::SharedPtr<DataIO::SliceSource>& source);
    void addWaveStream(const Templates::SharedPtr<DataIO::SliceSource>& source);
    void addPCMStream(const Templates::SharedPtr<DataIO::SliceSource>& source, unsigned short bitsPerSample,
                      unsigned short validBitsPerSample, unsigned short numberOfChannels,
                      unsigned int samplesPerSecond, unsigned short blockAlign);

    // The next element whatever size is asked; an empty slice at the end.
    // The first call sets the sources up: each must have 2, 4, 6 or 8
    // channels, 8 in all at most, and one depth (InvalidFormat otherwise).
    Templates::auto_ptr<DataIO::Slice> read(unsigned long long howMuch) override;
    // Builds the next element and drops it; returns its length.
    unsigned long long skip(unsigned long long howMuch) override;
    // True once a source has run out, or when no stream has a source.
    bool endOfStream() const override;
    // Bytes of the elements handed out.
    unsigned long long absoluteOffset() const override;

private:
    struct Impl;
    Impl* impl_;
};

} // namespace Converters
} // namespace Essence
} // namespace Velmora
