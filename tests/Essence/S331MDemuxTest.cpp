// Splitting 331M sound elements into streams: the same output whatever the
// pieces, valid flags, the format callbacks, D-10 audio written by ffmpeg,
// and WAVE fixtures through mux, demux and WAVE writing.
#include "S331MTesting.h"

#include "DataIO/File/FileDataSink.h"
#include "DataIO/File/FileDataSource.h"
#include "Essence/Wave/WaveWriter.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Reader.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace EssenceTest;
using Essence::Converters::S331MMux;
using Templates::Rational;

namespace {

// Packs one 32-bit word, low bit first: channel number in bits 0 to 2, F in bit 3, the sample in
// bits 4 to 27, V in bit 28 and C in bit 30. U (bit 29) and parity (bit 31) stay 0, so these words
// suit tests of the demultiplexer that do not depend on parity.
void putWord(Bytes& out, unsigned channel, unsigned sample24, bool f, bool v, bool c)
{
    put32(out, channel | f << 3 | (sample24 & 0xFFFFFF) << 4 | v << 28 | static_cast<unsigned>(c) << 30);
}

// An element of samples samples whose words carry 0x10000 x (channel + 1) + sample.
Bytes element(unsigned samples, unsigned char byte0, unsigned char flags, bool v = false)
{
    // The count is stored low byte first: 1602 samples is 0x0642, stored as 42 06. Two bytes hold
    // it, so a count above 65535 would be cut.
    Bytes out = {byte0, static_cast<unsigned char>(samples), static_cast<unsigned char>(samples >> 8), flags};
    // Each sample takes 32 bytes, one word for each of the eight channels whatever the flags say.
    // Channel 7 starts at 0x080000, so none of the small counts used here can produce 0x800000,
    // the value the tests expect for words marked not valid.
    for (unsigned s = 0; s < samples; ++s)
        for (unsigned ch = 0; ch < 8; ++ch)
            putWord(out, ch, 0x10000 * (ch + 1) + s, false, v, false);
    return out;
}

// Gives the three bytes, low byte first, that one sample takes in the demultiplexer's output:
// 0x800000 becomes 00 00 80.
Bytes sample3(unsigned value)
{
    return Bytes{static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                 static_cast<unsigned char>(value >> 16)};
}

// Fills channels 0 and 1 from a stereo source, leaves 2 and 3 silent and fills 4 to 7 from a
// four-channel source. The two sources use different steps, 7 and 3, so swapped channels would
// show. Both have the same number of frames, so neither ends the output before the other.
Bytes muxedStereo(const Rational<int>& rate, size_t frames)
{
    S331MMux mux(rate);
    mux.addPCMStream(sourceOf(pcm16(frames, 2, [](size_t i, unsigned c) { return static_cast<unsigned>(i * 7 + c); })),
                     16, 16, 2, 48000, 4);
    // A null source still takes up its two channels, which pushes the next source to channel 4.
    mux.addPCMStream(SourcePtr(), 16, 16, 2, 48000, 4);
    mux.addPCMStream(sourceOf(pcm16(frames, 4, [](size_t i, unsigned c) { return static_cast<unsigned>(i * 3 + c); })),
                     16, 16, 4, 48000, 8);
    return elementsOf(mux);
}

} // namespace

// The element fed in one call is the reference, and the same bytes cut into pieces must give equal
// data and equal callback sizes. So the demultiplexer has to keep its state across calls and may
// not report partial elements.
TEST(S331MDemux, PiecesGiveTheSameOutputAsOneCall)
{
    // At 30000/1001 the elements do not all have the same length, so the cuts fall at changing
    // places in them. 5000 frames need four elements: 1601 + 1602 + 1601 + 1602 = 6406 samples.
    const Bytes elements = muxedStereo(Rational<int>(30000, 1001), 5000);
    for (unsigned char cps : {1, 2, 4, 8}) {
        SCOPED_TRACE(static_cast<int>(cps));
        Collector whole(cps);
        feed(whole, elements);
        // One format report for each stream, so 8 / 2 = 4 streams of two channels give four.
        ASSERT_EQ(8u / cps, whole.formats.size());
        // 1 and 3 split the four-byte header, 7 splits words, and 31 and 33 lie just beside the 32
        // bytes of a sample, so the cut moves by one byte each time. 4099 takes in many samples
        // and still ends off a word boundary.
        for (size_t piece : {1, 3, 7, 31, 33, 4099}) {
            SCOPED_TRACE(piece);
            Collector cut(cps);
            feed(cut, elements, piece);
            EXPECT_TRUE(whole.data == cut.data);
            EXPECT_TRUE(whole.sizes == cut.sizes);
            ASSERT_EQ(whole.formats.size(), cut.formats.size());
        }
    }
    // The stream of channels 0 and 1 holds the input, left-justified.
    Collector two(2);
    // Two channels per stream give stream 0 the stereo source, stream 1 the silent slot, and
    // streams 2 and 3 the four-channel source.
    feed(two, elements, 1000);
    const Bytes input = pcm16(5000, 2, [](size_t i, unsigned c) { return static_cast<unsigned>(i * 7 + c); });
    const Bytes expected = leftJustified(input, 2, 16);
    // The output is longer than the input because the last element is filled up: 6406 x 6 = 38436
    // bytes against 5000 x 6 = 30000. Only the front part is compared.
    ASSERT_GE(two.data[0].size(), expected.size());
    EXPECT_TRUE(Bytes(two.data[0].begin(), two.data[0].begin() + expected.size()) == expected);
    // The silent slot gives words marked not valid.
    EXPECT_EQ(sample3(0x800000), Bytes(two.data[1].begin(), two.data[1].begin() + 3));
    // Made-up channel status: 48 kHz, 16 bits, on the streams with a source.
    ASSERT_EQ(4u, two.formats.size());
    // Stream 1 is left out because its slot has no source. Streams 2 and 3 are two halves of one
    // source, and each reports the format.
    for (unsigned s : {0u, 2u, 3u}) {
        EXPECT_EQ(s, two.formats[s].stream);
        EXPECT_EQ(48000, two.formats[s].numerator);
        EXPECT_EQ(16u, two.formats[s].wordLength);
    }
    // A numerator and a word length of 0 stand for a stream without channel status.
    EXPECT_EQ(0, two.formats[1].numerator);
    EXPECT_EQ(0u, two.formats[1].wordLength);
}

TEST(S331MDemux, ValidFlags)
{
    // Only channel 0 is valid; channel 5's words are marked not valid too.
    Bytes bytes = element(3, 0x80, 0x21, false);
    // Byte 27 is the top byte of channel 5's word in the first sample: 4 for the header, 5 x 4 for
    // the words before it, and 3. Bit 0x10 there is bit 28 of the word, V.
    for (unsigned s = 0; s < 3; ++s)
        bytes[4 + 32 * s + 4 * 5 + 3] |= 0x10;
    // Flags 0x21 name channels 0 and 5. Channel 5 passes the header test but fails on V, while the
    // other six fail on the header flag although their V is clear, so both reasons are covered.
    Collector strict(1);
    feed(strict, bytes);
    Collector lenient(1);
    // Set before any data is fed, since the setting decides how the samples are written out.
    lenient.ignoreValidChannelFlag(true);
    EXPECT_TRUE(lenient.ignoreValidChannelFlag());
    feed(lenient, bytes);
    for (unsigned ch = 0; ch < 8; ++ch) {
        SCOPED_TRACE(ch);
        Bytes passed, marked;
        for (unsigned s = 0; s < 3; ++s) {
            const Bytes v = sample3(0x10000 * (ch + 1) + s);
            passed.insert(passed.end(), v.begin(), v.end());
            const Bytes m = sample3(0x800000);
            marked.insert(marked.end(), m.begin(), m.end());
        }
        // The strict output keeps its full length: a channel that is not valid gives 0x800000 for
        // each sample, not a gap. The lenient one passes the carried samples whatever the header
        // flag or V says.
        EXPECT_EQ(ch == 0 ? passed : marked, strict.data[ch]);
        EXPECT_EQ(passed, lenient.data[ch]);
    }
}

TEST(S331MDemux, CallbacksPerElement)
{
    // 1602 samples at two channels per stream: four calls of 9612 bytes.
    Collector two(2);
    // 1602 samples x 2 channels x 3 bytes = 9612 bytes for each of the four streams.
    feed(two, element(1602, 0x81, 0xFF));
    EXPECT_EQ((std::vector<unsigned long long>{9612, 9612, 9612, 9612}), two.sizes);
    EXPECT_EQ(4u, two.formats.size());

    // An element of no samples reports the format and no data; later ones
    // report data only.
    Collector empty(4);
    // This element is only its four header bytes, so it is complete as soon as they have arrived.
    feed(empty, element(0, 0x80, 0xFF));
    EXPECT_EQ(2u, empty.formats.size());
    EXPECT_TRUE(empty.sizes.empty());
    feed(empty, element(2, 0x80, 0xFF));
    EXPECT_EQ(2u, empty.formats.size());
    // 2 samples x 4 channels x 3 bytes = 24, once for each of the two streams.
    EXPECT_EQ((std::vector<unsigned long long>{24, 24}), empty.sizes);

    // A partial element waits; nothing is called until it is complete.
    Collector waiting(8);
    const Bytes one = element(10, 0x80, 0xFF);
    // The element has 4 + 32 x 10 = 324 bytes and 323 are fed. The one held back is the top byte
    // of channel 7's last word.
    feed(waiting, Bytes(one.begin(), one.end() - 1));
    EXPECT_TRUE(waiting.formats.empty());
    EXPECT_TRUE(waiting.sizes.empty());
    feed(waiting, Bytes(one.end() - 1, one.end()));
    // A single call for the whole element, 10 x 8 x 3 = 240 bytes.
    EXPECT_EQ((std::vector<unsigned long long>{240}), waiting.sizes);
}

TEST(S331MDemux, ChannelStatusOnlyWithTheValidFlagOfByte0)
{
    // The same muxed elements with byte 0 bit 7 cleared: no C bits are taken.
    Bytes elements = muxedStereo(Rational<int>(25, 1), 1920);
    // Exactly one element, so elements[0] is its only header. With a second one, the change to
    // byte 0 further down would leave bit 7 set there.
    ASSERT_EQ(4u + 32 * 1920, elements.size());
    Collector with(2);
    feed(with, elements);
    EXPECT_EQ(48000, with.formats[0].numerator);
    elements[0] &= 0x7F;
    Collector without(2);
    feed(without, elements);
    ASSERT_EQ(4u, without.formats.size());
    for (const Format& f : without.formats) {
        EXPECT_EQ(0, f.numerator);
        EXPECT_EQ(1, f.denominator);
        EXPECT_EQ(0u, f.wordLength);
    }
    // Bit 7 governs only the channel status; the samples come out the same.
    EXPECT_TRUE(with.data == without.data);

    // A framing bit inside a block is refused.
    Bytes framing = element(200, 0x80, 0xFF);
    // Bit 3 of a word's low byte is F, here in channel 0. A block has 192 frames, so the F at
    // sample 100 comes before the block begun at sample 0 is full.
    for (unsigned s : {0u, 100u})
        framing[4 + 32 * s] |= 0x08;
    Collector damaged(8);
    EXPECT_THROW(feed(damaged, framing), Exceptions::InvalidFormat);
}

TEST(S331MDemux, RefusesChannelCountsThatDoNotDivideEight)
{
    // 0 could not be used as a divisor at all, 3, 5, 6 and 7 leave a remainder, and 9 and 16 are
    // more than the eight channels of an element.
    for (unsigned char cps : {0, 3, 5, 6, 7, 9, 16}) {
        SCOPED_TRACE(static_cast<int>(cps));
        try {
            // The refusal must come from the constructor, before any data. Getting past this line
            // is the failure.
            Collector c(cps);
            ADD_FAILURE() << "accepted";
        } catch (const Exceptions::InvalidValue& e) {
            EXPECT_EQ("An SMPTE 331M stream takes 1, 2, 4 or 8 channels, not " + std::to_string(cps),
                      VelmoraTest::N(e.message()));
        }
    }
}

TEST(S331MDemux, D10SoundElementWrittenByFfmpeg)
{
    const std::string path = std::string(VELMORA_TEST_DATA) + "/d10_imx30.mxf";
    DataIO::File::FileDataSource file(VelmoraTest::W(path.c_str()).c_str(), -1);
    KLV::Reader reader(file);
    // One channel per stream, so the one channel with sound can be told from the seven without.
    Collector demux(1);
    int elements = 0;
    unsigned long long skipped = 0;
    while (!file.endOfStream()) {
        Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 65536);
        // The key bytes are counted from 0, and all three must match for a packet to be taken as
        // sound. Other packets are read and dropped.
        const KLV::Key& key = packet->key();
        // Generic container sound element.
        if (key[4] == 0x01 && key[8] == 0x0D && key[12] == 0x06) {
            // Only the value is passed on, as the element header is at its start, after the key
            // and the length.
            demux.handleData(packet->value());
            ++elements;
        }
    }
    // The sizes below assume one element of 1920 samples; another count would make the comparisons
    // meaningless.
    ASSERT_EQ(1, elements);
    const Bytes decoded = readFile(fixture("d10_imx30_audio.pcm"));
    ASSERT_EQ("1", probe("d10_imx30_audio.txt")["channels"]);
    // One channel of 16-bit samples, so 2 bytes each here against 3 bytes each in the
    // demultiplexer's output.
    ASSERT_EQ(1920u * 2, decoded.size());
    EXPECT_TRUE(leftJustified(decoded, 2, 16) == demux.data[0]);
    for (unsigned s = 1; s < 8; ++s) {
        SCOPED_TRACE(s);
        // Unused channels still run for the full 1920 samples, 5760 bytes each.
        ASSERT_EQ(1920u * 3, demux.data[s].size());
        for (size_t at = 0; at < demux.data[s].size(); at += 3)
            ASSERT_EQ(sample3(0x800000), Bytes(demux.data[s].begin() + at, demux.data[s].begin() + at + 3));
    }
    // Byte 0 bit 7 is clear: no channel status.
    ASSERT_EQ(8u, demux.formats.size());
    for (const Format& f : demux.formats) {
        EXPECT_EQ(0, f.numerator);
        EXPECT_EQ(0u, f.wordLength);
    }
}

namespace {

// Describes a stereo fixture: bytes is the width of one sample in its .pcm file, and valid is how
// many of those bits, from the top, carry sound.
struct Slot {
    const char* wav; // null for a silent slot
    unsigned bytes;
    unsigned valid;
};

// Cuts a fixed 68 bytes off the front without parsing chunks, so it holds only while WaveWriter's
// header has that length and nothing follows the samples. A shorter file gives an empty result,
// which then fails the caller's size comparison.
Bytes dataChunkOfWrittenFile(const std::string& path)
{
    const Bytes file = readFile(path);
    if (file.size() < 68)
        return Bytes();
    return Bytes(file.begin() + 68, file.end());
}

} // namespace

TEST(S331MDemux, WaveFixturesThroughMuxDemuxAndWaveWriting)
{
    const Slot s16 = {"pcm16_stereo", 2, 16}, list = {"pcm16_list_info", 2, 16}, bext = {"pcm16_bext", 2, 16},
               piped = {"pcm16_piped", 2, 16}, s24 = {"pcm24_ext_fact", 3, 24}, v20 = {"pcm24_valid20", 3, 20},
               none = {nullptr, 0, 0};
    // Four stereo slots fill the eight channels. Each layout keeps to one sample width, because
    // the multiplexer refuses 16-bit and 24-bit sources together. Silent slots stand before,
    // between and after the sources.
    const std::vector<std::vector<Slot>> layouts = {
        {s16}, {s24}, {v20}, {list, s16}, {none, bext, none, piped}, {s16, list, bext, piped}, {s24, none, s24},
        {none, none, none, v20}, {s24, s24, s24, s24},
    };
    VelmoraTest::TempDir dir;
    for (const Rational<int>& rate : {Rational<int>(25, 1), Rational<int>(30000, 1001)}) {
        for (const std::vector<Slot>& layout : layouts) {
            std::string name = std::to_string(rate.numerator()) + ":";
            for (const Slot& slot : layout)
                name += std::string(" ") + (slot.wav ? slot.wav : "-");
            SCOPED_TRACE(name);
            S331MMux mux(rate);
            // Starts at the largest value so that the first fixture replaces it; each layout has
            // at least one.
            size_t shortest = ~size_t(0);
            for (const Slot& slot : layout) {
                if (!slot.wav) {
                    mux.addWaveStream(SourcePtr());
                    continue;
                }
                mux.addWaveStream(fileSource(std::string(slot.wav) + ".wav"));
                // A frame is two samples: a .pcm of 9600 bytes at 2 bytes a sample has 9600 / 4 =
                // 2400 frames.
                const size_t frames = readFile(fixture(std::string(slot.wav) + ".pcm")).size() / (2 * slot.bytes);
                shortest = frames < shortest ? frames : shortest;
            }
            std::vector<size_t> sizes;
            const Bytes elements = elementsOf(mux, &sizes);
            // The output ends with the element in which the shortest source ran out.
            size_t total = 0;
            // Undoes the element layout: (61444 - 4) / 32 = 1920 samples.
            for (size_t size : sizes)
                total += (size - 4) / 32;
            ASSERT_GE(total, shortest);
            // Without the last element the total must fall short of the shortest source, so no
            // extra element of pure silence was added. With 2400 frames at 25: 3840 is enough,
            // 1920 is not.
            ASSERT_LT(total - (sizes.back() - 4) / 32, shortest);

            Collector demux(2);
            // A piece of 65536 bytes is longer than an element, so one call can finish an element
            // and begin the next.
            feed(demux, elements, 65536);
            for (size_t s = 0; s < 4; ++s) {
                SCOPED_TRACE(s);
                const std::string path = dir.file(("stream" + std::to_string(s) + ".wav").c_str());
                {
                    // The inner block destroys the writer and the sink before the file is read
                    // back.
                    DataIO::File::FileDataSink sink(VelmoraTest::W(path.c_str()).c_str(), false, 4096);
                    Essence::Wave::WaveWriter writer(sink, 24, 48000, 2, 1);
                    writer.writeHeader(0);
                    const Bytes& d = demux.data[s];
                    // Joins three bytes, low byte first, into a 24-bit value without extending the
                    // sign.
                    for (size_t at = 0; at < d.size(); at += 3)
                        writer.writeSample(d[at] | d[at + 1] << 8 | d[at + 2] << 16);
                    // The header is brought up to date only after the last sample, when the length
                    // is known, and from offset 0, where it was first written.
                    sink.seek(0);
                    writer.updateHeader();
                    sink.flush();
                }
                const Bytes written = dataChunkOfWrittenFile(path);
                // Two channels of three bytes make 6 bytes a frame, for silent streams too.
                ASSERT_EQ(total * 6, written.size());
                Bytes expected;
                if (s < layout.size() && layout[s].wav) {
                    const Slot& slot = layout[s];
                    expected = leftJustified(readFile(fixture(std::string(slot.wav) + ".pcm")), slot.bytes, slot.valid);
                    // A source longer than the shortest one is cut where the multiplexer stopped.
                    if (expected.size() > written.size())
                        expected.resize(written.size());
                }
                // Fills the tail of a source that ran out, and the whole stream for a silent slot
                // or a slot past the end of the layout. Both lengths are multiples of 3, so the
                // loop ends on equal sizes.
                while (expected.size() < written.size()) {
                    const Bytes pad = sample3(0x800000);
                    expected.insert(expected.end(), pad.begin(), pad.end());
                }
                EXPECT_TRUE(expected == written);
            }
        }
    }
}
