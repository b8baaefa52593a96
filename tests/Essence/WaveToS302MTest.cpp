// Encoding WAVE as SMPTE 302M: data words equal to ffmpeg's encoder's, a
// decode that gives the data chunk back, and the inputs it refuses.
#include "EssenceTesting.h"

#include "Essence/AES3/S302MHeader.h"
#include "Essence/AES3/S302MSource.h"
#include "Essence/Converters/WaveToS302M.h"
#include "Exceptions/Exceptions.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Velmora;
using namespace EssenceTest;
using Essence::AES3::S302M::Header;
using Essence::Converters::WaveToS302M;

namespace {

// The words are joined without their headers, so two streams cut into packets of different sizes
// can still be compared.
struct Packets {
    std::vector<Header> headers;
    Bytes words;
};

// Splits a packet stream into headers and data words.
Packets split(const Bytes& stream)
{
    Packets p;
    // Each step is the 4 header bytes plus the size the header gives. The last packet must be
    // complete, since its words are copied by that size.
    for (size_t at = 0; at + 4 <= stream.size();) {
        Header h(stream.data() + at);
        p.headers.push_back(h);
        p.words.insert(p.words.end(), stream.begin() + at + 4, stream.begin() + at + 4 + h.audioPacketSize());
        at += 4 + h.audioPacketSize();
    }
    return p;
}

// Clears the F bit of every pair group (ffmpeg marks each block start).
Bytes maskFrameBit(Bytes words, unsigned bits)
{
    // Each sample takes 4 more bits than its width: a pair is 2 * 20 bits = 5 bytes at 16-bit, and
    // 2 * 28 bits = 7 bytes at 24-bit. The F bit is that of the first sample, just after its 2 or
    // 3 bytes.
    const size_t group = bits == 16 ? 5 : 7;
    const size_t at = bits == 16 ? 2 : 3;
    for (size_t g = 0; g + group <= words.size(); g += group)
        words[g + at] &= static_cast<unsigned char>(~0x10);
    return words;
}

// howMuch limits each packet, header included. The packets are joined until the encoder reports
// its end or gives an empty one; the guard stops an encoder that does neither.
Bytes encodeAll(WaveToS302M& encoder, unsigned long long howMuch)
{
    Bytes out;
    for (int guard = 0; !encoder.endOfStream() && guard < 100000; ++guard) {
        Templates::auto_ptr<DataIO::Slice> packet = encoder.read(howMuch);
        if (packet->size() == 0)
            break;
        out.insert(out.end(), packet->begin(), packet->end());
    }
    return out;
}

// 4 bytes per frame, with values that do not repeat within 65536 samples, so a lost or swapped
// sample changes the result.
Bytes stereo16(size_t frames)
{
    Bytes out;
    for (size_t i = 0; i < 2 * frames; ++i)
        put16(out, static_cast<unsigned>(i * 977 + 13));
    return out;
}

} // namespace

TEST(WaveToS302M, DataWordsEqualFfmpegsAndDecodeBack)
{
    struct Case {
        const char* wav;
        const char* ffmpeg;
        unsigned bits;
    } cases[] = {
        {"pcm16_stereo", "s302m_16_2ch", 16},
        {"pcm24_ext_fact", "s302m_24_2ch", 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wav);
        WaveToS302M encoder(fileSource(std::string(c.wav) + ".wav"));
        ASSERT_TRUE(encoder.preload());
        // 65535 is the most that the header's 16-bit size field can hold, and 4 is the header
        // itself.
        const Bytes ours = encodeAll(encoder, 4 + 65535);
        EXPECT_TRUE(encoder.endOfStream());
        const Packets mine = split(ours);
        const Packets theirs = split(readFile(fixture(std::string(c.ffmpeg) + ".302m")));
        ASSERT_FALSE(mine.headers.empty());
        for (const Header& h : mine.headers) {
            EXPECT_EQ(c.bits, h.bitsPerSample());
            EXPECT_EQ(2, h.numberOfChannels());
            EXPECT_EQ(0, h.channelIdentification());
            // A packet holds whole pairs, so no pair is split between two packets.
            EXPECT_EQ(0, h.audioPacketSize() % (c.bits == 16 ? 5 : 7));
            // The same layout bytes as ffmpeg's headers.
            EXPECT_EQ(theirs.headers[0].rawBuffer()[2], h.rawBuffer()[2]);
            EXPECT_EQ(theirs.headers[0].rawBuffer()[3], h.rawBuffer()[3]);
        }
        // Packet boundaries may differ from ffmpeg's; the joined words may not. The F bit is
        // cleared in ffmpeg's words alone, so the encoder's own output must have it at 0
        // throughout.
        ASSERT_EQ(theirs.words.size(), mine.words.size());
        EXPECT_TRUE(maskFrameBit(theirs.words, c.bits) == mine.words);

        // Our packets decode to the data chunk, byte for byte.
        Essence::AES3::S302M::Source decoder(sourceOf(ours, 1000));
        const Bytes decoded = drain(decoder);
        EXPECT_TRUE(readFile(fixture(std::string(c.wav) + ".pcm")) == decoded);
        EXPECT_EQ(-1, decoder.info().dataType);
    }
}

TEST(WaveToS302M, PacketSizes)
{
    // Samples 0x0001 and 0x8000 give 80 00 00 00 10.
    Bytes pcm = {0x01, 0x00, 0x00, 0x80};
    const Bytes more = stereo16(400);
    pcm.insert(pcm.end(), more.begin(), more.end());
    WaveToS302M encoder(sourceOf(wave(pcmFormat(1, 2, 48000, 4, 16), pcm), 333));
    // 3 bytes cannot hold even a header, yet the encoder returns the smallest packet, one pair: 4
    // + 5 = 9 bytes. The header's first two bytes give the size of the words, 5.
    Templates::auto_ptr<DataIO::Slice> one = encoder.read(3);
    EXPECT_EQ((Bytes{0x00, 0x05, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x10}), bytesOf(*one));
    // 1004 leaves 1000 bytes after the header, which is exactly 200 pairs of 5.
    Templates::auto_ptr<DataIO::Slice> packet = encoder.read(1004);
    ASSERT_EQ(1004u, packet->size());
    EXPECT_EQ(1000, Header(packet->begin()).audioPacketSize());
    // Reading packets does not move the offset.
    EXPECT_EQ(0u, encoder.absoluteOffset());
    // 200 frames are left.
    EXPECT_EQ(4u + 1000u, encoder.read(1 << 20)->size());
    // The end comes as an empty slice, which is what stops encodeAll.
    EXPECT_EQ(0u, encoder.read(1 << 20)->size());
    EXPECT_TRUE(encoder.endOfStream());
}

TEST(WaveToS302M, EncodesOnlyTheDataChunk)
{
    // Chunks after the data chunk are not audio; skip counts apart.
    const Bytes pcm = stereo16(300);
    const Bytes file = wave(pcmFormat(1, 2, 48000, 4, 16), pcm, Bytes(), chunk("LIST", Bytes(64, 'i')));
    WaveToS302M encoder(sourceOf(file, 100));
    // skip counts bytes of PCM, not of packets: 400 bytes are 100 frames, and the encoding starts
    // at the frame after them.
    EXPECT_EQ(400u, encoder.skip(400));
    EXPECT_EQ(400u, encoder.absoluteOffset());
    const Bytes packets = encodeAll(encoder, 1 << 20);
    EXPECT_TRUE(encoder.endOfStream());
    Essence::AES3::S302M::Source decoder(sourceOf(packets));
    // Of the 1200 bytes, the 800 after the skip come back, with nothing from the LIST chunk.
    EXPECT_EQ(Bytes(pcm.begin() + 400, pcm.end()), drain(decoder));
    // Still the skipped bytes alone, although the rest has been encoded since.
    EXPECT_EQ(400u, encoder.absoluteOffset());
    EXPECT_EQ(0u, encoder.skip(100));
}

TEST(WaveToS302M, Refusals)
{
    Bytes extensible = pcmFormat(0xFFFE, 2, 48000, 4, 16);
    // 18 bytes carry the extensible tag but not the 40-byte record it calls for.
    extensible.resize(18);
    Bytes shortExtensible = extensible;
    Bytes fullExtensible = pcmFormat(0xFFFE, 2, 48000, 6, 24);
    // The 24 bytes that extend the 16-byte record to 40: extension size 22, 24 valid bits, channel
    // mask 3, then the 16-byte subformat, which starts with 1 for PCM.
    const Bytes tail = {22, 0, 24, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    fullExtensible.insert(fullExtensible.end(), tail.begin(), tail.end());
    Bytes floatExtensible = fullExtensible;
    // Offset 24 is the first byte of the subformat (16 + 2 + 2 + 4). A 3 there means float, while
    // the rest of the record stays as in the PCM one.
    floatExtensible[24] = 3;
    Bytes short12(12, 1);
    // Makes the tag read as 1, PCM, so that the length is what is refused.
    short12[0] = 1;
    short12[1] = 0;
    Bytes short14 = pcmFormat(1, 2, 48000, 4, 16);
    short14.resize(14);

    const char* invalid = "this -> preload (): Wave file contains invalid data";
    // A format that is not PCM or does not add up gives the general message: 16-bit stereo needs a
    // block align of 4, not 6. Consistent PCM that the encoder does not take gets a message of its
    // own, by depth or number of channels.
    struct Case {
        const char* name;
        Bytes file;
        int kind; // 0 InvalidFormat, 1 NotImplemented
        const char* message;
    } cases[] = {
        {"float, tag 3", readFile(fixture("float32.wav")), 0, invalid},
        {"float, extensible", readFile(fixture("float32_ext.wav")), 0, invalid},
        {"float, extensible 24-bit", wave(floatExtensible, Bytes(60, 0)), 0, invalid},
        {"A-law", readFile(fixture("alaw.wav")), 0, invalid},
        {"no channels", wave(pcmFormat(1, 0, 48000, 0, 16), stereo16(4)), 0, invalid},
        {"block align of 6 at 16-bit stereo", wave(pcmFormat(1, 2, 48000, 6, 16), stereo16(3)), 0, invalid},
        {"no bits", wave(pcmFormat(1, 2, 48000, 0, 0), stereo16(3)), 0, invalid},
        {"no data chunk", Bytes(), 0, invalid},
        {"20 bits", wave(pcmFormat(1, 2, 48000, 6, 20), Bytes(60, 0)), 1,
         "AES3 source still does not support 20 bit per sample. Please ask the Velmora project for support of "
         "this depth."},
        {"8 bits", wave(pcmFormat(1, 2, 48000, 2, 8), Bytes(60, 0)), 0,
         "SMPTE 302M does not support 8 bits per sample."},
        {"32 bits", wave(pcmFormat(1, 2, 48000, 8, 32), Bytes(64, 0)), 0,
         "SMPTE 302M does not support 32 bits per sample."},
        {"mono", wave(pcmFormat(1, 1, 48000, 2, 16), Bytes(60, 0)), 1, "SMPTE 302M encoding takes two channels, not 1."},
        {"eight channels", wave(pcmFormat(1, 8, 48000, 16, 16), Bytes(64, 0)), 1,
         "SMPTE 302M encoding takes two channels, not 8."},
        {"format chunk of 12 bytes", wave(short12, stereo16(2)), 0,
         "chunkLength >= sizeof (Wave::FormatBaseChunk): Wave file Format chunk is shorter than expected"},
        {"PCM format chunk of 14 bytes", wave(short14, stereo16(2)), 0,
         "headerSlice.size () >= sizeof (Wave::FormatPCMChunk): Wave PCM Format chunk is shorter than expected"},
        {"extensible format chunk of 18 bytes", wave(shortExtensible, stereo16(2)), 0,
         "headerSlice.size () >= sizeof (Wave::FormatExtensibleChunk): Wave Format Extensible Format chunk is "
         "shorter than expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveToS302M encoder(sourceOf(c.file));
        std::string message = "no throw";
        // -1 stands for no exception, so a case that passes unrefused fails on both comparisons
        // below.
        int kind = -1;
        try {
            // The first read is made without preload, so the refusal has to come from read itself.
            encoder.read(1000);
        } catch (const Exceptions::InvalidFormat& e) {
            kind = 0;
            message = VelmoraTest::N(e.message());
        } catch (const Exceptions::NotImplemented& e) {
            kind = 1;
            message = VelmoraTest::N(e.message());
        }
        EXPECT_EQ(c.kind, kind);
        EXPECT_EQ(c.message, message);
        // Failed once, failed for good.
        EXPECT_FALSE(c.kind == 0 && std::string(c.message) == invalid && encoder.preload());
    }

    // A 24-bit extensible PCM chunk is encoded.
    WaveToS302M encoder(sourceOf(wave(fullExtensible, Bytes(60, 0))));
    ASSERT_TRUE(encoder.preload());
    // 60 bytes are 10 frames of 6 bytes, and each becomes a 7-byte pair.
    EXPECT_EQ(4u + 70u, encoder.read(1000)->size());
}

TEST(WaveToS302M, ReadsOnlyTheFormatRecordOfALongFormatChunk)
{
    Bytes body = pcmFormat(1, 2, 48000, 4, 16);
    // The record is the first 16 bytes; the filler after it must not affect the format.
    body.resize(1 << 20, 0x5A);
    const Bytes pcm = stereo16(50);
    std::vector<unsigned long long> created;
    WaveToS302M encoder(sourceOf(wave(body, pcm), 4096, &created));
    ASSERT_TRUE(encoder.preload());
    // Checked before encoding, so the limit is on what preload does. A copy of the whole chunk
    // would show as 1048576.
    for (unsigned long long size : created)
        EXPECT_LE(size, 40u);
    // The round trip shows that the encoder found the data chunk past the long format chunk.
    Essence::AES3::S302M::Source decoder(sourceOf(encodeAll(encoder, 1 << 20)));
    EXPECT_EQ(pcm, drain(decoder));
}
