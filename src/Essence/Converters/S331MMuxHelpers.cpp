/*
 * Turns audio from SMPTE 302M packets, WAVE files or raw PCM into the 32-bit words of SMPTE 331M,
 * one frame per call. format must run first, as it reads or checks the parameters and sets the
 * frame size that later steps divide by. prepare then pulls input through fill into a queue of
 * slices holding whole frames, and writeSamples takes one frame from it through writeFrame, or
 * writes silence when the queue is empty. A source has ended when its queue is empty and its input
 * gives no more.
 */
#include "Essence/Converters/S331MMuxHelpers.h"

#include "Essence/AES3/S302MDataWord.h"
#include "Essence/AES3/S302MHeader.h"
#include "Exceptions/Exceptions.h"

#include <string>

namespace Velmora {
namespace Essence {
namespace Converters {
namespace S331MMuxHelpers {

namespace {

const unsigned WORD_BYTES = 4;

// True for an odd number of ones; stored in bit 31, this makes the count over bits 4 to 31 even.
inline bool parity(unsigned int bits)
{
    return (__builtin_popcount(bits) & 1) != 0;
}

} // namespace

void BasicSource::requireChannelCount(unsigned channels)
{
    if (channels != 2 && channels != 4 && channels != 6 && channels != 8)
        VELMORA_THROW(InvalidFormat, ("An SMPTE 331M channel source takes 2, 4, 6 or 8 channels, not " +
                                      std::to_string(channels))
                                         .c_str());
}

// The parity covers bits 4 to 30 only: it is taken before the channel
// number and F go in.
void BasicSource::writeWord(unsigned char* out, unsigned channel, bool f, unsigned int sample24, bool v, bool u,
                            bool c)
{
    // Sample 1 on channel 2 with all flags clear gives 0x10. One bit is set, so parity adds
    // 0x80000000, and with the channel number the word is 0x80000012, stored low byte first as 12
    // 00 00 80.
    unsigned int word = (sample24 & 0xFFFFFF) << 4 | static_cast<unsigned int>(v) << 28 |
                        static_cast<unsigned int>(u) << 29 | static_cast<unsigned int>(c) << 30;
    word |= static_cast<unsigned int>(parity(word)) << 31;
    word |= (channel & 7) | static_cast<unsigned int>(f) << 3;
    out[0] = static_cast<unsigned char>(word);
    out[1] = static_cast<unsigned char>(word >> 8);
    out[2] = static_cast<unsigned char>(word >> 16);
    out[3] = static_cast<unsigned char>(word >> 24);
}

void NullAES3Source::format(unsigned char& channels, unsigned char& bitsPerSample)
{
    channels = 0;
    bitsPerSample = 0;
}

unsigned char* NullAES3Source::writeSamples(unsigned char* out)
{
    writeSilentWord(out, baseChannel_);
    writeSilentWord(out + WORD_BYTES, baseChannel_ + 1u);
    return out + 2 * WORD_BYTES;
}

EssenceSource::EssenceSource(unsigned char baseChannel)
    : BasicSource(baseChannel), bufferedFrames_(0), position_(0), finished_(false)
{
}

// Frames left from the last element count towards this one, since a fill may bring more than was
// asked for. When fill gives up, the shortage is left to writeSamples, which pads with silence.
void EssenceSource::prepare(unsigned short samples)
{
    while (bufferedFrames_ < samples)
        if (!fill(static_cast<unsigned short>(samples - bufferedFrames_)))
            return;
}

// Buffered frames keep the source alive after the input has run out: with 1000 frames left of 1920
// wanted, the padded element still comes out and the end shows after it.
bool EssenceSource::endOfStream()
{
    return bufferedFrames_ == 0 && (finished_ || reader().endOfStream());
}

unsigned char* EssenceSource::writeSamples(unsigned char* out)
{
    if (bufferedFrames_ != 0)
        return writeFrame(out);
    // pairCount_ comes from format, so the silence covers as many channels as the source announced
    // and the next slot keeps its place.
    for (unsigned k = 0; k < 2u * pairCount_; ++k, out += WORD_BYTES)
        writeSilentWord(out, baseChannel_ + k);
    return out;
}

// Callers pass slices of whole frames only; a remainder would be lost in the division and
// position_ would step past the end of the slice.
void EssenceSource::buffer(Templates::auto_ptr<DataIO::Slice> slice, unsigned frameBytes)
{
    bufferedFrames_ += slice->size() / frameBytes;
    buffered_.push_back(slice);
}

const unsigned char* EssenceSource::frame()
{
    // Needs bufferedFrames_ above zero, or the queue may be empty. A used-up slice is dropped here
    // and not in consume, and the loop passes over empty slices too. No frame spans two slices, so
    // the pointer is good for one whole frame.
    while ((*buffered_.begin())->size() == position_) {
        buffered_.erase(buffered_.begin());
        position_ = 0;
    }
    return (*buffered_.begin())->begin() + position_;
}

void EssenceSource::consume(unsigned frameBytes)
{
    position_ += frameBytes;
    --bufferedFrames_;
}

AES3Source::AES3Source(unsigned char baseChannel, const Templates::SharedPtr<DataIO::SliceSource>& input)
    : EssenceSource(baseChannel), reader_(input), groupBytes_(0)
{
}

// The header is put back: the stream is not consumed.
void AES3Source::format(unsigned char& channels, unsigned char& bitsPerSample)
{
    Templates::auto_ptr<DataIO::Slice> bytes;
    try {
        bytes = reader_.readAligned(AES3::S302M::Header::size());
    } catch (const Exceptions::NotEnoughData&) {
        VELMORA_THROW(InvalidFormat, "The SMPTE 302M stream holds no packet header");
    }
    const AES3::S302M::Header header(bytes->begin());
    reader_.unget(bytes);
    channels = header.numberOfChannels();
    bitsPerSample = header.bitsPerSample();
    // Each sample carries four extra bits: two 16-bit channels take (16 + 4) * 2 / 8 = 5 bytes,
    // two 24-bit ones 7. fill divides by this size and writeFrame picks the word layout by it.
    pairCount_ = static_cast<unsigned char>(channels / 2);
    groupBytes_ = static_cast<unsigned short>((bitsPerSample + 4u) * channels / 8);
}

// A packet cut short by the end of the input ends the source.
bool AES3Source::fill(unsigned short)
{
    // The sample count asked for is ignored, as a packet is taken whole; frames beyond it wait for
    // the next element.
    if (finished() || reader_.endOfStream())
        return false;
    Templates::auto_ptr<DataIO::Slice> bytes;
    try {
        bytes = reader_.readAligned(AES3::S302M::Header::size());
    } catch (const Exceptions::NotEnoughData&) {
        finish();
        return false;
    }
    const unsigned payloadLength = AES3::S302M::Header(bytes->begin()).audioPacketSize();
    const unsigned bytesPerSample_ = groupBytes_;
    VELMORA_ASSERT(InvalidFormat, payloadLength % bytesPerSample_ == 0,
                   "A AES packet contains a number of bytes that is not a multiple of the sample size.");
    unsigned long long remaining = payloadLength;
    while (remaining != 0) {
        Templates::auto_ptr<DataIO::Slice> data;
        if (!reader_.endOfStream())
            data = reader_.nextSliceAligned(remaining, groupBytes_);
        // Pieces buffered before a break stay in the queue and are still written. The check
        // against remaining keeps the subtraction below from wrapping around.
        if (!data.get() || data->size() == 0 || data->size() % groupBytes_ != 0 || data->size() > remaining) {
            finish();
            return false;
        }
        remaining -= data->size();
        buffer(data, groupBytes_);
    }
    // A packet with no payload also gets here, having buffered nothing; prepare then calls fill
    // again.
    return true;
}

unsigned char* AES3Source::writeFrame(unsigned char* out)
{
    using AES3::S302M::DataWord;
    if (groupBytes_ == DataWord<20>::GROUP_BYTES)
        VELMORA_THROW(NotImplemented, "AES3 source still does not support 20 bit per sample. "
                                      "Please ask the Velmora project for support of this depth.");
    if (groupBytes_ != DataWord<16>::GROUP_BYTES && groupBytes_ != DataWord<24>::GROUP_BYTES)
        VELMORA_THROW(InvalidFormat, "AES3 has invalid bytes per Sample");
    const unsigned char* in = frame();
    if (groupBytes_ == DataWord<16>::GROUP_BYTES) {
        typedef DataWord<16> W;
        const unsigned long long word = W::load(in);
        const bool f = W::bit(word, W::F);
        // 16-bit samples move up by 8 to sit left-justified in the 24-bit field: 0x1234 becomes
        // 0x123400.
        writeWord(out, baseChannel_, f, W::sampleA(word) << 8, W::bit(word, W::V_A), W::bit(word, W::U_A),
                  W::bit(word, W::C_A));
        writeWord(out + WORD_BYTES, baseChannel_ + 1u, f, W::sampleB(word) << 8, W::bit(word, W::V_B),
                  W::bit(word, W::U_B), W::bit(word, W::C_B));
    } else {
        typedef DataWord<24> W;
        const unsigned long long word = W::load(in);
        const bool f = W::bit(word, W::F);
        writeWord(out, baseChannel_, f, W::sampleA(word), W::bit(word, W::V_A), W::bit(word, W::U_A),
                  W::bit(word, W::C_A));
        writeWord(out + WORD_BYTES, baseChannel_ + 1u, f, W::sampleB(word), W::bit(word, W::V_B),
                  W::bit(word, W::U_B), W::bit(word, W::C_B));
    }
    consume(groupBytes_);
    return out + 2 * WORD_BYTES;
}

PCMBasicSource::PCMBasicSource(unsigned char baseChannel)
    : EssenceSource(baseChannel), dumper_(status_), bitsPerSample_(0), validBitsPerSample_(0),
      numberOfChannels_(0), samplesPerSecond_(0), blockAlign_(0), sampleBytes_(0), offset_(0), validMask_(0)
{
}

void PCMBasicSource::format(unsigned char& channels, unsigned char& bitsPerSample)
{
    loadFormat();
    requireChannelCount(numberOfChannels_);
    if (bitsPerSample_ == 0 || bitsPerSample_ > 32)
        VELMORA_THROW(InvalidFormat, ("PCM samples of " + std::to_string(bitsPerSample_) +
                                      " bits are not supported: 1 to 32 bits are")
                                         .c_str());
    // Rounded up to whole bytes: 20 bits take 3 bytes, so a stereo frame must have a block align
    // of 6.
    const unsigned bytes = (bitsPerSample_ + 7u) / 8;
    if (blockAlign_ != numberOfChannels_ * bytes)
        VELMORA_THROW(InvalidFormat, ("A PCM block align of " + std::to_string(blockAlign_) + " bytes is not " +
                                      std::to_string(numberOfChannels_) + " channels of " + std::to_string(bytes) +
                                      " bytes")
                                         .c_str());
    if (validBitsPerSample_ == 0 || validBitsPerSample_ > 8 * bytes)
        VELMORA_THROW(InvalidFormat, ("PCM samples of " + std::to_string(validBitsPerSample_) +
                                      " valid bits do not fit their " + std::to_string(8 * bytes) +
                                      "-bit container")
                                         .c_str());
    sampleBytes_ = bytes;
    // 8-bit WAVE samples are unsigned; the valid bits are the top ones.
    offset_ = bytes == 1 ? 0x80 : 0;
    // For 20 valid bits in 3 bytes the shift is 4 and the mask 0xFFFFFFF0. The checks above keep
    // the shift between 0 and 31.
    validMask_ = static_cast<unsigned int>(~0ULL << (8 * bytes - validBitsPerSample_));

    channels = static_cast<unsigned char>(numberOfChannels_);
    // The caller gets the valid bits, while the channel status below is set from bitsPerSample_.
    bitsPerSample = static_cast<unsigned char>(validBitsPerSample_);
    pairCount_ = static_cast<unsigned char>(numberOfChannels_ / 2);
    status_.useOfAuxiliarySampleBits(bitsPerSample_ > 20 ? AES3::ChannelStatus::MaximumWordLength24
                                                         : AES3::ChannelStatus::MaximumWordLength20);
    status_.lockIndication(false);
    status_.professionalUse(true);
    status_.samplingFrequency(Templates::Rational<int>(static_cast<int>(samplesPerSecond_), 1));
    status_.sourceWordLength(static_cast<unsigned char>(bitsPerSample_));
}

// A piece that is not whole frames can only be the cut end of the input.
bool PCMBasicSource::fill(unsigned short samples)
{
    if (finished() || reader().endOfStream())
        return false;
    // The product is taken in 64 bits, since two large 16-bit factors can overflow an int.
    Templates::auto_ptr<DataIO::Slice> data =
        reader().nextSliceAligned(static_cast<unsigned long long>(blockAlign_) * samples, blockAlign_);
    if (!data.get()) {
        finish();
        return false;
    }
    // An empty piece ends this round without finishing the source, so the next element tries
    // again; a cut one finishes it for good.
    if (data->size() == 0)
        return false;
    if (data->size() % blockAlign_ != 0) {
        finish();
        return false;
    }
    buffer(data, blockAlign_);
    return true;
}

// The samples are taken left-justified to 24 bits: 4-byte ones by their top
// 24 bits, and the bits below the valid ones cleared.
unsigned char* PCMBasicSource::writeFrame(unsigned char* out)
{
    bool framing = false;
    bool bit = false;
    // Popped once per frame, so all channels of the frame carry the same F and C bits.
    dumper_.pop(framing, bit);
    const unsigned char* in = frame();
    const unsigned channels = 2u * pairCount_;
    for (unsigned k = 0; k < channels; ++k, in += sampleBytes_, out += WORD_BYTES) {
        unsigned int sample = 0;
        for (unsigned b = 0; b < sampleBytes_; ++b)
            sample |= static_cast<unsigned int>(in[b]) << (8 * b);
        // 8-bit silence, 0x80, becomes 0, and 0xFF becomes 0x7F, which the next line turns into
        // 0x7F0000. A 4-byte 0x12345678 with 32 valid bits loses its low byte and gives 0x123456.
        sample = ((sample ^ offset_) & validMask_);
        sample = sampleBytes_ == 4 ? sample >> 8 : sample << (8 * (3 - sampleBytes_));
        writeWord(out, baseChannel_ + k, framing, sample, false, false, bit);
    }
    consume(blockAlign_);
    return out;
}

PCMSource::PCMSource(unsigned char baseChannel, const Templates::SharedPtr<DataIO::SliceSource>& input,
                     unsigned short bitsPerSample, unsigned short validBitsPerSample, unsigned short numberOfChannels,
                     unsigned int samplesPerSecond, unsigned short blockAlign)
    : PCMBasicSource(baseChannel), reader_(input)
{
    // Nothing is checked here; format does that before any frame is cut by these values.
    bitsPerSample_ = bitsPerSample;
    validBitsPerSample_ = validBitsPerSample;
    numberOfChannels_ = numberOfChannels;
    samplesPerSecond_ = samplesPerSecond;
    blockAlign_ = blockAlign;
}

WaveSource::WaveSource(unsigned char baseChannel, const Templates::SharedPtr<DataIO::SliceSource>& input)
    : PCMBasicSource(baseChannel), reader_(new PCMWaveReader(input), true), data_(reader_)
{
}

void WaveSource::loadFormat()
{
    // The reader has to get through preload before its format is asked for. A failure surfaces
    // through format and makes the multiplexer refuse its sources.
    VELMORA_ASSERT(InvalidFormat, reader_ -> preload (), "Source is not a Wave containing PCM data");
    bitsPerSample_ = reader_->bitsPerSample();
    validBitsPerSample_ = reader_->validBitsPerSample();
    numberOfChannels_ = reader_->numberOfChannels();
    samplesPerSecond_ = reader_->samplesPerSecond();
    blockAlign_ = reader_->numberBlockAlign();
}

} // namespace S331MMuxHelpers
} // namespace Converters
} // namespace Essence
} // namespace Velmora
