/*
 * Splits SMPTE 331M elements of eight interleaved channels into streams of 1, 2, 4 or 8 channels
 * of packed 24 bit PCM. Input arrives in pieces cut at any byte, so the header, the current group
 * and the position in the element are kept between calls. Whole samples are decoded straight from
 * the input, and a cut sample is assembled group by group. When an element's last sample is in,
 * the owner gets each stream's format, the first time only, and then each stream's bytes. Channel
 * status bits are collected on the way until each stream's loader is complete.
 */
#include "Essence/Converters/S331MDemux.h"

#include "Essence/AES3/ChannelStatus.h"
#include "Exceptions/Exceptions.h"
#include "Templates/Containers.h"
#include "Templates/SharedPtr.h"

#include <cstring>
#include <string>

namespace Velmora {
namespace Essence {
namespace Converters {

namespace {

// Byte 0 carries the flag for the status bits, bytes 1 and 2 the sample count, byte 3 one valid
// flag per channel.
const unsigned ELEMENT_HEADER = 4;
const unsigned WORD_BYTES = 4;
// An input sample is always eight words, 32 bytes, however the channels are shared out among
// streams.
const unsigned CHANNELS = 8;
const unsigned SAMPLE_BYTES = 3;
// Reads need not end on a sample: after a 4 byte header, 65532 bytes hold 2047 whole samples and
// 28 bytes of the next.
const unsigned long long READ_BUFFER = 64 * 1024;
// A word with this bit set is treated as invalid.
const unsigned VALID_BIT = 28;

inline unsigned int le32(const unsigned char* p)
{
    // Each byte is widened to unsigned before its shift; as an int, a top byte of 0x80 or more
    // would be shifted into the sign bit.
    return static_cast<unsigned int>(p[0]) | static_cast<unsigned int>(p[1]) << 8 |
           static_cast<unsigned int>(p[2]) << 16 | static_cast<unsigned int>(p[3]) << 24;
}

// The bytes of one stream's element, read in place by the data callback.
class BufferSource : public DataIO::BoundedDataSource {
public:
    // The bytes are not copied or owned, so the stream buffer must stay unchanged while this
    // source is in use.
    BufferSource(const unsigned char* bytes, unsigned long long size) : bytes_(bytes), size_(size), at_(0) {}
    unsigned long long absoluteOffset() const override { return at_; }
    bool endOfStream() const override { return at_ == size_; }
    unsigned long long read(unsigned char* buffer, unsigned long long howMuch) override
    {
        // Written as a comparison with the bytes left, so a huge howMuch cannot overflow; at the
        // end n is 0.
        const unsigned long long n = howMuch < size_ - at_ ? howMuch : size_ - at_;
        if (n != 0)
            std::memcpy(buffer, bytes_ + at_, n);
        at_ += n;
        return n;
    }
    unsigned long long skip(unsigned long long howMuch) override
    {
        const unsigned long long n = howMuch < size_ - at_ ? howMuch : size_ - at_;
        at_ += n;
        return n;
    }
    unsigned long long remaining() const override { return size_ - at_; }
    void discard() override { at_ = size_; }

private:
    const unsigned char* bytes_;
    unsigned long long size_;
    unsigned long long at_;
};

struct Stream {
    VELMORA_CLASS_ALLOCATION

    Stream() : loader(status), collecting(true) {}
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Grows with the samples that arrive and keeps its size from element to
    // element; only the first bytes of an element are handed out.
    Templates::vector<unsigned char> buffer;
    // Must stay declared before loader, which is constructed from it.
    AES3::ChannelStatus status;
    AES3::ChannelStatusLoader loader;
    // The loader still takes C bits.
    bool collecting;
};

} // namespace

struct S331MDemux::Impl {
    VELMORA_CLASS_ALLOCATION

    explicit Impl(unsigned cps)
        : channelsPerStream(cps), streamCount(CHANNELS / cps), groupBytes(cps * WORD_BYTES), headerFill(0),
          remainingSamples(0), sampleCount(0), groupIndex(0), outputOffset(0), groupFill(0),
          formatReported(false), ignoreValidChannelFlag(false), fvucpValid(false), invalidChannels(0)
    {
        // Held by pointer because a Stream cannot be copied.
        for (unsigned s = 0; s < streamCount; ++s)
            streams.push_back(Templates::SharedPtr<Stream>(new Stream(), true));
        readBuffer.resize(READ_BUFFER);
    }

    void process(const unsigned char* in, unsigned long long size, S331MDemux& owner);
    void startElement();
    void finishElement(S331MDemux& owner);
    // Room in every stream buffer for samples more samples.
    void reserve(unsigned long long samples);
    void decodeGroup(const unsigned char* words, unsigned group, unsigned char* out);
    void decodeSamples(const unsigned char* in, unsigned long long samples);

    // These three are fixed for the object's life: 2 channels per stream give 4 streams and groups
    // of 8 bytes.
    const unsigned channelsPerStream;
    const unsigned streamCount;
    const unsigned groupBytes;
    unsigned char header[ELEMENT_HEADER];
    // Below 4 the next input byte belongs to the header, at 4 to the samples; finishElement sets
    // it back to 0.
    unsigned headerFill;
    unsigned remainingSamples;
    unsigned sampleCount;
    // The group expected next within the current sample, from 0 to streamCount - 1.
    unsigned groupIndex;
    // Bytes of the current element in each stream buffer.
    unsigned long long outputOffset;
    // Sized for the largest group, all eight channels in one stream.
    unsigned char group[CHANNELS * WORD_BYTES];
    unsigned groupFill;
    Templates::vector<Templates::SharedPtr<Stream>> streams;
    // Never cleared, so the format is reported once for the demux, not once per element.
    bool formatReported;
    bool ignoreValidChannelFlag;
    // Of the element being read: header byte 0 bit 7, and bit i set for a
    // channel whose valid flag is clear.
    bool fvucpValid;
    unsigned invalidChannels;
    Templates::vector<unsigned char> readBuffer;
};

void S331MDemux::Impl::startElement()
{
    // Low byte first: 42 06 gives 0x0642, 1602 samples.
    remainingSamples = static_cast<unsigned>(header[1] | header[2] << 8);
    sampleCount = remainingSamples;
    groupIndex = 0;
    groupFill = 0;
    outputOffset = 0;
    fvucpValid = (header[0] & 0x80) != 0;
    // The header sets a bit for a valid channel and this mask is its inverse: 0x03 gives 0xFC,
    // marking channels 2 to 7 invalid. Masking with 0xFF drops the high bits that the inversion
    // sets.
    invalidChannels = ~static_cast<unsigned>(header[3]) & 0xFF;
}

void S331MDemux::Impl::finishElement(S331MDemux& owner)
{
    // The state is reset before the callbacks, so an owner that throws from one leaves the next
    // header to start at byte 0. The length is saved first because it is still needed below.
    headerFill = 0;
    const unsigned long long bytes = outputOffset;
    outputOffset = 0;
    if (!formatReported) {
        formatReported = true;
        for (unsigned s = 0; s < streamCount; ++s) {
            const Stream& stream = *streams[s];
            if (stream.loader.isComplete()) {
                owner.handleChannelFormat(static_cast<unsigned char>(s), stream.status.samplingFrequency(),
                                          stream.status.sourceWordLength());
            } else {
                // A stream whose channel status is not complete by the end of the first element is
                // reported with rate 0/1 and word length 0.
                owner.handleChannelFormat(static_cast<unsigned char>(s), Templates::Rational<int>(0, 1), 0);
            }
        }
    }
    // An element without samples can trigger the format report but gives no data callback.
    if (bytes == 0)
        return;
    for (unsigned s = 0; s < streamCount; ++s) {
        // All streams hold the same number of bytes: 1602 samples of two channels make 1602 * 2 *
        // 3 = 9612 in each.
        BufferSource source(streams[s]->buffer.data(), bytes);
        KLV::Value value(source, bytes);
        owner.handleChannelData(static_cast<unsigned char>(s), value);
    }
}

void S331MDemux::Impl::reserve(unsigned long long samples)
{
    // Counted from outputOffset, so the part of the element already decoded is kept.
    const unsigned long long need = outputOffset + samples * channelsPerStream * SAMPLE_BYTES;
    for (unsigned s = 0; s < streamCount; ++s) {
        Templates::vector<unsigned char>& buffer = streams[s]->buffer;
        if (buffer.size() < need)
            buffer.resize(need > 2 * buffer.size() ? need : 2 * buffer.size());
    }
}

// The C bit of the group's first word goes to the stream's loader last, so
// that a framing fault it throws leaves the group consumed.
void S331MDemux::Impl::decodeGroup(const unsigned char* words, unsigned g, unsigned char* out)
{
    // Turns the group's position into a channel number for the header mask: with two channels per
    // stream, group 1 starts at channel 2.
    const unsigned first = g * channelsPerStream;
    for (unsigned c = 0; c < channelsPerStream; ++c, out += SAMPLE_BYTES) {
        const unsigned int word = le32(words + WORD_BYTES * c);
        // Either mark is enough: the word's own bit or the channel's flag in the element header.
        const bool invalid = ((word >> VALID_BIT) & 1) != 0 || ((invalidChannels >> (first + c)) & 1) != 0;
        if (invalid && !ignoreValidChannelFlag) {
            // The same 0x800000, low byte first, that decodeSamples writes; the two paths must
            // agree or the output would depend on where the input was cut.
            out[0] = 0;
            out[1] = 0;
            out[2] = 0x80;
        } else {
            // The sample lies in bits 4 to 27 and goes out low byte first: 0x01234560 becomes 56
            // 34 12.
            out[0] = static_cast<unsigned char>(word >> 4);
            out[1] = static_cast<unsigned char>(word >> 12);
            out[2] = static_cast<unsigned char>(word >> 20);
        }
    }
    if (fvucpValid) {
        Stream& stream = *streams[g];
        if (stream.collecting) {
            const unsigned int word = le32(words);
            stream.loader.push((word >> 3 & 1) != 0, (word >> 30 & 1) != 0);
            // Once the loader is complete no further bits are pushed to it.
            stream.collecting = !stream.loader.isComplete();
        }
    }
}

// The fast path over whole samples: word by word, the C bits only while a
// loader still takes them.
void S331MDemux::Impl::decodeSamples(const unsigned char* in, unsigned long long samples)
{
    unsigned char* outs[CHANNELS];
    unsigned int forced[CHANNELS];
    for (unsigned ch = 0; ch < CHANNELS; ++ch) {
        // One write pointer per channel, interleaved within its stream: with two channels per
        // stream, channel 5 goes to stream 2, 3 bytes in. The buffers must already have been grown
        // by reserve, and in must stand at the start of a sample.
        outs[ch] = streams[ch / channelsPerStream]->buffer.data() + outputOffset + SAMPLE_BYTES * (ch % channelsPerStream);
        forced[ch] = ignoreValidChannelFlag ? 0 : (invalidChannels >> ch & 1);
    }
    // A zero mask hides the bit in the word, just as the zeroed forced entries hide the header's
    // flags.
    const unsigned int vMask = ignoreValidChannelFlag ? 0 : 1;
    const unsigned step = channelsPerStream * SAMPLE_BYTES;
    bool collect = false;
    // One flag for all streams, so the loop below skips the status bits altogether once no loader
    // wants them.
    for (unsigned s = 0; s < streamCount; ++s)
        collect = collect || (fvucpValid && streams[s]->collecting);
    for (unsigned long long i = 0; i < samples; ++i, in += CHANNELS * WORD_BYTES) {
        for (unsigned ch = 0; ch < CHANNELS; ++ch) {
            const unsigned int word = le32(in + WORD_BYTES * ch);
            const unsigned int invalid = ((word >> VALID_BIT) & vMask) | forced[ch];
            // Bits 28 to 31 of the word survive this shift above the 24 bit sample; the three byte
            // casts drop them.
            const unsigned int sample = invalid ? 0x800000u : word >> 4;
            unsigned char* out = outs[ch];
            out[0] = static_cast<unsigned char>(sample);
            out[1] = static_cast<unsigned char>(sample >> 8);
            out[2] = static_cast<unsigned char>(sample >> 16);
            // Steps over the stream's other channels to the next sample of this one.
            outs[ch] = out + step;
        }
        // Counted per sample, so that a framing fault leaves the position right.
        outputOffset += step;
        --remainingSamples;
        if (collect) {
            collect = false;
            for (unsigned s = 0; s < streamCount; ++s) {
                Stream& stream = *streams[s];
                if (!stream.collecting)
                    continue;
                // The status bit comes from the first word of each stream's group: with two
                // channels per stream, stream 3 starts at byte 24.
                const unsigned int word = le32(in + groupBytes * s);
                stream.loader.push((word >> 3 & 1) != 0, (word >> 30 & 1) != 0);
                stream.collecting = !stream.loader.isComplete();
                // Computed anew for each sample, so collecting stops right after the last loader
                // completes.
                collect = collect || stream.collecting;
            }
        }
    }
}

void S331MDemux::Impl::process(const unsigned char* in, unsigned long long size, S331MDemux& owner)
{
    const unsigned long long sampleBytes = CHANNELS * WORD_BYTES;
    while (size != 0) {
        if (headerFill < ELEMENT_HEADER) {
            // The header itself may be split over calls, so only the missing bytes are taken.
            const unsigned long long n = size < ELEMENT_HEADER - headerFill ? size : ELEMENT_HEADER - headerFill;
            std::memcpy(header + headerFill, in, n);
            headerFill += static_cast<unsigned>(n);
            in += n;
            size -= n;
            if (headerFill < ELEMENT_HEADER)
                return;
            startElement();
            // With no sample bytes to follow, the check at the end of the loop would not be
            // reached for this element.
            if (remainingSamples == 0)
                finishElement(owner);
            continue;
        }
        // Only at the start of a sample; after a cut one, the other branch runs until the sample
        // is complete and this path takes over again.
        if (groupIndex == 0 && groupFill == 0 && size >= sampleBytes) {
            // Whole samples straight from the input.
            unsigned long long samples = size / sampleBytes;
            // Bytes past the element's last sample belong to the next header.
            if (samples > remainingSamples)
                samples = remainingSamples;
            reserve(samples);
            decodeSamples(in, samples);
            in += samples * sampleBytes;
            size -= samples * sampleBytes;
        } else {
            // A sample cut between calls: group by group through the buffer.
            const unsigned long long n = size < groupBytes - groupFill ? size : groupBytes - groupFill;
            std::memcpy(group + groupFill, in, n);
            groupFill += static_cast<unsigned>(n);
            in += n;
            size -= n;
            if (groupFill < groupBytes)
                return;
            groupFill = 0;
            // Done once per sample, at its first group, and makes room in all the streams.
            if (groupIndex == 0)
                reserve(1);
            const unsigned g = groupIndex;
            // The position moves on before decodeGroup runs, since that call may throw after it
            // has written the group.
            groupIndex = groupIndex + 1 == streamCount ? 0 : groupIndex + 1;
            if (groupIndex == 0) {
                outputOffset += channelsPerStream * SAMPLE_BYTES;
                --remainingSamples;
            }
            // After the sample's last group outputOffset already points past the sample, so one
            // sample is taken back off. With two channels per stream, group 3 raises it by 6 and
            // writes 6 bytes before it.
            unsigned char* out = streams[g]->buffer.data() + outputOffset -
                                 (groupIndex == 0 ? channelsPerStream * SAMPLE_BYTES : 0);
            decodeGroup(group, g, out);
        }
        if (remainingSamples == 0)
            finishElement(owner);
    }
}

S331MDemux::S331MDemux(unsigned char channelsPerStream) : impl_(nullptr)
{
    // The accepted values divide the eight channels evenly, and the check comes before Impl
    // divides by this number.
    if (channelsPerStream != 1 && channelsPerStream != 2 && channelsPerStream != 4 && channelsPerStream != 8)
        VELMORA_THROW(InvalidValue, ("An SMPTE 331M stream takes 1, 2, 4 or 8 channels, not " +
                                     std::to_string(channelsPerStream))
                                        .c_str());
    impl_ = new Impl(channelsPerStream);
}

S331MDemux::~S331MDemux()
{
    delete impl_;
}

void S331MDemux::handleData(KLV::Value& value)
{
    unsigned char* buffer = impl_->readBuffer.data();
    while (!value.endOfStream()) {
        const unsigned long long got = value.read(buffer, READ_BUFFER);
        // An empty read ends the loop even if the value does not report its end. A partly read
        // element stays in impl_ and is continued by the next call.
        if (got == 0)
            break;
        impl_->process(buffer, got, *this);
    }
}

bool S331MDemux::ignoreValidChannelFlag() const
{
    return impl_->ignoreValidChannelFlag;
}

void S331MDemux::ignoreValidChannelFlag(bool ignore)
{
    // Applies to samples decoded from now on; those already in the stream buffers keep what was
    // written.
    impl_->ignoreValidChannelFlag = ignore;
}

} // namespace Converters
} // namespace Essence
} // namespace Velmora
