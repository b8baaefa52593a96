// Writing WAVE: exact header bytes, lengths after the data, PCMToWave's
// header in front of a PCM source, and outside readers of the files written.
#include "S331MTesting.h"

#include "DataIO/File/FileDataSink.h"
#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "Essence/Converters/PCMToWave.h"
#include "Essence/Wave/WaveWriter.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Value.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

using namespace Velmora;
using namespace EssenceTest;
using Essence::Converters::PCMToWave;
using Essence::Wave::WaveWriter;
using VelmoraTest::haveTool;
using VelmoraTest::hex;
using VelmoraTest::runCommand;

namespace {

// The sixteen bytes that close the 40-byte fmt chunk in the extensible cases below; the cases with
// a 16-byte fmt chunk have no such tail.
const char* PCM_GUID = "01 00 00 00 00 00 10 00 80 00 00 AA 00 38 9B 71";

// Copies what the sink holds. A null buffer gives an empty result, so no pointer arithmetic is
// done on null.
Bytes sinkBytes(const DataIO::Memory::MemoryDataSink& sink)
{
    const unsigned char* p = sink.rawBuffer();
    return p ? Bytes(p, p + sink.serializedSize()) : Bytes();
}

// Half-open: the byte at `to` is left out, so 40 to 44 gives four bytes. Nothing is checked here;
// both bounds must lie within the bytes and `from` must not exceed `to`.
Bytes range(const Bytes& bytes, size_t from, size_t to)
{
    return Bytes(bytes.begin() + from, bytes.begin() + to);
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A writer that adds one chunk of three bytes, so the data chunk starts odd.
class ListWriter : public WaveWriter {
public:
    using WaveWriter::WaveWriter;

protected:
    // Declares three bytes and writes just those three. The chunk ends on an odd offset, and the
    // pad byte is left to the base class, which SamplesAndPadding checks.
    void writeAdditionalChunks() override
    {
        writeChunkHeader("abc ", 3);
        sink_.write(reinterpret_cast<const unsigned char*>("xyz"), 3);
    }
    // Must agree with what writeAdditionalChunks puts out plus the pad: 8 for the chunk header, 3
    // of data, 1 of padding. The RIFF length expected below includes these 12 bytes.
    unsigned int headerSize() const override { return WaveWriter::headerSize() + 8 + 3 + 1; }
};

} // namespace

// Compares whole headers byte by byte. Both lengths are expected as FFFFFFFF because
// writeHeader(0) leaves them open.
TEST(WaveWriter, HeaderBytes)
{
    // The numbers in each header follow from bits, rate and channels. For 20-bit stereo a sample
    // takes 3 bytes, so a frame is 6 bytes and a second 48000 * 6 = 288000, or 00650400 in
    // little-endian order. The container size is then 24 bits (1800) and the valid bits 20 (1400).
    // The 8-bit and 16-bit cases use the short fmt chunk, the others the extensible one.
    struct Case {
        const char* name;
        unsigned short bits;
        unsigned rate;
        unsigned short channels;
        unsigned short tag;
        Bytes header;
    } cases[] = {
        {"16-bit stereo", 16, 48000, 2, 1,
         hex("52494646 FFFFFFFF 57415645 666d7420 10000000 0100 0200 80BB0000 00EE0200 0400 1000 64617461 FFFFFFFF")},
        {"24-bit mono, extensible", 24, 48000, 1, 1,
         concat({hex("52494646 FFFFFFFF 57415645 666d7420 28000000 FEFF 0100 80BB0000 80320200 0300 1800 1600 1800 "
                     "00000000"),
                 hex(PCM_GUID), hex("64617461 FFFFFFFF")})},
        {"20-bit stereo: 288000 bytes per second", 20, 48000, 2, 1,
         concat({hex("52494646 FFFFFFFF 57415645 666d7420 28000000 FEFF 0200 80BB0000 00650400 0600 1800 1600 1400 "
                     "00000000"),
                 hex(PCM_GUID), hex("64617461 FFFFFFFF")})},
        {"8-bit mono at 8 kHz", 8, 8000, 1, 1,
         hex("52494646 FFFFFFFF 57415645 666d7420 10000000 0100 0100 401F0000 401F0000 0100 0800 64617461 FFFFFFFF")},
        {"32-bit stereo", 32, 44100, 2, 1,
         concat({hex("52494646 FFFFFFFF 57415645 666d7420 28000000 FEFF 0200 44AC0000 20620500 0800 2000 1600 2000 "
                     "00000000"),
                 hex(PCM_GUID), hex("64617461 FFFFFFFF")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataIO::Memory::MemoryDataSink sink;
        WaveWriter writer(sink, c.bits, c.rate, c.channels, c.tag);
        writer.writeHeader(0);
        // A repeated call must add nothing: the sink is still expected to hold a single header.
        writer.writeHeader(0);
        EXPECT_EQ(c.header, sinkBytes(sink));
    }
}

// Follows one writer from open lengths to known ones: data in two parts, then the header written
// again with the byte count gathered on the way.
TEST(WaveWriter, LengthsAfterTheData)
{
    DataIO::Memory::MemoryDataSink sink;
    WaveWriter writer(sink, 16, 48000, 2, 1);
    const Bytes data(1000, 0x5A);
    DataIO::Memory::MemoryDataSource source(data.data(), data.size());
    // The value covers 600 of the 1000 bytes in the source, so handleData must stop at the length
    // of the value and not at the end of the source.
    KLV::Value value(source, 600);
    writer.handleData(value);
    const Bytes rest(data.begin() + 600, data.end());
    DataIO::Memory::MemoryDataSource restSource(rest.data(), rest.size());
    // The remaining 400 bytes go through a second value; the count has to add up over both calls,
    // 600 + 400 = 1000.
    KLV::Value restValue(restSource, rest.size());
    writer.handleData(restValue);
    EXPECT_EQ(1000u, writer.dataBytesWritten());
    // The first write put an open header in front.
    EXPECT_EQ(44u + 1000u, sink.serializedSize());
    // Bytes 40 to 44 are the length of the data chunk in the 44-byte header. It stays open until
    // updateHeader is called.
    EXPECT_EQ(hex("FFFFFFFF"), range(sinkBytes(sink), 40, 44));
    // The header goes to the current position of the sink. Nothing has moved that position here,
    // so a second header lands behind the data; to replace the first one a caller has to seek to
    // the start beforehand.
    writer.updateHeader();
    const Bytes all = sinkBytes(sink);
    ASSERT_EQ(44u + 1000u + 44u, all.size());
    // The second header starts at 44 + 1000 = 1044. Its RIFF length leaves out the first 8 bytes:
    // 44 - 8 + 1000 = 1036, which is 0x40C.
    const Bytes header(all.begin() + 1044, all.end());
    EXPECT_EQ(hex("52494646 0C040000"), Bytes(header.begin(), header.begin() + 8)); // 1036
    EXPECT_EQ(hex("64617461 E8030000"), Bytes(header.begin() + 36, header.end()));  // 1000
    // writeHeader with a length of its own.
    DataIO::Memory::MemoryDataSink other;
    WaveWriter known(other, 16, 48000, 2, 1);
    // A length given up front goes straight into the header, before any data has been written.
    known.writeHeader(1000);
    EXPECT_EQ(hex("52494646 0C040000"), range(sinkBytes(other), 0, 8));
}

// Checks how many bytes a sample takes at each depth, low byte first, and then the alignment of
// the data chunk behind an added chunk.
TEST(WaveWriter, SamplesAndPadding)
{
    struct Case {
        unsigned short bits;
        Bytes written;
    } cases[] = {{8, {0x56}}, {16, {0x56, 0x34}}, {20, {0x56, 0x34, 0x12}}, {24, {0x56, 0x34, 0x12}},
                 {32, {0x56, 0x34, 0x12, 0x00}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        DataIO::Memory::MemoryDataSink sink;
        WaveWriter writer(sink, c.bits, 48000, 1, 1);
        writer.writeHeader(0);
        // Measured and not assumed, since the header is 44 bytes for some depths and 68 for
        // others.
        const unsigned long long header = sink.serializedSize();
        // One value serves all depths: 8 bits keep only 0x56, 20 and 24 bits both take three
        // bytes, and 32 bits add the zero top byte.
        writer.writeSample(0x00123456);
        const Bytes all = sinkBytes(sink);
        EXPECT_EQ(c.written, range(all, header, all.size()));
    }

    // An added chunk of odd length: a pad byte before the data chunk.
    DataIO::Memory::MemoryDataSink sink;
    ListWriter writer(sink, 16, 48000, 2, 1);
    writer.writeHeader(8);
    const Bytes all = sinkBytes(sink);
    ASSERT_EQ(44u + 12u, all.size());
    // The added chunk follows the 12-byte RIFF start and the 24-byte fmt chunk, so it begins at
    // 36. The 00 after 78797A is the pad; the declared length stays 3.
    EXPECT_EQ(hex("61626320 03000000 78797A 00 64617461 08000000"), Bytes(all.begin() + 36, all.end()));
    // The header is 44 + 12 = 56 bytes. Without its first 8 that leaves 48, and the 8 data bytes
    // bring the RIFF length to 56, or 0x38.
    EXPECT_EQ(hex("38000000"), Bytes(all.begin() + 4, all.begin() + 8)); // 8 + 48
}

// Sends more data than a 32-bit length can express and checks that the header keeps its open
// lengths instead of wrapped ones.
TEST(WaveWriter, OpenLengthPastFourGibibytes)
{
    // A sink that counts and keeps only the last header written.
    class CountingSink : public DataIO::DataSink {
    public:
        void write(const unsigned char* buffer, unsigned long long howMuch) override
        {
            // Small writes are appended, so a header that arrives in several pieces is still
            // collected whole. Larger blocks are only counted, which keeps gigabytes of data out
            // of memory.
            if (howMuch <= 64)
                last.insert(last.end(), buffer, buffer + howMuch);
            at += howMuch;
        }
        unsigned long long absoluteOffset() const override { return at; }
        unsigned long long at = 0;
        Bytes last;
    } sink;
    WaveWriter writer(sink, 16, 48000, 2, 1);
    writer.writeHeader(0);
    // 4 GiB + 1 MiB of zeros.
    class Repeat : public DataIO::BoundedDataSource {
    public:
        // Produces `n` zero bytes without storing them. Both read and skip are cut to what is
        // left, and the stream ends when `left` reaches zero.
        explicit Repeat(unsigned long long n) : left(n) {}
        unsigned long long absoluteOffset() const override { return 0; }
        bool endOfStream() const override { return left == 0; }
        unsigned long long read(unsigned char* buffer, unsigned long long howMuch) override
        {
            const unsigned long long n = howMuch < left ? howMuch : left;
            std::memset(buffer, 0, n);
            left -= n;
            return n;
        }
        unsigned long long skip(unsigned long long howMuch) override
        {
            const unsigned long long n = howMuch < left ? howMuch : left;
            left -= n;
            return n;
        }
        unsigned long long remaining() const override { return left; }
        void discard() override { left = 0; }
        unsigned long long left;
    };
    // 4296015872 bytes, above the 32-bit maximum of 4294967295. Cut to 32 bits it would read as
    // 1048576, a plausible but wrong length.
    const unsigned long long total = (4ULL << 30) + (1 << 20);
    Repeat repeat(total);
    KLV::Value value(repeat, total);
    writer.handleData(value);
    EXPECT_EQ(total, writer.dataBytesWritten());
    // Drops the first header and whatever small data writes were kept, so that only the output of
    // updateHeader is examined.
    sink.last.clear();
    writer.updateHeader();
    ASSERT_EQ(44u, sink.last.size());
    EXPECT_EQ(hex("FFFFFFFF"), Bytes(sink.last.begin() + 4, sink.last.begin() + 8));
    EXPECT_EQ(hex("FFFFFFFF"), Bytes(sink.last.begin() + 40, sink.last.end()));
}

// Reads and skips through PCMToWave, which presents the header and the PCM bytes as one stream
// with one running offset.
TEST(PCMToWave, HeaderInFrontOfThePCM)
{
    // 30 frames of 2 channels at 2 bytes make 120 bytes. The samples count 0, 1, 2 and so on, so a
    // shifted result shows up as a mismatch.
    const Bytes pcm = pcm16(30, 2, [](size_t i, unsigned c) { return static_cast<unsigned>(i * 2 + c); });
    // 16 bits, 2 channels, 4 bytes per frame, 48000 frames and 192000 bytes per second, tag 1.
    PCMToWave::WaveHeaderStructure format = {16, 2, 4, 48000, 192000, 1};
    {
        PCMToWave wave(sourceOf(pcm, 7), format);
        EXPECT_EQ(44u, wave.headerLength());
        EXPECT_EQ(0u, wave.absoluteOffset());
        // The header comes as one slice even though only 10 bytes are asked for, so callers must
        // go by the size of the slice and not by their request.
        Templates::auto_ptr<DataIO::Slice> header = wave.read(10);
        EXPECT_EQ(hex("52494646 FFFFFFFF 57415645 666d7420 10000000 0100 0200 80BB0000 00EE0200 0400 1000 64617461 "
                      "FFFFFFFF"),
                  bytesOf(*header));
        EXPECT_EQ(44u, wave.absoluteOffset());
        EXPECT_EQ(pcm, drain(wave));
        EXPECT_EQ(44u + pcm.size(), wave.absoluteOffset());
    }
    // 24 bits: the extensible form, 68 bytes.
    PCMToWave::WaveHeaderStructure format24 = {24, 1, 3, 48000, 144000, 1};
    PCMToWave wave24(sourceOf(Bytes(9, 1)), format24);
    // 68 is 12 for the RIFF start, 8 + 40 for the fmt chunk and 8 for the data chunk header.
    EXPECT_EQ(68u, wave24.read(1)->size());
    EXPECT_EQ(Bytes(9, 1), drain(wave24));

    // skip across the header: a part of it, the rest and into the PCM.
    struct Case {
        // Skips are made in order and each must return its entry in `skipped`. Skipping 50 passes
        // the 44 header bytes and 6 PCM bytes. In the last case 164 bytes reach the end, so the
        // further 5 return 0.
        std::vector<unsigned long long> skips;
        std::vector<unsigned long long> skipped;
        size_t firstPcmByte; // of what the next read returns
        // Set when the skips stop inside the header, so that the next read starts with what
        // remains of it.
        bool headerRest;
    } cases[] = {
        {{44}, {44}, 0, false},
        {{50}, {50}, 6, false},
        {{10, 34}, {10, 34}, 0, false},
        {{10, 40}, {10, 40}, 6, false},
        {{10}, {10}, 0, true},
        {{44 + 120, 5}, {44 + 120, 0}, 120, false},
    };
    for (const Case& c : cases) {
        PCMToWave wave(sourceOf(pcm, 16), format);
        unsigned long long at = 0;
        for (size_t i = 0; i < c.skips.size(); ++i) {
            EXPECT_EQ(c.skipped[i], wave.skip(c.skips[i]));
            at += c.skipped[i];
        }
        // The offset counts header and PCM bytes alike, and only those really skipped.
        EXPECT_EQ(at, wave.absoluteOffset());
        const Bytes rest = drain(wave);
        if (c.headerRest) {
            // 10 of 44 header bytes are gone, so 34 remain and the PCM starts at index 34 of the
            // rest.
            ASSERT_EQ(44u - 10u + pcm.size(), rest.size());
            EXPECT_EQ(Bytes(pcm.begin(), pcm.end()), Bytes(rest.begin() + 34, rest.end()));
        } else {
            EXPECT_EQ(Bytes(pcm.begin() + c.firstPcmByte, pcm.end()), rest);
        }
    }

    // An empty PCM source still gives its header.
    PCMToWave empty(sourceOf(Bytes()), format);
    // The end is not reached until the header has been delivered, even with no PCM behind it.
    EXPECT_FALSE(empty.endOfStream());
    EXPECT_EQ(44u, drain(empty).size());
    EXPECT_TRUE(empty.endOfStream());
}

// Bad formats must be refused in the constructors, with the exact message; no data is written
// here.
TEST(WaveWriter, Refusals)
{
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* message;
    } cases[] = {
        {"writer, 33 bits",
         [] {
             DataIO::Memory::MemoryDataSink sink;
             WaveWriter w(sink, 33, 48000, 2, 1);
         },
         "Number of bits per sample is not supported"},
        {"writer, no channels",
         [] {
             DataIO::Memory::MemoryDataSink sink;
             WaveWriter w(sink, 16, 48000, 0, 1);
         },
         "A WAVE format needs at least one channel"},
        {"writer, frame beyond 65535 bytes",
         [] {
             DataIO::Memory::MemoryDataSink sink;
             // 20000 channels of 4 bytes make 80000 bytes a frame, above the 65535 that the 16-bit
             // block align can hold.
             WaveWriter w(sink, 32, 48000, 20000, 1);
         },
         "A WAVE frame of 20000 channels of 4 bytes does not fit its 16-bit block align"},
        {"PCMToWave, 33 bits", [] { PCMToWave p(sourceOf(Bytes()), PCMToWave::WaveHeaderStructure{33, 2, 10, 48000, 0, 1}); },
         "Number of bits per sample is not supported"},
        {"PCMToWave, no channels", [] { PCMToWave p(sourceOf(Bytes()), PCMToWave::WaveHeaderStructure{16, 0, 0, 48000, 0, 1}); },
         "A WAVE format needs at least one channel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays in place if nothing is thrown, so a missing refusal fails the comparison below
        // with a readable text.
        std::string message = "no throw";
        try {
            c.make();
        } catch (const Exceptions::InvalidValue& e) {
            message = VelmoraTest::N(e.message());
        }
        EXPECT_EQ(c.message, message);
    }
}

// ffprobe and sox read the files written; ffmpeg and sox give their payload back.
TEST(WaveWriter, OutsideReadersOfTheFilesWritten)
{
    if (!haveTool("ffprobe") || !haveTool("ffmpeg") || !haveTool("sox"))
        GTEST_SKIP() << "ffmpeg or sox missing (.ci/run installs them)";
    VelmoraTest::TempDir dir;
    struct Case {
        const char* name;
        unsigned short bits;
        unsigned short channels;
        unsigned rate;
        const char* codec;
        const char* raw; // ffmpeg's raw format of the same samples
    } cases[] = {
        {"s16.wav", 16, 2, 48000, "pcm_s16le", "s16le"},
        {"s24.wav", 24, 2, 48000, "pcm_s24le", "s24le"},
        {"s24mono.wav", 24, 1, 44100, "pcm_s24le", "s24le"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name);
        Bytes payload;
        const unsigned bytes = c.bits / 8;
        // 4801 frames of varying bytes; adding i >> 8 keeps the pattern from repeating every 256
        // samples. In the mono 24-bit case the payload is 4801 * 3 = 14403 bytes, an odd length.
        for (unsigned i = 0; i < 4801u * c.channels; ++i)
            for (unsigned b = 0; b < bytes; ++b)
                payload.push_back(static_cast<unsigned char>(i * 37 + b * 101 + (i >> 8)));
        {
            DataIO::File::FileDataSink sink(VelmoraTest::W(path.c_str()).c_str(), false, 4096);
            WaveWriter writer(sink, c.bits, c.rate, c.channels, 1);
            // Pieces of 1000 bytes do not line up with 3-byte samples, so handleData has to carry
            // on across values that end inside a sample.
            for (size_t at = 0; at < payload.size(); at += 1000) {
                const size_t n = payload.size() - at < 1000 ? payload.size() - at : 1000;
                DataIO::Memory::MemoryDataSource source(payload.data() + at, n);
                KLV::Value value(source, n);
                writer.handleData(value);
            }
            // updateHeader writes where the sink stands, so the position must return to 0 first.
            // The final header has the size of the open one and overwrites it without touching the
            // data.
            sink.seek(0);
            writer.updateHeader();
            sink.flush();
        }
        const std::string q = "'" + path + "'";
        const std::string streams =
            runCommand("ffprobe -v error -show_entries stream=codec_name,sample_rate,channels,bits_per_sample "
                "-of default=nw=1 " + q);
        EXPECT_NE(std::string::npos, streams.find(std::string("codec_name=") + c.codec)) << streams;
        EXPECT_NE(std::string::npos, streams.find("sample_rate=" + std::to_string(c.rate))) << streams;
        EXPECT_NE(std::string::npos, streams.find("channels=" + std::to_string(c.channels))) << streams;
        EXPECT_NE(std::string::npos, streams.find("bits_per_sample=" + std::to_string(c.bits))) << streams;
        EXPECT_EQ(std::to_string(c.rate) + "\n", runCommand("sox --i -r " + q));
        EXPECT_EQ(std::to_string(c.channels) + "\n", runCommand("sox --i -c " + q));
        EXPECT_EQ(std::to_string(c.bits) + "\n", runCommand("sox --i -b " + q));
        // Counted per channel: 16-bit stereo gives 4801 * 4 = 19204 data bytes, or 4801 frames. A
        // wrong data length in the header would show here.
        EXPECT_EQ(std::to_string(4801) + "\n", runCommand("sox --i -s " + q));

        const std::string ffraw = dir.file((std::string(c.name) + ".ff.raw").c_str());
        // The raw format has the same sample layout as the file, so ffmpeg must return the payload
        // unchanged.
        runCommand("ffmpeg -v error -y -i " + q + " -f " + c.raw + " '" + ffraw + "'");
        EXPECT_TRUE(payload == readFile(ffraw));
        const std::string soxraw = dir.file((std::string(c.name) + ".sox.raw").c_str());
        runCommand("sox " + q + " -t raw '" + soxraw + "'");
        EXPECT_TRUE(payload == readFile(soxraw));
    }
}
