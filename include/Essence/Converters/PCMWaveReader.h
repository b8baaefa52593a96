// A WAVE reader that accepts only PCM audio (a plain format chunk, or an
// extensible one with the PCM sub-format) and exposes its format.
#pragma once

#include "Essence/Wave/WaveReader.h"

namespace Velmora {
namespace Essence {
namespace Converters {
namespace S331MMuxHelpers {

class PCMWaveReader : public Wave::WaveReader {
public:
    VELMORA_CLASS_ALLOCATION

    explicit PCMWaveReader(const Templates::SharedPtr<DataIO::SliceSource>& input);
    ~PCMWaveReader() override;
    PCMWaveReader(const PCMWaveReader&) = delete;
    PCMWaveReader& operator=(const PCMWaveReader&) = delete;

    // Throws InvalidFormat for a short format chunk and for audio that is
    // not PCM.
    void handleFormatChunk(unsigned long long chunkLength) override;
    // True once a PCM format is known; a data chunk before the format chunk
    // makes it false.
    bool preload() override;

    virtual void handleFormatPCMChunk(Templates::auto_ptr<DataIO::Slice> formatChunk);
    virtual void handleFormatExtensibleChunk(Templates::auto_ptr<DataIO::Slice> formatChunk);
    virtual void handleUnknownFormatChunk(unsigned short formatTag, Templates::auto_ptr<DataIO::Slice> formatChunk);
    virtual void decodePCMFormat(const Wave::FormatPCMChunk& format);

    unsigned short bitsPerSample() const;
    unsigned short validBitsPerSample() const;
    unsigned short numberOfChannels() const;
    unsigned short numberBlockAlign() const;
    unsigned int samplesPerSecond() const;
    unsigned int avgBytesPerSecond() const;

private:
    struct Impl;
    Impl* impl_;
};

} // namespace S331MMuxHelpers
} // namespace Converters
} // namespace Essence
} // namespace Velmora
