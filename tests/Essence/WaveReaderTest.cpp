// Reading WAVE files: the data served is the data chunk, for sox's and
// ffmpeg's files; the PCM reader's format and its refusals.
#include "EssenceTesting.h"

#include "Essence/Converters/PCMWaveReader.h"
#include "Essence/Wave/WaveReader.h"
#include "Exceptions/Exceptions.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Velmora;
using namespace EssenceTest;
using Essence::Converters::S331MMuxHelpers::PCMWaveReader;
using Essence::Wave::WaveReader;

namespace {

// Counts the chunks the walker hands to each handler.
class RecordingWaveReader : public WaveReader {
public:
    using WaveReader::WaveReader;
    // The handlers note the length and read nothing of the chunk, so the base class has to step
    // over each body by itself to find the next header.
    void handleFormatChunk(unsigned long long length) override { formats.push_back(length); }
    void handleBroadcastExtensionChunk(unsigned long long length) override { bext.push_back(length); }
    void handleDataChunkBegin(unsigned long long length) override { data.push_back(length); }
    void handleUnknownChunk(const unsigned char* id, unsigned long long) override
    {
        // The id is four bytes with no terminator, so the string is built from a range. Trailing
        // spaces stay, as in "odd ".
        unknown.push_back(std::string(id, id + 4));
    }
    std::vector<unsigned long long> formats, bext, data;
    std::vector<std::string> unknown;
};

// Two samples per frame, 4 bytes in all, starting 13, 990, 1967. The step is odd, so the low 16
// bits do not repeat within 65536 samples, and lost or shifted data shows up in a comparison.
Bytes stereo16(size_t frames)
{
    Bytes out;
    for (size_t i = 0; i < 2 * frames; ++i)
        put16(out, static_cast<unsigned>(i * 977 + 13));
    return out;
}

// Turns the expected exception into a string that can be compared. Other exception types pass
// through to the test, and a call that does not throw gives a text that matches no expected
// message.
std::string messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exceptions::InvalidFormat& e) {
        return VelmoraTest::N(e.message());
    }
    return "no InvalidFormat";
}

} // namespace

TEST(WaveReader, ServesTheDataChunkOfRealFiles)
{
    // validBits is what the reader should report, which can be less than the sample's width;
    // unknown lists the ids for the unknown-chunk handler in file order; bext is the number of
    // broadcast extension chunks.
    struct Case {
        const char* name;
        unsigned validBits;
        std::vector<std::string> unknown;
        size_t bext;
    } cases[] = {
        {"pcm16_stereo", 16, {}, 0},
        {"pcm24_ext_fact", 24, {"fact"}, 0},
        {"pcm24_valid20", 20, {}, 0},
        {"pcm16_list_info", 16, {"LIST"}, 0},
        {"pcm16_bext", 16, {}, 1},
        {"pcm16_piped", 16, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string wav = std::string(c.name) + ".wav";
        // The .pcm file holds the bytes the data chunk should serve, and the probe text gives the
        // format values to compare with.
        const Bytes expected = readFile(fixture(std::string(c.name) + ".pcm"));
        std::map<std::string, std::string> probed = probe(std::string(c.name) + ".txt");

        PCMWaveReader reader(fileSource(wav));
        // The format accessors below are read after preload has succeeded, since it is what parses
        // the format chunk.
        ASSERT_TRUE(reader.preload());
        const unsigned channels = std::stoul(probed["channels"]);
        const unsigned bits = std::stoul(probed["bits_per_sample"]);
        const unsigned rate = std::stoul(probed["sample_rate"]);
        EXPECT_EQ(channels, reader.numberOfChannels());
        EXPECT_EQ(bits, reader.bitsPerSample());
        EXPECT_EQ(rate, reader.samplesPerSecond());
        // Differs from bitsPerSample for pcm24_valid20, where 20 valid bits sit in 24-bit samples.
        EXPECT_EQ(c.validBits, reader.validBitsPerSample());
        EXPECT_EQ(channels * bits / 8, reader.numberBlockAlign());
        // At 48000 Hz, 16-bit stereo gives a block of 4 bytes and 192000 bytes per second.
        EXPECT_EQ(rate * channels * bits / 8, reader.avgBytesPerSecond());
        EXPECT_EQ(expected, drain(reader, 1000));
        // The offset counts bytes of the data chunk, not of the file, so the headers before it do
        // not add to it.
        EXPECT_EQ(expected.size(), reader.absoluteOffset());
        EXPECT_TRUE(reader.endOfStream());

        // A second pass over the same file with the recording reader, to check which chunks are
        // met as well as the data served.
        RecordingWaveReader walker(sourceOf(readFile(fixture(wav)), 333));
        EXPECT_EQ(expected, drain(walker, 4096));
        // The plain PCM files have a format chunk of 16 bytes, the extensible ones of 40.
        EXPECT_EQ(std::vector<unsigned long long>{c.name == std::string("pcm16_stereo") ||
                                                          c.name == std::string("pcm16_list_info") ||
                                                          c.name == std::string("pcm16_bext") ||
                                                          c.name == std::string("pcm16_piped")
                                                      ? 16ull
                                                      : 40ull},
                  walker.formats);
        EXPECT_EQ(c.unknown, walker.unknown);
        EXPECT_EQ(c.bext, walker.bext.size());
        EXPECT_EQ(1u, walker.data.size());
    }
}

TEST(WaveReader, OddChunkPadAndSecondDataChunk)
{
    // An odd chunk of 3 bytes and its pad byte before the data chunk, and a
    // second data chunk (11 22 33 44) after it.
    const Bytes file = readFile(fixture("pcm16_odd_chunk.wav"));
    // The data starts at 0x38 = 56: 12 bytes of RIFF header, 24 of format chunk, 12 of odd chunk
    // (8 header, 3 body, 1 pad) and 8 of data header. A reader that missed the pad byte would look
    // for the data header one byte early.
    const Bytes expected(file.begin() + 0x38, file.begin() + 0x38 + 80);
    RecordingWaveReader reader(fileSource("pcm16_odd_chunk.wav"));
    // 7 does not divide 80, so the last piece is shorter than the rest.
    EXPECT_EQ(expected, drain(reader, 7));
    EXPECT_EQ(std::vector<std::string>{"odd "}, reader.unknown);
    // The second data chunk is met on the way to the end, but not served.
    EXPECT_EQ((std::vector<unsigned long long>{80, 4}), reader.data);
    EXPECT_EQ(WaveReader::EndOfFile, reader.nextChunk());
    // With the walk over, read gives a null pointer, not the empty slice that marks the end of the
    // data.
    EXPECT_EQ(nullptr, reader.read(100).get());
}

TEST(WaveReader, ReadSizesAndTheEnd)
{
    // 250 frames are 1000 bytes, less than one read of 4096 asks for.
    const Bytes data = stereo16(250);
    RecordingWaveReader reader(sourceOf(wave(pcmFormat(1, 2, 48000, 4, 16), data), 300));
    Bytes got;
    for (;;) {
        Templates::auto_ptr<DataIO::Slice> slice = reader.read(4096);
        // The end of the data comes as an empty slice, so a null pointer here would be an error.
        ASSERT_TRUE(slice.get());
        if (slice->size() == 0)
            break;
        got.insert(got.end(), slice->begin(), slice->end());
    }
    EXPECT_EQ(data, got);
    EXPECT_TRUE(reader.endOfStream());

    // A stream that runs on past the data chunk's length: the length rules.
    Bytes longer = wave(pcmFormat(1, 2, 48000, 4, 16), data, Bytes(), chunk("LIST", Bytes(30, 'x')));
    RecordingWaveReader bounded(sourceOf(longer, 64));
    // skip moves the offset just as reading does, and the drain below goes on from byte 400.
    EXPECT_EQ(400u, bounded.skip(400));
    EXPECT_EQ(400u, bounded.absoluteOffset());
    EXPECT_EQ(Bytes(data.begin() + 400, data.end()), drain(bounded, 1 << 20));
    // The chunk after the data is handed to its handler while draining, but its bytes are not
    // served.
    EXPECT_EQ(std::vector<std::string>{"LIST"}, bounded.unknown);
    // Nothing is left to skip, so the count returned is 0.
    EXPECT_EQ(0u, bounded.skip(10));
}

TEST(WaveReader, DataThatRunsToTheEndOfTheInput)
{
    const Bytes data = stereo16(100);
    Bytes file = wave(pcmFormat(1, 2, 48000, 4, 16), Bytes());
    // With no data, the file ends in the data chunk's 4-byte length. It is replaced with the
    // largest value and the samples go after it, so the claimed length is far beyond the input and
    // the end of the input has to stop the read.
    file.erase(file.end() - 4, file.end());
    put32(file, 0xFFFFFFFF);
    file.insert(file.end(), data.begin(), data.end());
    PCMWaveReader reader(sourceOf(file, 100));
    ASSERT_TRUE(reader.preload());
    EXPECT_EQ(data, drain(reader, 1 << 20));
}

TEST(WaveReader, NotWave)
{
    // The first two have one wrong tag each in a full 12-byte header, the third stops one byte
    // short of that header, and the last has nothing at all.
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"RIFX", Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'd', 'a', 't', 'a', 0, 0, 0, 0}},
        {"AVI ", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' ', 'd', 'a', 't', 'a', 0, 0, 0, 0}},
        {"eleven bytes", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V'}},
        {"empty", Bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WaveReader reader(sourceOf(c.bytes));
        EXPECT_FALSE(reader.preload());
        // Input that is not WAVE is reported by return values, not by exceptions: null from read,
        // 0 from skip, and the stream at its end.
        EXPECT_EQ(nullptr, reader.read(100).get());
        EXPECT_EQ(0u, reader.skip(100));
        EXPECT_TRUE(reader.endOfStream());
        PCMWaveReader pcm(sourceOf(c.bytes));
        EXPECT_FALSE(pcm.preload());
    }
}

TEST(WaveReader, TruncatedChunkHeaderEndsTheWalk)
{
    Bytes file = wave(pcmFormat(1, 2, 48000, 4, 16), stereo16(4));
    // Three bytes cannot hold an 8-byte chunk header. The walk ends there without an error, and
    // the samples before it are still served.
    const Bytes tail = {'L', 'I', 'S'};
    file.insert(file.end(), tail.begin(), tail.end());
    WaveReader reader(sourceOf(file));
    EXPECT_EQ(stereo16(4), drain(reader));
    EXPECT_TRUE(reader.endOfStream());
    EXPECT_EQ(WaveReader::EndOfFile, reader.nextChunk());
}

TEST(PCMWaveReader, Refusals)
{
    Bytes extensible16 = pcmFormat(0xFFFE, 2, 48000, 4, 16);
    // An extensible record needs 40 bytes and a plain PCM one 16, so 18 and 14 are too short for
    // the tags they carry, yet long enough to get past the check on the base record that the
    // 12-byte case fails.
    extensible16.resize(18);
    Bytes pcm14 = pcmFormat(1, 2, 48000, 4, 16);
    pcm14.resize(14);
    struct Case {
        const char* name;
        Bytes file;
        const char* message;
    } cases[] = {
        {"format chunk of 12 bytes", wave(Bytes(12, 1), stereo16(2)),
         "chunkLength >= sizeof (FormatBaseChunk): Wave file Format chunk is shorter than expected"},
        {"PCM format chunk of 14 bytes",
         wave(pcm14, stereo16(2)),
         "formatChunk -> size () >= sizeof (FormatPCMChunk): Wave file Format PCM chunk is shorter than expected"},
        {"extensible format chunk of 18 bytes", wave(extensible16, stereo16(2)),
         "formatChunk -> size () >= sizeof (FormatExtensibleChunk): Wave file Format Extensible chunk is shorter "
         "than expected"},
        {"float, tag 3 (sox)", readFile(fixture("float32.wav")), "Wave file does not contain PCM essence"},
        {"A-law, tag 6 (sox)", readFile(fixture("alaw.wav")), "Wave file does not contain PCM essence"},
        {"float, extensible (ffmpeg)", readFile(fixture("float32_ext.wav")),
         "::memcmp (format -> subFormat, FORMAT_EXTENSIBLE_PCM_LABEL, sizeof (FORMAT_EXTENSIBLE_PCM_LABEL)) == 0: "
         "Wave file does not contain PCM essence"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // preload and read both parse the format, so both must raise the same error. Each gets a
        // new reader, so that the second result does not depend on the first failure.
        EXPECT_EQ(c.message, messageOf([&] {
                      PCMWaveReader reader(sourceOf(c.file));
                      reader.preload();
                  }));
        EXPECT_EQ(c.message, messageOf([&] {
                      PCMWaveReader reader(sourceOf(c.file));
                      reader.read(100);
                  }));
    }
}

TEST(PCMWaveReader, ChunkOrder)
{
    // A bext chunk before the format chunk is skipped whole.
    Bytes bext = chunk("bext", Bytes(602, 'b'));
    // The RIFF size stays 0; the walk goes by the lengths of the chunks.
    Bytes file = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    file.insert(file.end(), bext.begin(), bext.end());
    Bytes rest = wave(pcmFormat(1, 2, 44100, 4, 16), stereo16(10));
    // Drops the 12-byte RIFF header of the second file, so that its chunks follow bext directly.
    file.insert(file.end(), rest.begin() + 12, rest.end());
    PCMWaveReader reader(sourceOf(file, 100));
    ASSERT_TRUE(reader.preload());
    EXPECT_EQ(44100u, reader.samplesPerSecond());
    EXPECT_EQ(stereo16(10), drain(reader));

    // A data chunk before the format chunk: no format.
    Bytes dataFirst = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    // Both chunks are well formed, so their order alone makes preload fail.
    Bytes d = chunk("data", stereo16(3)), f = chunk("fmt ", pcmFormat(1, 2, 48000, 4, 16));
    dataFirst.insert(dataFirst.end(), d.begin(), d.end());
    dataFirst.insert(dataFirst.end(), f.begin(), f.end());
    PCMWaveReader late(sourceOf(dataFirst));
    EXPECT_FALSE(late.preload());
}

TEST(PCMWaveReader, ReadsOnlyTheFormatRecordOfALongFormatChunk)
{
    // A format chunk that claims a megabyte: the reader copies its 40 record
    // bytes at most, never the whole chunk.
    Bytes body = pcmFormat(1, 2, 48000, 4, 16);
    // The 0x5A filler starts after the 16 bytes of the PCM record, which stay valid.
    body.resize(1 << 20, 0x5A);
    const Bytes file = wave(body, stereo16(50));
    std::vector<unsigned long long> created;
    PCMWaveReader reader(sourceOf(file, 4096, &created));
    ASSERT_TRUE(reader.preload());
    EXPECT_EQ(2u, reader.numberOfChannels());
    EXPECT_EQ(stereo16(50), drain(reader));
    // Checked after the drain, so the limit covers the whole run. A copy of the full format chunk
    // would show as 1048576.
    for (unsigned long long size : created)
        EXPECT_LE(size, 40u);
}
