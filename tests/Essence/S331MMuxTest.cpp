// Building 331M sound elements: the element header and the words of each
// channel from PCM, WAVE and 302M input, the cadence of the sample counts,
// the end of the output, and the inputs the multiplexer refuses.
#include "S331MTesting.h"

#include "Essence/AES3/ChannelStatus.h"
#include "Essence/AES3/S302MDataWord.h"
#include "Essence/AES3/S302MHeader.h"
#include "Essence/Converters/PCMToWave.h"
#include "Essence/Wave/WaveWriter.h"
#include "DataIO/Memory/MemoryDataSink.h"
#include "Exceptions/Exceptions.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace EssenceTest;
using Essence::Converters::S331MMux;
using Templates::Rational;
namespace AES3 = Essence::AES3;

namespace {

// One element at 25 frames a second: 48000 / 25 = 1920 samples of 32 bytes each after the 4-byte
// header, 61444 bytes in all.
const size_t ELEMENT_1920 = 4 + 32 * 1920;

// Drops the channel number and F below the sample, and V, U, C and P above it.
unsigned sampleOf(unsigned int word)
{
    return word >> 4 & 0xFFFFFF;
}

// Counts the set bits from 4 to 31, P included. The channel number and F lie outside the parity,
// so setting F must not change P. A silent word 0x90000000 has two bits set, V and P, and passes.
bool parityIsEven(unsigned int word)
{
    return __builtin_popcount(word >> 4) % 2 == 0;
}

// A stereo 16-bit PCM stream whose samples count up.
SourcePtr countingStereo(size_t frames, unsigned base)
{
    // Frame i holds base + 2i on the left and base + 2i + 1 on the right, so a sample tells both
    // its frame and its channel. The longest use, 16016 frames, ends at 32031 and does not wrap in
    // 16 bits.
    return sourceOf(pcm16(frames, 2, [base](size_t i, unsigned c) { return static_cast<unsigned>(base + 2 * i + c); }),
                    1000);
}

} // namespace

// Goes through each word of a whole output and compares it with the PCM fixture, then collects the
// C bits of channel 0 and compares them with a channel status built by hand.
TEST(S331MMux, OneStereoWaveAt25)
{
    const Bytes input = readFile(fixture("pcm16_stereo.pcm"));
    // Two channels of two bytes make 4 bytes a frame.
    const size_t frames = input.size() / 4;
    S331MMux mux(Rational<int>(25, 1));
    mux.addWaveStream(fileSource("pcm16_stereo.wav"));
    std::vector<size_t> sizes;
    const Bytes elements = elementsOf(mux, &sizes);
    EXPECT_TRUE(mux.endOfStream());
    // Reading past the end gives an empty slice, not a null pointer or an exception.
    EXPECT_EQ(0u, mux.read(1)->size());
    // 2400 frames: two elements, the second completed with silence.
    ASSERT_EQ(2u, sizes.size());
    EXPECT_EQ(2 * ELEMENT_1920, elements.size());
    // The offset counts the bytes given out, headers and added silence included.
    EXPECT_EQ(elements.size(), mux.absoluteOffset());

    AES3::ChannelStatus status;
    // The loader fills status bit by bit as pairs of F and C are pushed, so status means something
    // only once the loader is complete.
    AES3::ChannelStatusLoader loader(status);
    for (size_t e = 0; e < 2; ++e) {
        const size_t at = e * ELEMENT_1920;
        SCOPED_TRACE(e);
        // Bit 7 is set, and the low bits are 0 because at 25 each element has the same length and
        // no cadence has to be numbered.
        EXPECT_EQ(0x80, elements[at]);
        EXPECT_EQ(1920, elements[at + 1] | elements[at + 2] << 8);
        // One flag bit per channel: only channels 0 and 1 have a source.
        EXPECT_EQ(0x03, elements[at + 3]);
        for (size_t s = 0; s < 1920; ++s) {
            // Counted across elements, so the checks on F and on the end of the input do not start
            // again with the second element.
            const size_t frame = e * 1920 + s;
            for (unsigned w = 0; w < 8; ++w) {
                const unsigned int word = wordAt(elements, at, s, w);
                ASSERT_EQ(w, word & 7) << "sample " << s;
                ASSERT_TRUE(parityIsEven(word));
                // Two kinds of silence look alike: channels without a source, and channels 0 and 1
                // once the 2400 frames are used up, from sample 480 of the second element.
                if (w >= 2 || frame >= frames) {
                    // Silent: V and P only.
                    ASSERT_EQ(0x90u, word >> 24) << "sample " << s << " word " << w;
                    // With the top four bits masked off only the channel number is left, so the
                    // sample and F are both 0. Silence carries no block starts.
                    ASSERT_EQ(w, word & 0x0FFFFFFF);
                    continue;
                }
                const unsigned pcm = input[4 * frame + 2 * w] | input[4 * frame + 2 * w + 1] << 8;
                // 16 bits are moved to the top of the 24: 0x1234 becomes 0x123400.
                ASSERT_EQ(pcm << 8, sampleOf(word));
                // F every 192 frames, on both channels.
                ASSERT_EQ(frame % 192 == 0, (word >> 3 & 1) != 0) << "frame " << frame;
                // V and U are both clear for a sample that has a source.
                ASSERT_EQ(0u, word >> 28 & 3);
                // One channel is enough, and one block of 192 frames: pushing stops when the
                // loader is complete.
                if (w == 0 && !loader.isComplete())
                    loader.push((word >> 3 & 1) != 0, (word >> 30 & 1) != 0);
            }
        }
    }
    // C follows the channel status made up from the format.
    ASSERT_TRUE(loader.isComplete());
    AES3::ChannelStatus expected;
    expected.professionalUse(true);
    // In AES3 the source word length code is read against the maximum stated here, so the two
    // fields belong together: 16 bits is 4 below a maximum of 20.
    expected.useOfAuxiliarySampleBits(AES3::ChannelStatus::MaximumWordLength20);
    expected.samplingFrequency(Rational<int>(48000));
    expected.sourceWordLength(16);
    // The raw block is 24 bytes, one bit for each of 192 frames. Comparing it whole also catches
    // bits set in fields that were not asked for.
    EXPECT_EQ(Bytes(expected.rawBuffer(), expected.rawBuffer() + 24), Bytes(status.rawBuffer(), status.rawBuffer() + 24));
    EXPECT_TRUE(status.professionalUse());
    EXPECT_EQ(16, status.sourceWordLength());
}

// At 30000/1001 a frame lasts 48000 x 1001 / 30000 = 1601.6 samples, so the counts alternate
// between 1601 and 1602 and come out even after five elements: 1601 + 1602 + 1601 + 1602 + 1602 =
// 8008.
TEST(S331MMux, NtscCadence)
{
    S331MMux mux(Rational<int>(30000, 1001));
    // Two full cycles of 8008 frames, so the source ends exactly with the tenth element.
    mux.addPCMStream(countingStereo(8008 * 2, 0), 16, 16, 2, 48000, 4);
    const unsigned counts[] = {1601, 1602, 1601, 1602, 1602, 1601, 1602, 1601, 1602, 1602};
    // The position in the cycle goes into the low bits of byte 0. It starts at 2, not 1, and wraps
    // from 5 to 1.
    const unsigned sequence[] = {2, 3, 4, 5, 1, 2, 3, 4, 5, 1};
    size_t frame = 0;
    for (size_t e = 0; e < 10; ++e) {
        SCOPED_TRACE(e);
        // Each read gives one whole element; the size asked for, 0 here, does not shorten it.
        Templates::auto_ptr<DataIO::Slice> element = mux.read(0);
        ASSERT_EQ(4 + 32 * counts[e], element->size());
        const Bytes bytes = bytesOf(*element);
        // Bit 7 is set along with the sequence number, so the first element starts with 0x82.
        EXPECT_EQ(0x80 | sequence[e], bytes[0]);
        EXPECT_EQ(counts[e], bytes[1] | bytes[2] << 8u);
        // The samples go on from element to element.
        EXPECT_EQ((2 * frame) << 8, sampleOf(wordAt(bytes, 0, 0, 0)));
        // A frame lost or repeated at an element boundary would shift the first sample of the next
        // element away from 2 x frame.
        frame += counts[e];
    }
    // The end is known straight after the last full element, without an extra element of silence.
    EXPECT_TRUE(mux.endOfStream());
    EXPECT_EQ(0u, mux.skip(100));
}

// The first half fills all eight channels and checks the order of the words. The table then mixes
// silent slots and sources of different widths to show which channels each one takes.
TEST(S331MMux, FourSourcesAndSilentSlots)
{
    // Four stereo sources: every flag set, channels 0 to 7 in every frame.
    S331MMux four(Rational<int>(25, 1));
    // Each source covers 1920 x 2 = 0xF00 values from its own base, and the bases are 0x1000
    // apart. The ranges do not overlap, so a sample names its source.
    for (unsigned k = 0; k < 4; ++k)
        four.addPCMStream(countingStereo(1920, 0x1000 * k), 16, 16, 2, 48000, 4);
    const Bytes all = elementsOf(four);
    ASSERT_EQ(ELEMENT_1920, all.size());
    EXPECT_EQ(0xFF, all[3]);
    // A step of 97 looks at places spread over the element without checking all 1920 samples.
    for (size_t s = 0; s < 1920; s += 97)
        for (unsigned w = 0; w < 8; ++w) {
            const unsigned int word = wordAt(all, 0, s, w);
            EXPECT_EQ(w, word & 7);
            // Word 5 of sample 97 comes from the right channel of source 2: 0x2000 + 194 + 1 =
            // 0x20C3, carried as 0x20C300.
            EXPECT_EQ((0x1000 * (w / 2) + 2 * s + w % 2) << 8, sampleOf(word));
        }

    // Each source takes as many channels as it has, and a silent slot takes two whose flags stay
    // clear. So {2, 0, 2} sets bits 0, 1, 4 and 5, which is 0x33.
    struct Case {
        const char* name;
        std::vector<int> channels; // 0 for a silent slot
        unsigned flags;
    } cases[] = {
        {"silent, stereo", {0, 2}, 0x0C},
        {"stereo, silent, stereo", {2, 0, 2}, 0x33},
        {"four, silent", {4, 0}, 0x0F},
        {"six", {6}, 0x3F},
        {"silent, six", {0, 6}, 0xFC},
        {"eight", {8}, 0xFF},
        {"stereo, six", {2, 6}, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S331MMux mux(Rational<int>(25, 1));
        for (int n : c.channels) {
            if (n == 0)
                mux.addPCMStream(SourcePtr(), 16, 16, 2, 48000, 4);
            else
                mux.addPCMStream(sourceOf(pcm16(1920, n, [](size_t, unsigned ch) { return 0x100 + ch; })), 16, 16,
                                 static_cast<unsigned short>(n), 48000, static_cast<unsigned short>(2 * n));
        }
        const Bytes element = elementsOf(mux);
        ASSERT_EQ(ELEMENT_1920, element.size());
        // The flags tell which channels have a source, not how many channels the element has room
        // for.
        EXPECT_EQ(c.flags, element[3]);
        // Counts channels over the whole element, while k starts again at 0 in each slot.
        unsigned channel = 0;
        for (int n : c.channels)
            for (int k = 0; k < (n == 0 ? 2 : n); ++k, ++channel) {
                // The last sample is taken, so a source must reach the end of the element and not
                // only its start.
                const unsigned int word = wordAt(element, 0, 1919, channel);
                EXPECT_EQ(channel, word & 7);
                // V is set exactly on the words of silent slots.
                EXPECT_EQ(n == 0, (word >> 28 & 1) != 0);
                if (n != 0) {
                    // The sample carries the channel within its own source: in {2, 6} word 4 is
                    // the third channel of the second source, 0x102, carried as 0x010200.
                    EXPECT_EQ((0x100u + k) << 8, sampleOf(word));
                }
            }
    }
}

TEST(S331MMux, SampleConversions)
{
    // bits is the size of the container, valid the number of bits in use counted from its top, and
    // bytes the storage of one sample. The expected value has the top valid bit in bit 23 and
    // zeros below the valid ones: 20 valid bits of 0xABCDEF give 0xABCDE0. Samples of 8 bits are
    // unsigned with silence at 0x80, so 0xFF becomes 0x7F0000 and 0x00 becomes 0x800000.
    struct Case {
        const char* name;
        unsigned bits, valid, bytes;
        Bytes sample; // one sample, little-endian
        unsigned expected;
    } cases[] = {
        {"16 bits", 16, 16, 2, {0x34, 0x12}, 0x123400},
        {"16 bits, negative", 16, 16, 2, {0x00, 0x80}, 0x800000},
        {"24 bits", 24, 24, 3, {0x56, 0x34, 0x12}, 0x123456},
        {"20 valid of 24", 24, 20, 3, {0xEF, 0xCD, 0xAB}, 0xABCDE0},
        {"20 bits in 3 bytes", 20, 20, 3, {0xEF, 0xCD, 0xAB}, 0xABCDE0},
        {"12 valid of 16", 16, 12, 2, {0xFF, 0x7F}, 0x7FF000},
        {"32 bits: top 24", 32, 32, 4, {0x78, 0x56, 0x34, 0x12}, 0x123456},
        {"24 valid of 32", 32, 24, 4, {0x78, 0x56, 0x34, 0x92}, 0x923456},
        {"8 bits, unsigned silence", 8, 8, 1, {0x80}, 0x000000},
        {"8 bits, unsigned top", 8, 8, 1, {0xFF}, 0x7F0000},
        {"8 bits, unsigned bottom", 8, 8, 1, {0x00}, 0x800000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both channels get the same sample, so the conversion must not depend on the position in
        // the frame.
        Bytes frame = c.sample;
        frame.insert(frame.end(), c.sample.begin(), c.sample.end());
        Bytes pcm;
        // Exactly one element's worth of frames, so no added silence gets in.
        for (int i = 0; i < 1920; ++i)
            pcm.insert(pcm.end(), frame.begin(), frame.end());
        S331MMux mux(Rational<int>(25, 1));
        // The block align is two channels of c.bytes each; the multiplexer refuses one that does
        // not match the channels and bits.
        mux.addPCMStream(sourceOf(pcm), static_cast<unsigned short>(c.bits), static_cast<unsigned short>(c.valid), 2,
                         48000, static_cast<unsigned short>(2 * c.bytes));
        const Bytes element = elementsOf(mux);
        ASSERT_EQ(ELEMENT_1920, element.size());
        // Sample 5 lies past the first frame, so a wrong step through the input would show where
        // bytes within a sample differ.
        EXPECT_EQ(c.expected, sampleOf(wordAt(element, 0, 5, 0)));
        EXPECT_EQ(c.expected, sampleOf(wordAt(element, 0, 5, 1)));
        EXPECT_TRUE(parityIsEven(wordAt(element, 0, 5, 1)));
    }
}

// Three ways the output ends: a shorter source among longer ones, input that stops inside a frame,
// and no source at all.
TEST(S331MMux, EndsWithTheFirstSourceToRunOut)
{
    S331MMux mux(Rational<int>(25, 1));
    mux.addPCMStream(countingStereo(5000, 0), 16, 16, 2, 48000, 4);
    // This source has only 100 of the 1920 frames of the first element. That element is completed,
    // and the 3080 frames left in the other source are never carried.
    mux.addPCMStream(countingStereo(100, 0), 16, 16, 2, 48000, 4);
    EXPECT_FALSE(mux.endOfStream());
    // Asked to skip 1 byte, the multiplexer passes over a whole element and returns its full size.
    // Elements are not split.
    EXPECT_EQ(ELEMENT_1920, mux.skip(1));
    EXPECT_TRUE(mux.endOfStream());
    EXPECT_EQ(0u, mux.read(1)->size());
    // The skipped bytes count in the offset, as read ones do.
    EXPECT_EQ(ELEMENT_1920, mux.absoluteOffset());

    // A WAVE whose data ends in half a frame: the whole frames are carried.
    Bytes pcm = pcm16(1000, 2, [](size_t i, unsigned c) { return static_cast<unsigned>(i + c); });
    // Taking away the last right-hand sample leaves 3998 bytes: 999 whole frames and half of one.
    pcm.resize(pcm.size() - 2);
    S331MMux cut(Rational<int>(25, 1));
    cut.addWaveStream(sourceOf(wave(pcmFormat(1, 2, 48000, 4, 16), pcm), 333));
    const Bytes element = elementsOf(cut);
    ASSERT_EQ(ELEMENT_1920, element.size());
    // Frame 998 is the last whole one, and its left sample is 998 + 0.
    EXPECT_EQ(998u << 8, sampleOf(wordAt(element, 0, 998, 0)));
    // The left sample of frame 999 was in the file but is dropped with its frame, and the word is
    // plain silence.
    EXPECT_EQ(0x90u, wordAt(element, 0, 999, 0) >> 24);

    // No source at all: nothing to carry.
    S331MMux none(Rational<int>(25, 1));
    none.addPCMStream(SourcePtr(), 16, 16, 2, 48000, 4);
    // True before any read, so a caller that tests for the end first gets no element of pure
    // silence.
    EXPECT_TRUE(none.endOfStream());
    EXPECT_EQ(0u, none.read(1)->size());
}

// The packets are multiplexed and then taken apart again, and the result is compared with the
// samples ffmpeg decoded from the same fixture. Going through the demultiplexer avoids picking
// words apart by hand.
TEST(S331MMux, Smpte302MInputGivesFfmpegsSamples)
{
    struct Case {
        const char* name;
        unsigned bits;
    } cases[] = {{"s302m_16_2ch", 16}, {"s302m_24_2ch", 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S331MMux mux(Rational<int>(25, 1));
        mux.addAES3Stream(sourceOf(readFile(fixture(std::string(c.name) + ".302m")), 777));
        const Bytes elements = elementsOf(mux);
        ASSERT_FALSE(elements.empty());
        // The channel count comes from the 302M header, here two channels.
        EXPECT_EQ(0x03, elements[3]);
        // ffmpeg decodes to s16le, or to s32le with the sample in the top 24 bits.
        const Bytes decoded = readFile(fixture(std::string(c.name) + ".pcm"));
        // Both forms end up as three bytes a sample. From s16le a low byte of 0 is added; from
        // s32le the lowest byte is dropped.
        const Bytes expected = c.bits == 16 ? leftJustified(decoded, 2, 16) : leftJustified(decoded, 4, 32);
        Collector demux(2);
        feed(demux, elements);
        // The input need not fill the last element, so the output may be longer and only its front
        // is compared.
        ASSERT_GE(demux.data[0].size(), expected.size());
        EXPECT_TRUE(Bytes(demux.data[0].begin(), demux.data[0].begin() + expected.size()) == expected);
        // The last element is completed with words marked not valid.
        for (size_t at = expected.size(); at < demux.data[0].size(); at += 3)
            ASSERT_EQ((Bytes{0, 0, 0x80}), Bytes(demux.data[0].begin() + at, demux.data[0].begin() + at + 3));
    }
}

// Each case builds a multiplexer from a list of streams and expects one kind of exception with its
// exact text. A reworded message in the library has to be changed here as well.
TEST(S331MMux, Refusals)
{
    using Make = std::function<void(S331MMux&)>;
    // A source that is fine by itself; it is refused only when five of them ask for ten channels.
    auto stereo = [](S331MMux& m) { m.addPCMStream(countingStereo(10, 0), 16, 16, 2, 48000, 4); };
    auto pcm = [](unsigned short bits, unsigned short valid, unsigned short channels, unsigned rate,
                  unsigned short align) {
        // The arguments are captured by value, because the function runs later, when the loop
        // reaches its case. The data is 64 zero bytes, as only the format matters.
        return Make([=](S331MMux& m) { m.addPCMStream(sourceOf(Bytes(64, 0)), bits, valid, channels, rate, align); });
    };
    // A pair of 16-bit samples takes 5 bytes in 302M, 20 bits for each channel, so a payload of 7
    // bytes leaves 2 over.
    Essence::AES3::S302M::Header badSize;
    badSize.numberOfChannels(2);
    badSize.bitsPerSample(16);
    badSize.audioPacketSize(7);
    Bytes badPacket(badSize.rawBuffer(), badSize.rawBuffer() + 4);
    // The payload has the 7 bytes the header states, so the refusal is about the size of the
    // groups and not about data that is cut short.
    badPacket.resize(4 + 7, 0);

    struct Case {
        const char* name;
        std::vector<Make> streams;
        const char* kind;
        const char* message;
    } cases[] = {
        {"mixed bit depths",
         {[](S331MMux& m) { m.addWaveStream(fileSource("pcm16_stereo.wav")); },
          [](S331MMux& m) { m.addWaveStream(fileSource("pcm24_ext_fact.wav")); }},
         "InvalidFormat",
         "bitsPerSample_ == bitsPerSample: Trying to multiplex AES sources with different number of bits per sample"},
        {"302M size not whole groups",
         {[badPacket](S331MMux& m) { m.addAES3Stream(sourceOf(badPacket)); }},
         "InvalidFormat",
         "payloadLength % bytesPerSample_ == 0: A AES packet contains a number of bytes that is not a multiple of "
         "the sample size."},
        {"302M at 20 bits",
         {[](S331MMux& m) { m.addAES3Stream(fileSource("s302m_20_2ch.302m")); }},
         "NotImplemented",
         "AES3 source still does not support 20 bit per sample. Please ask the Velmora project for support of this "
         "depth."},
        {"302M of eight channels",
         {[](S331MMux& m) { m.addAES3Stream(fileSource("s302m_16_8ch.302m")); }},
         "InvalidFormat", "AES3 has invalid bytes per Sample"},
        {"302M without a header", {[](S331MMux& m) { m.addAES3Stream(sourceOf(Bytes(3, 0))); }}, "InvalidFormat",
         "The SMPTE 302M stream holds no packet header"},
        {"WAVE of floats",
         {[](S331MMux& m) { m.addWaveStream(fileSource("float32.wav")); }},
         "InvalidFormat", "Wave file does not contain PCM essence"},
        {"not a WAVE",
         {[](S331MMux& m) { m.addWaveStream(fileSource("s302m_16_2ch.302m")); }},
         "InvalidFormat", "reader_ -> preload (): Source is not a Wave containing PCM data"},
        {"rate the channel status does not list", {pcm(16, 16, 2, 12000, 4)}, "InvalidValue",
         "The AES3 channel status cannot state the sampling frequency 12000/1"},
        {"mono WAVE",
         {[](S331MMux& m) { m.addWaveStream(fileSource("pcm16_odd_chunk.wav")); }},
         "InvalidFormat", "An SMPTE 331M channel source takes 2, 4, 6 or 8 channels, not 1"},
        {"mono", {pcm(16, 16, 1, 48000, 2)}, "InvalidFormat",
         "An SMPTE 331M channel source takes 2, 4, 6 or 8 channels, not 1"},
        {"three channels", {pcm(16, 16, 3, 48000, 6)}, "InvalidFormat",
         "An SMPTE 331M channel source takes 2, 4, 6 or 8 channels, not 3"},
        {"no channels", {pcm(16, 16, 0, 48000, 0)}, "InvalidFormat",
         "An SMPTE 331M channel source takes 2, 4, 6 or 8 channels, not 0"},
        {"six and four", {pcm(16, 16, 6, 48000, 12), pcm(16, 16, 4, 48000, 8)}, "InvalidFormat",
         "SMPTE 331M sources carry at most 8 channels in all, not 10"},
        {"silent slot and eight", {[](S331MMux& m) { m.addAES3Stream(SourcePtr()); }, pcm(16, 16, 8, 48000, 16)},
         "InvalidFormat", "SMPTE 331M sources carry at most 8 channels in all, not 10"},
        {"five stereo sources", {stereo, stereo, stereo, stereo, stereo}, "InvalidFormat",
         "SMPTE 331M sources carry at most 8 channels in all: stream 5 finds none left"},
        {"block align not channels x bytes", {pcm(16, 16, 2, 48000, 6)}, "InvalidFormat",
         "A PCM block align of 6 bytes is not 2 channels of 2 bytes"},
        {"block align 0", {pcm(16, 16, 2, 48000, 0)}, "InvalidFormat",
         "A PCM block align of 0 bytes is not 2 channels of 2 bytes"},
        {"33 bits per sample", {pcm(33, 33, 2, 48000, 10)}, "InvalidFormat",
         "PCM samples of 33 bits are not supported: 1 to 32 bits are"},
        {"no bits", {pcm(0, 0, 2, 48000, 0)}, "InvalidFormat",
         "PCM samples of 0 bits are not supported: 1 to 32 bits are"},
        {"valid bits beyond the container", {pcm(24, 25, 2, 48000, 6)}, "InvalidFormat",
         "PCM samples of 25 valid bits do not fit their 24-bit container"},
        {"no valid bits", {pcm(24, 0, 2, 48000, 6)}, "InvalidFormat",
         "PCM samples of 0 valid bits do not fit their 24-bit container"},
    };
    // A new multiplexer for each case, since a refused one stays ended.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S331MMux mux(Rational<int>(25, 1));
        // Outside the try block on purpose of the contract: adding a stream must not throw, even
        // with a bad format. The sources are examined at the first read.
        for (const Make& add : c.streams)
            add(mux);
        // Stays "none" when nothing is thrown, which makes the comparison of kinds fail. An
        // exception of a type not caught below ends the test.
        std::string kind = "none", message;
        try {
            mux.read(1);
        } catch (const Exceptions::InvalidFormat& e) {
            kind = "InvalidFormat";
            message = VelmoraTest::N(e.message());
        } catch (const Exceptions::InvalidValue& e) {
            kind = "InvalidValue";
            message = VelmoraTest::N(e.message());
        } catch (const Exceptions::NotImplemented& e) {
            kind = "NotImplemented";
            message = VelmoraTest::N(e.message());
        }
        EXPECT_EQ(c.kind, kind);
        EXPECT_EQ(c.message, message);
    }

    // A refused set of sources gives nothing afterwards.
    S331MMux refused(Rational<int>(25, 1));
    refused.addPCMStream(sourceOf(Bytes(64, 0)), 16, 16, 1, 48000, 2);
    // Asking for the end is enough to have the sources examined, so this call can throw as a read
    // does.
    EXPECT_THROW(refused.endOfStream(), Exceptions::InvalidFormat);
    // The refusal is reported once. After it the multiplexer counts as ended and gives empty
    // reads.
    EXPECT_TRUE(refused.endOfStream());
    EXPECT_EQ(0u, refused.read(1)->size());

    // A frame rate of 0 is refused by the constructor, unlike bad sources, which wait for the
    // first use.
    EXPECT_THROW(S331MMux(Rational<int>(0, 1)), Exceptions::InvalidValue);
}

// Packs 302M groups by hand and expects F, V, U and C of both channels to arrive unchanged in the
// 331M words. Unlike with PCM input, these bits come from the source and are not made up.
TEST(S331MMux, Smpte302MBitsGoIntoTheWords)
{
    using Essence::AES3::S302M::DataWord;
    // The flags ending in A belong to sample a and those ending in B to sample b, while f is
    // shared by the pair. Each flag is set in just one of the three frames, so two flags that were
    // swapped would show.
    struct Frame {
        unsigned a, b;
        bool f, cA, uA, vA, cB, uB, vB;
    } frames[] = {
        {0x1234, 0xFEDC, true, true, false, false, false, false, true},
        {0x0001, 0x8000, false, false, true, false, true, false, false},
        {0x7FFF, 0x0000, false, false, false, true, false, true, false},
    };
    for (unsigned bits : {16u, 24u}) {
        SCOPED_TRACE(bits);
        // A group is one pair of samples with its flag bits.
        const unsigned group = bits == 16 ? DataWord<16>::GROUP_BYTES : DataWord<24>::GROUP_BYTES;
        Essence::AES3::S302M::Header header;
        header.numberOfChannels(2);
        header.bitsPerSample(static_cast<unsigned char>(bits));
        // The size covers the three groups that follow and leaves out the 4 bytes of the header.
        header.audioPacketSize(static_cast<unsigned short>(3 * group));
        Bytes packet(header.rawBuffer(), header.rawBuffer() + 4);
        for (const Frame& f : frames) {
            unsigned char word[8];
            // The 16-bit values are moved up for 24-bit packets, so both depths lead to the same
            // words: 0x1234 is carried as 0x123400 either way.
            const unsigned shift = bits == 16 ? 0 : 8;
            if (bits == 16)
                DataWord<16>::store(DataWord<16>::pack(f.a, f.b, f.f, f.cA, f.uA, f.vA, f.cB, f.uB, f.vB), word);
            else
                DataWord<24>::store(DataWord<24>::pack(f.a << shift, f.b << shift, f.f, f.cA, f.uA, f.vA, f.cB, f.uB,
                                                       f.vB),
                                    word);
            // The buffer has room for either group size, and only the bytes in use are copied.
            packet.insert(packet.end(), word, word + group);
        }
        S331MMux mux(Rational<int>(25, 1));
        // A silent slot in front takes channels 0 and 1, so the packet's pair must be renumbered
        // to 2 and 3, and the flags become 0x0C.
        mux.addAES3Stream(SourcePtr());
        mux.addAES3Stream(sourceOf(packet, 3));
        const Bytes element = elementsOf(mux);
        ASSERT_EQ(ELEMENT_1920, element.size());
        EXPECT_EQ(0x0C, element[3]);
        for (unsigned s = 0; s < 3; ++s) {
            const Frame& f = frames[s];
            const unsigned int a = wordAt(element, 0, s, 2);
            const unsigned int b = wordAt(element, 0, s, 3);
            // P is masked off here and checked separately below. Frame 0 gives 0x4123400A for its
            // first sample: C in bit 30, 0x123400 from bit 4, F, and channel 2.
            EXPECT_EQ(2u | f.f << 3 | (f.a << 8) << 4 | f.vA << 28 | f.uA << 29 | static_cast<unsigned>(f.cA) << 30,
                      a & 0x7FFFFFFF);
            // The second sample has its own V, U and C but the same F. Frame 0 gives 0x1FEDC00B:
            // V, 0xFEDC00, F and channel 3.
            EXPECT_EQ(3u | f.f << 3 | (f.b << 8) << 4 | f.vB << 28 | f.uB << 29 | static_cast<unsigned>(f.cB) << 30,
                      b & 0x7FFFFFFF);
            EXPECT_TRUE(parityIsEven(a));
            EXPECT_TRUE(parityIsEven(b));
        }
        // The stream ran out within the first element: silence after it.
        EXPECT_EQ(0x90000003u, wordAt(element, 0, 3, 3));
        EXPECT_TRUE(mux.endOfStream());
    }
}
