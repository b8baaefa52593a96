// Puts a WAVE header with open lengths (0xFFFFFFFF) in front of a raw PCM
// slice source, so that the pair reads as a WAVE stream.
#pragma once

#include "DataIO/SliceSource.h"
#include "Platform/Memory.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace Essence {
namespace Converters {

class PCMToWave : public DataIO::SliceSource {
public:
    VELMORA_CLASS_ALLOCATION

    struct WaveHeaderStructure {
        unsigned short bitsPerSample;
        unsigned short numberOfChannels;
        unsigned short blockAlign;
        unsigned int samplesPerSecond;
        unsigned int avgBytesPerSecond;
        unsigned short formatTag;
    };

    // Builds the header at once. Throws InvalidValue for more than 32 bits
    // per sample and for no channels.
    PCMToWave(const Templates::SharedPtr<DataIO::SliceSource>& pcm, WaveHeaderStructure header);
    ~PCMToWave() override;
    PCMToWave(const PCMToWave&) = delete;
    PCMToWave& operator=(const PCMToWave&) = delete;

    // The whole header first, whatever size is asked; then the PCM source's
    // slices.
    Templates::auto_ptr<DataIO::Slice> read(unsigned long long howMuch) override;
    // Counted from the first header byte.
    unsigned long long absoluteOffset() const override;
    // The header has been handed out and the PCM source has ended.
    bool endOfStream() const override;
    // Skips header bytes first, then PCM bytes.
    unsigned long long skip(unsigned long long howMuch) override;

    // Bytes of the header.
    unsigned long long headerLength() const;

private:
    struct Impl;
    Impl* impl_;
};

} // namespace Converters
} // namespace Essence
} // namespace Velmora
