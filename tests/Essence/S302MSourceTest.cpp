// Decoding SMPTE 302M: ffmpeg's streams against ffmpeg's decoded PCM, the
// channel status and 337M burst found on the way, and damaged streams.
#include "EssenceTesting.h"

#include "Essence/AES3/S302MDataWord.h"
#include "Essence/AES3/S302MHeader.h"
#include "Essence/AES3/S302MSource.h"
#include "Exceptions/Exceptions.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Velmora;
using namespace EssenceTest;
using Essence::AES3::ChannelStatus;
using Essence::AES3::S302M::DataWord;
using Essence::AES3::S302M::Header;
using Essence::AES3::S302M::Source;
using R = Templates::Rational<int>;

namespace {

// Per frame: its F bit and the C bit of every channel.
struct FrameBits {
    bool f = false;
    bool c = false;
};

template <unsigned Bits>
void putGroup(Bytes& out, unsigned a, unsigned b, const FrameBits& bits)
{
    // Eight bytes are room enough for a group of any of the three depths; only GROUP_BYTES of them
    // are copied out. The C bit is passed twice, once for each sample of the pair, the F bit once.
    unsigned char group[8];
    DataWord<Bits>::store(DataWord<Bits>::pack(a, b, bits.f, bits.c, false, false, bits.c, false, false), group);
    out.insert(out.end(), group, group + DataWord<Bits>::GROUP_BYTES);
}

// One packet of interleaved samples (raw sample values of the depth).
Bytes packet(unsigned bits, unsigned channels, const std::vector<unsigned>& samples,
             std::function<FrameBits(size_t)> frameBits = nullptr)
{
    Bytes data;
    // Samples that do not fill a whole frame at the end are left out. Channels are packed in
    // pairs, so their number must be even, and all pairs of a frame carry the same F and C bits.
    for (size_t i = 0, frame = 0; i + channels <= samples.size(); i += channels, ++frame) {
        const FrameBits fb = frameBits ? frameBits(frame) : FrameBits();
        for (unsigned k = 0; k < channels; k += 2) {
            if (bits == 16)
                putGroup<16>(data, samples[i + k], samples[i + k + 1], fb);
            else if (bits == 20)
                putGroup<20>(data, samples[i + k], samples[i + k + 1], fb);
            else
                putGroup<24>(data, samples[i + k], samples[i + k + 1], fb);
        }
    }
    Header header;
    header.bitsPerSample(static_cast<unsigned char>(bits));
    header.numberOfChannels(static_cast<unsigned char>(channels));
    // The size counts the groups alone, without the four header bytes, so it can be set only once
    // the data is built. It has to fit in 16 bits.
    header.audioPacketSize(static_cast<unsigned short>(data.size()));
    Bytes out(header.rawBuffer(), header.rawBuffer() + 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The PCM the source hands out for raw samples.
Bytes pcm(unsigned bits, const std::vector<unsigned>& samples)
{
    Bytes out;
    for (unsigned s : samples) {
        if (bits == 16) {
            put16(out, s);
        } else {
            // A 20-bit sample goes into the top of three bytes: 0x12345 becomes 0x123450 and is
            // written as 50 34 12.
            const unsigned v = bits == 20 ? s << 4 : s;
            out.push_back(static_cast<unsigned char>(v));
            out.push_back(static_cast<unsigned char>(v >> 8));
            out.push_back(static_cast<unsigned char>(v >> 16));
        }
    }
    return out;
}

// Gives repeatable, scattered values cut to the depth. Different seeds shift the sequence, so a
// lost, repeated or swapped packet shows up in the comparison.
std::vector<unsigned> ramp(size_t n, unsigned bits, unsigned seed = 1)
{
    std::vector<unsigned> out;
    for (size_t i = 0; i < n; ++i)
        out.push_back(static_cast<unsigned>((i * 2654435761u + seed * 40503u) & ((1u << bits) - 1)));
    return out;
}

} // namespace

TEST(S302MSource, DecodesFfmpegStreamsAsFfmpegDoes)
{
    struct Case {
        const char* name;
        unsigned bits, channels;
    } cases[] = {
        {"s302m_16_2ch", 16, 2}, {"s302m_20_2ch", 20, 2}, {"s302m_24_2ch", 24, 2},
        {"s302m_16_8ch", 16, 8}, {"s302m_24_8ch", 24, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> probed = probe(std::string(c.name) + ".txt");
        // Checks the table against what was captured beside the fixture, so a mismatched file is
        // reported before any decoding is judged.
        ASSERT_EQ(std::to_string(c.bits), probed["bits_per_raw_sample"]);
        ASSERT_EQ(std::to_string(c.channels), probed["channels"]);
        // ffmpeg gives s16le at 16 bits, and the samples in the top three
        // bytes of s32le at 20 and 24 bits.
        const Bytes decoded = readFile(fixture(std::string(c.name) + ".pcm"));
        Bytes expected;
        if (c.bits == 16) {
            expected = decoded;
        } else {
            // Each s32le sample loses its lowest byte, keeping the three that the source hands
            // out.
            for (size_t i = 0; i + 4 <= decoded.size(); i += 4)
                expected.insert(expected.end(), decoded.begin() + i + 1, decoded.begin() + i + 4);
        }
        const Bytes stream = readFile(fixture(std::string(c.name) + ".302m"));
        // The file source stands for piece 0. Pieces of 7 bytes split headers and sample groups
        // across slices, which the decoder has to join; 4096 is a more usual block size.
        for (unsigned long long piece : {0ull, 7ull, 4096ull}) {
            SCOPED_TRACE(piece);
            Source source(piece ? sourceOf(stream, piece) : fileSource(std::string(c.name) + ".302m"));
            ASSERT_TRUE(source.preload());
            const Essence::AES3::AES3Info& info = source.info();
            EXPECT_EQ(c.bits, info.bitsPerSample);
            EXPECT_EQ(c.channels, info.numberOfChannels);
            // Depth is rounded up to whole bytes, so 20 bits take (20 + 7) / 8 = 3 and a stereo
            // frame takes 6.
            EXPECT_EQ((c.bits + 7) / 8 * c.channels, info.blockAlign);
            EXPECT_EQ(R(std::stoi(probed["sample_rate"])), info.samplingFrequency);
            EXPECT_EQ(-1, info.dataType);
            // Asking for one byte at a time must lose nothing, because a read hands out a whole
            // packet however little was asked for.
            const Bytes got = drain(source, 1);
            EXPECT_TRUE(source.endOfStream());
            ASSERT_EQ(expected.size(), got.size());
            EXPECT_TRUE(expected == got);
            // The offset counts encoded bytes, not the PCM handed out, so at the end it equals the
            // stream length.
            EXPECT_EQ(stream.size(), source.absoluteOffset());
        }
    }
}

TEST(S302MSource, SmallestPacketAndBitOrder)
{
    // Sample A 0x0001, sample B 0x8000: the data bytes are bit-reversed.
    const Bytes stream = {0x00, 0x05, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x10};
    Source source(sourceOf(stream));
    Templates::auto_ptr<DataIO::Slice> slice = source.read(1);
    EXPECT_EQ((Bytes{0x01, 0x00, 0x00, 0x80}), bytesOf(*slice));
    EXPECT_TRUE(source.endOfStream());
    // After the end a read returns an empty slice rather than none.
    EXPECT_EQ(0u, source.read(100)->size());
}

TEST(S302MSource, TwentyBitSamplesKeepAZeroLowNibble)
{
    const std::vector<unsigned> samples = {0xFFFFF, 0x00001, 0x12345, 0x80000};
    Source source(sourceOf(packet(20, 2, samples)));
    const Bytes got = drain(source);
    EXPECT_EQ((Bytes{0xF0, 0xFF, 0xFF, 0x10, 0x00, 0x00, 0x50, 0x34, 0x12, 0x00, 0x00, 0x80}), got);
}

TEST(S302MSource, ReadHandsOutWholePacketsAndReadSamplesSplitsThem)
{
    const std::vector<unsigned> one = ramp(2 * 300, 24, 1), two = ramp(2 * 100, 24, 2);
    const Bytes stream = packet(24, 2, one) + packet(24, 2, two);
    {
        // The 50-byte pieces are far smaller than either packet, yet each read gives one complete
        // packet and does not run on into the next.
        Source source(sourceOf(stream, 50));
        EXPECT_EQ(pcm(24, one), bytesOf(*source.read(1)));
        EXPECT_EQ(pcm(24, two), bytesOf(*source.read(1)));
    }
    Source source(sourceOf(stream));
    DataIO::Chain out;
    // The first packet has 300 frames of 6 bytes. Taking 250 leaves 50 behind, and the later
    // request for 150 is met by those 50 and the 100 of the second packet. The chain is appended
    // to, so in the end it holds both packets.
    EXPECT_EQ(250u, source.readSamples(250, out));
    EXPECT_EQ(250u * 6, out.data_size());
    EXPECT_EQ(1u, out.slice_count());
    EXPECT_EQ(0u, source.readSamples(0, out));
    // The rest of the first packet, then the second, joined where they meet.
    EXPECT_EQ(150u, source.readSamples(150, out));
    EXPECT_EQ(0u, source.readSamples(10, out));
    std::vector<unsigned> all = one;
    all.insert(all.end(), two.begin(), two.end());
    EXPECT_EQ(pcm(24, all), bytesOf(out));
}

// The status is sent one bit per frame through the C bits, and the F bit marks where a block
// begins. The source gathers it from the first packet while preloading and fills the info from it,
// including the raw 24 bytes.
TEST(S302MSource, ChannelStatusFromTheCBits)
{
    ChannelStatus status;
    status.professionalUse(true);
    status.samplingFrequency(R(96000));
    status.lockIndication(true);
    status.channelMode(ChannelStatus::Stereophonic);
    status.useOfAuxiliarySampleBits(ChannelStatus::MaximumWordLength24);
    status.audioSignalEmphasis(ChannelStatus::NoEmphasis);
    auto bits = [&status](size_t frame) {
        // Ten frames before the first block start, then blocks of 192.
        FrameBits fb;
        if (frame >= 10) {
            // Bit n comes from byte n / 8, lowest bit first, the order in which the loader stores
            // it.
            const size_t n = (frame - 10) % 192;
            fb.f = n == 0;
            fb.c = (status.rawBuffer()[n / 8] >> (n % 8) & 1) != 0;
        }
        return fb;
    };
    {
        Source source(sourceOf(packet(16, 4, ramp(4 * 500, 16), bits)));
        ASSERT_TRUE(source.preload());
        const Essence::AES3::AES3Info& info = source.info();
        EXPECT_EQ(R(96000), info.samplingFrequency);
        EXPECT_TRUE(info.lockIndication);
        EXPECT_EQ(ChannelStatus::Stereophonic, info.channelMode);
        EXPECT_EQ(ChannelStatus::MaximumWordLength24, info.useOfAuxiliarySampleBits);
        EXPECT_EQ(ChannelStatus::NoEmphasis, info.audioSignalEmphasis);
        EXPECT_EQ(0, std::memcmp(status.rawBuffer(), info.channelStatusData, 24));
    }
    // A first packet that ends before the block does keeps the defaults.
    Source shortBlock(sourceOf(packet(16, 2, ramp(2 * 201, 16), bits)));
    ASSERT_TRUE(shortBlock.preload());
    EXPECT_EQ(R(48000), shortBlock.info().samplingFrequency);
    EXPECT_FALSE(shortBlock.info().lockIndication);
}

// A burst is recognised by the sync words Pa and Pb after at least four zero words; three are not
// enough. The data type comes from the word that follows, above the low bits that a deeper sample
// adds: 0x1C00 at 24 bits is 0x1C << 8, type 28, and 0x00040 at 20 bits is 4 << 4. Type 7 is not
// accepted and leaves -1.
TEST(S302MSource, DataBurstInTheFirstPacket)
{
    struct Case {
        const char* name;
        unsigned bits;
        unsigned zeros;
        unsigned pc;
        int dataType;
    } cases[] = {
        {"16-bit AC-3", 16, 4, 0x0001, 1},
        {"16-bit type 28", 16, 4, 0x001C, 28},
        {"16-bit type 7", 16, 4, 0x0007, -1},
        {"16-bit three zero words", 16, 3, 0x001C, -1},
        {"24-bit type 28", 24, 4, 0x1C00, 28},
        {"24-bit type 5", 24, 6, 0x0500, 5},
        {"20-bit type 4", 20, 4, 0x00040, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sync words differ with the sample depth, so the search has to use the pair that fits
        // the packet.
        const unsigned pa = c.bits == 16 ? 0xF872 : (c.bits == 20 ? 0x6F872 : 0x96F872);
        const unsigned pb = c.bits == 16 ? 0x4E1F : (c.bits == 20 ? 0x54E1F : 0xA54E1F);
        std::vector<unsigned> samples = {0x1234, 0x7777, 0x0101, 0x2222};
        samples.insert(samples.end(), c.zeros, 0);
        for (unsigned w : {pa, pb, c.pc, 0x0100u, 0x5555u, 0x6666u})
            samples.push_back(w);
        // The packet builder drops an incomplete frame, so an odd number of words is filled up
        // with a zero to keep the last one.
        if (samples.size() % 2)
            samples.push_back(0);
        Source source(sourceOf(packet(c.bits, 2, samples)));
        ASSERT_TRUE(source.preload());
        EXPECT_EQ(c.dataType, source.info().dataType);
        // The search reads its own copy: the data is all still there.
        EXPECT_EQ(pcm(c.bits, samples), drain(source));
    }
}

// Depth and channel count are taken from the first packet, so when that one is invalid the whole
// stream is given up, even though a good packet follows. Reads then return nothing, and only
// info() throws.
TEST(S302MSource, InvalidFirstPacketEndsTheStream)
{
    Bytes stream = packet(16, 2, ramp(20, 16)) + packet(16, 2, ramp(20, 16));
    stream[3] |= 0x30; // bits-per-sample code 3
    Source source(sourceOf(stream));
    EXPECT_FALSE(source.preload());
    EXPECT_TRUE(source.endOfStream());
    DataIO::Chain out;
    EXPECT_EQ(0u, source.readSamples(5, out));
    EXPECT_EQ(0u, drain(source).size());
    try {
        source.info();
        FAIL() << "no throw";
    } catch (const Exceptions::InvalidFormat& e) {
        EXPECT_EQ("impl_ -> preload (): Trying to get info for a file with an invalid format",
                  VelmoraTest::N(e.message()));
    }

    // A framing bit inside the first channel-status block.
    Source framing(sourceOf(packet(16, 2, ramp(2 * 300, 16), [](size_t frame) {
        FrameBits fb;
        // Frame 0 opens a block of 192 bits and frame 100 claims to open another. The loader's
        // exception must not reach the caller; preload() reports false instead.
        fb.f = frame == 0 || frame == 100;
        return fb;
    })));
    EXPECT_FALSE(framing.preload());
    EXPECT_TRUE(framing.endOfStream());
}

// The first packet fixes 16 bits and two channels. Later packets with another depth or channel
// count, or without data, are skipped whole, and decoding goes on at the next header.
TEST(S302MSource, DamagedPacketsArePassedOver)
{
    const std::vector<unsigned> a = ramp(2 * 40, 16, 1), b = ramp(2 * 30, 16, 2), c = ramp(2 * 20, 16, 3);
    Bytes otherDepth = packet(24, 2, ramp(2 * 35, 24, 4));
    Bytes otherCount = packet(16, 4, ramp(4 * 10, 16, 5));
    Bytes empty = {0x00, 0x00, 0x00, 0x00};
    Bytes ragged = packet(16, 2, ramp(2 * 10, 16, 6));
    // The low size byte goes from 50 to 48. That holds nine whole groups of 5 bytes, so 18 of the
    // 20 samples are kept and the 3 bytes left over are dropped.
    ragged[1] = static_cast<unsigned char>(ragged[1] - 2); // 48 bytes: not whole 5-byte groups
    ragged.resize(ragged.size() - 2);
    const Bytes stream = packet(16, 2, a) + otherDepth + packet(16, 2, b) + empty + otherCount + ragged +
                         packet(16, 2, c);
    // Pieces of 11 bytes make headers and groups straddle slices, so skipping and joining are
    // tested together.
    Source source(sourceOf(stream, 11));
    // The whole groups of the ragged packet are kept.
    const std::vector<unsigned> raggedSamples = ramp(2 * 10, 16, 6);
    std::vector<unsigned> all = a;
    all.insert(all.end(), b.begin(), b.end());
    all.insert(all.end(), raggedSamples.begin(), raggedSamples.begin() + 18);
    all.insert(all.end(), c.begin(), c.end());
    const Bytes got = drain(source);
    EXPECT_EQ(pcm(16, all).size(), got.size());
    EXPECT_EQ(pcm(16, all), got);
    EXPECT_EQ(16u, source.info().bitsPerSample);

    // A stream cut inside a packet hands out what was whole.
    Bytes cut = packet(16, 2, a) + packet(16, 2, b);
    // The second packet has 30 groups, 150 bytes. Without the last 7 there are 143, which hold 28
    // whole groups, so two frames of 4 PCM bytes are missing.
    cut.resize(cut.size() - 7);
    Source truncated(sourceOf(cut));
    const Bytes cutGot = drain(truncated);
    EXPECT_EQ(pcm(16, a).size() + (b.size() / 2 - 2) * 4, cutGot.size());
}

// A header takes four bytes, so one to three left over can never become a packet. The read that
// meets them throws NotEnoughData, and the source must then report its end, or a caller that
// retries would loop for ever.
TEST(S302MSource, FragmentTooShortForAHeaderEndsTheStream)
{
    const std::vector<unsigned> a = ramp(2 * 40, 16, 1);
    for (size_t extra = 1; extra <= 3; ++extra) {
        SCOPED_TRACE(extra);
        Bytes stream = packet(16, 2, a);
        stream.resize(stream.size() + extra, 0x5a);
        Source source(sourceOf(stream));
        int failures = 0;
        // The loop a host writes must end: the fragment fails once, then the
        // stream is over.
        const Bytes got = readUntilEnd(source, failures);
        EXPECT_TRUE(source.endOfStream());
        EXPECT_EQ(1, failures);
        EXPECT_EQ(pcm(16, a), got);
    }
}

TEST(S302MSource, SkipCountsEncodedBytes)
{
    const std::vector<unsigned> a = ramp(2 * 10, 16, 1), b = ramp(2 * 10, 16, 2);
    const Bytes first = packet(16, 2, a);
    Source source(sourceOf(first + packet(16, 2, b) + packet(16, 2, a)));
    ASSERT_TRUE(source.preload());
    // Preloading has already taken the first packet from the stream, though its samples have not
    // been handed out yet.
    EXPECT_EQ(first.size(), source.absoluteOffset());
    // The skip therefore starts behind the preloaded packet and passes over the second one, which
    // has the same length. The reads below return the first and the third packet, both made from
    // a.
    EXPECT_EQ(first.size(), source.skip(first.size()));
    EXPECT_EQ(pcm(16, a), bytesOf(*source.read(1)));
    EXPECT_EQ(pcm(16, a), bytesOf(*source.read(1)));
    EXPECT_TRUE(source.endOfStream());
}

// After the 16-bit size come 2 bits of channel code, 8 of identification, 2 of depth code and 4
// more. In C5 7F the channel code is 3, meaning 8 channels, and the identification is 000101
// followed by 01, which is 0x15. Depth code 3 has no meaning, so the getter throws.
TEST(S302MHeader, Fields)
{
    const unsigned char bytes[4] = {0x12, 0x34, 0xC5, 0x7F};
    Header header(bytes);
    EXPECT_EQ(0x1234, header.audioPacketSize());
    EXPECT_EQ(8, header.numberOfChannels());
    EXPECT_EQ(0x15, header.channelIdentification());
    EXPECT_THROW(header.bitsPerSample(), Exceptions::InvalidFormat);
    header.bitsPerSample(20);
    EXPECT_EQ(20, header.bitsPerSample());
    header.bitsPerSample(18); // not codable: ignored
    // Five channels cannot be coded and the call is ignored, as with the depth above; the 8 stays.
    header.numberOfChannels(5);
    EXPECT_EQ(20, header.bitsPerSample());
    EXPECT_EQ(8, header.numberOfChannels());
    header.numberOfChannels(4);
    header.channelIdentification(0xFF);
    EXPECT_EQ(4, header.numberOfChannels());
    EXPECT_EQ(0xFF, header.channelIdentification());
    unsigned char out[4];
    header.serialize(out);
    // Four channels is code 1, and the identification of all ones fills the rest of the third
    // byte: 01 111111 is 0x7F. Its last two bits, depth code 1 and the untouched low four bits
    // give 11 01 1111, 0xDF.
    EXPECT_EQ((Bytes{0x12, 0x34, 0x7F, 0xDF}), Bytes(out, out + 4));
    EXPECT_EQ(4u, Header::size());
    const Header empty;
    EXPECT_EQ((Bytes{0, 0, 0, 0}), Bytes(empty.rawBuffer(), empty.rawBuffer() + 4));
}

// Recomputes each of the 256 entries by moving bit b to bit 7 - b, so 0x01 must map to 0x80 and
// 0x10 to 0x08. One wrong entry would spoil every sample containing that byte.
TEST(S302MDataWord, BitReversalTable)
{
    for (unsigned i = 0; i < 256; ++i) {
        unsigned reversed = 0;
        for (unsigned b = 0; b < 8; ++b)
            reversed |= (i >> b & 1) << (7 - b);
        ASSERT_EQ(reversed, Essence::AES3::S302M::BIT_REVERSAL[i]) << i;
    }
}
