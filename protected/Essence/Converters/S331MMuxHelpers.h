// The channel sources of the SMPTE 331M multiplexer: each fills one slot of
// the element with the words of its channels, sample frame by sample frame.
#pragma once

#include "DataIO/Chain.h"
#include "DataIO/SliceReader.h"
#include "Essence/AES3/ChannelStatus.h"
#include "Essence/Converters/PCMWaveReader.h"
#include "Platform/Memory.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace Essence {
namespace Converters {
namespace S331MMuxHelpers {

class BasicSource {
public:
    VELMORA_CLASS_ALLOCATION

    explicit BasicSource(unsigned char baseChannel) : baseChannel_(baseChannel), pairCount_(0) {}
    BasicSource(const BasicSource&) = delete;
    BasicSource& operator=(const BasicSource&) = delete;
    virtual ~BasicSource() {}

    // Channels and bits per sample; 0 bits for a source of no depth of its
    // own. Throws InvalidFormat for a format the element cannot carry.
    virtual void format(unsigned char& channels, unsigned char& bitsPerSample) = 0;
    // Buffers the input of the next samples sample frames where it can.
    virtual void prepare(unsigned short samples) = 0;
    virtual bool endOfStream() = 0;
    // The words of one sample frame; returns the position after them.
    virtual unsigned char* writeSamples(unsigned char* out) = 0;

    // Throws InvalidFormat unless channels is 2, 4, 6 or 8.
    static void requireChannelCount(unsigned channels);
    // One channel word: channel number, F, the 24-bit sample, V, U, C and
    // the even parity over bits 4 to 30.
    static void writeWord(unsigned char* out, unsigned channel, bool f, unsigned int sample24, bool v, bool u,
                          bool c);
    // The word of a channel without data: V set, all else 0.
    static void writeSilentWord(unsigned char* out, unsigned channel) { writeWord(out, channel, false, 0, true, false, false); }

protected:
    unsigned char baseChannel_;
    unsigned char pairCount_;
};

// Two silent channels.
class NullAES3Source : public BasicSource {
public:
    explicit NullAES3Source(unsigned char baseChannel) : BasicSource(baseChannel) { pairCount_ = 1; }

    void format(unsigned char& channels, unsigned char& bitsPerSample) override;
    void prepare(unsigned short) override {}
    bool endOfStream() override { return false; }
    unsigned char* writeSamples(unsigned char* out) override;
};

// A source of buffered input frames: silent words once they run out.
class EssenceSource : public BasicSource {
public:
    explicit EssenceSource(unsigned char baseChannel);

    void prepare(unsigned short samples) override;
    // No frame is buffered and the input has ended (or was cut short).
    bool endOfStream() override;
    unsigned char* writeSamples(unsigned char* out) override;

    // Buffers more input, up to about samples frames; false when none came.
    virtual bool fill(unsigned short samples) = 0;
    virtual DataIO::SliceReader& reader() = 0;
    virtual const DataIO::SliceReader& reader() const = 0;
    // Converts the next buffered frame.
    virtual unsigned char* writeFrame(unsigned char* out) = 0;

protected:
    // Keeps a slice of whole frames of frameBytes each.
    void buffer(Templates::auto_ptr<DataIO::Slice> slice, unsigned frameBytes);
    // The next buffered frame; used-up slices are dropped first.
    const unsigned char* frame();
    void consume(unsigned frameBytes);
    // No more input will be buffered: it ended or was cut short.
    void finish() { finished_ = true; }
    bool finished() const { return finished_; }

private:
    unsigned long long bufferedFrames_;
    // Read position within the first buffered slice.
    unsigned long long position_;
    DataIO::Chain buffered_;
    bool finished_;
};

// An SMPTE 302M packet stream; stereo at 16 or 24 bits is converted.
class AES3Source : public EssenceSource {
public:
    AES3Source(unsigned char baseChannel, const Templates::SharedPtr<DataIO::SliceSource>& input);

    void format(unsigned char& channels, unsigned char& bitsPerSample) override;
    bool fill(unsigned short samples) override;
    DataIO::SliceReader& reader() override { return reader_; }
    const DataIO::SliceReader& reader() const override { return reader_; }
    unsigned char* writeFrame(unsigned char* out) override;

private:
    DataIO::SliceReader reader_;
    // 302M bytes of one sample frame of all channels.
    unsigned short groupBytes_;
};

// PCM with a channel status made up from its format: one C bit per frame.
class PCMBasicSource : public EssenceSource {
public:
    explicit PCMBasicSource(unsigned char baseChannel);

    // Throws InvalidFormat unless the block align is channels x whole bytes
    // of 1 to 4 per sample and the valid bits fit them, InvalidValue for a
    // rate the channel status cannot state.
    void format(unsigned char& channels, unsigned char& bitsPerSample) override;
    bool fill(unsigned short samples) override;
    unsigned char* writeFrame(unsigned char* out) override;
    virtual void loadFormat() = 0;

protected:
    AES3::ChannelStatus status_;
    AES3::ChannelStatusDumper dumper_;
    unsigned short bitsPerSample_;
    unsigned short validBitsPerSample_;
    unsigned short numberOfChannels_;
    unsigned int samplesPerSecond_;
    unsigned short blockAlign_;

private:
    // Of one sample: its bytes, the bits of an unsigned 8-bit offset, the
    // mask that clears the bits below the valid ones.
    unsigned sampleBytes_;
    unsigned int offset_;
    unsigned int validMask_;
};

// Raw interleaved little-endian PCM of the given format.
class PCMSource : public PCMBasicSource {
public:
    PCMSource(unsigned char baseChannel, const Templates::SharedPtr<DataIO::SliceSource>& input,
              unsigned short bitsPerSample, unsigned short validBitsPerSample, unsigned short numberOfChannels,
              unsigned int samplesPerSecond, unsigned short blockAlign);

    DataIO::SliceReader& reader() override { return reader_; }
    const DataIO::SliceReader& reader() const override { return reader_; }
    void loadFormat() override {}

private:
    DataIO::SliceReader reader_;
};

// The data chunk of a PCM WAVE stream.
class WaveSource : public PCMBasicSource {
public:
    WaveSource(unsigned char baseChannel, const Templates::SharedPtr<DataIO::SliceSource>& input);

    DataIO::SliceReader& reader() override { return data_; }
    const DataIO::SliceReader& reader() const override { return data_; }
    // Throws InvalidFormat for a stream that is not a PCM WAVE.
    void loadFormat() override;

private:
    Templates::SharedPtr<PCMWaveReader> reader_;
    DataIO::SliceReader data_;
};

} // namespace S331MMuxHelpers
} // namespace Converters
} // namespace Essence
} // namespace Velmora
