// A file read through tiny slices, searched for start codes, parsed as bit
// fields after each code and recorded through a tee: every byte arrives once,
// in order, and every block is released.
#include "SliceTestSupport.h"

#include "DataIO/BitSliceReader.h"
#include "DataIO/BufferSliceSource.h"
#include "DataIO/File/FileSliceSource.h"
#include "DataIO/SliceSourceTee.h"
#include "DataIO/SyncWordFinder.h"
#include "TestSupport.h"

#include <Ostrand/Framework/Framework.h>
#include <gtest/gtest.h>

#include <fstream>
#include <random>

using namespace SliceTest;
using namespace Velmora::DataIO;

namespace {

// Runs generated start-code units through a chain of sources: the file source gives tiny blocks,
// VaryingRequests varies the sizes asked for, the tee records, and a bit reader with a sync word
// finder parses. startCodeStream keeps each Header it wrote, and runPipeline compares the parsed
// fields with them. Parsed and recorded bytes are gathered separately, and both must equal the
// file. The test repeats the run to compare allocation counts, and checks that no block stays
// alive.
struct Header {
    unsigned width, height, aspect, rate;
};

// Units of 00 00 01 B3, a 32-bit header (12-bit width and height, 4-bit aspect
// and rate) and a payload that holds no start code.
Bytes startCodeStream(std::vector<Header>& headers)
{
    // The fixed seed makes each test run build the same stream.
    std::mt19937 engine(2024);
    // Two bytes before the first unit make the finder skip something before its first match.
    Bytes stream = {0x47, 0x11};
    for (int unit = 0; unit < 120; ++unit) {
        auto draw = [&engine](unsigned base, unsigned range) { return base + static_cast<unsigned>(engine() % range); };
        // Widths and heights lie in 0x100..0xFFF and fit 12 bits; aspect and rate lie in 1..15.
        // The minimums also keep the header's first, second and fourth bytes from being zero, so a
        // header can never look like a start code.
        Header h{draw(0x100, 0xE00), draw(0x100, 0xE00), draw(1, 15), draw(1, 15)};
        headers.push_back(h);
        unsigned bits = h.width << 20 | h.height << 8 | h.aspect << 4 | h.rate;
        Bytes unitBytes = {0x00, 0x00, 0x01, 0xB3, static_cast<unsigned char>(bits >> 24),
                           static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 8),
                           static_cast<unsigned char>(bits)};
        stream.insert(stream.end(), unitBytes.begin(), unitBytes.end());
        // The payload has 0 to 299 bytes with values from 2 to 255. Without zeros or ones it
        // cannot form 00 00 01, not even together with the header before it.
        for (unsigned n = engine() % 300; n > 0; --n)
            stream.push_back(static_cast<unsigned char>(2 + engine() % 254));
    }
    return stream;
}

// Asks its source for 1, 2, 3, 4, 5, 1, ... bytes in turn.
class VaryingRequests : public SliceSource {
public:
    explicit VaryingRequests(SliceSource& inner) : inner_(inner) {}
    // The size the caller asks for is ignored, so readers above must cope with getting fewer or
    // more bytes than they wanted.
    SlicePtr read(unsigned long long) override { return inner_.read(1 + next_++ % 5); }
    unsigned long long absoluteOffset() const override { return inner_.absoluteOffset(); }
    bool endOfStream() const override { return inner_.endOfStream(); }
    unsigned long long skip(unsigned long long n) override { return inner_.skip(n); }

private:
    // Only a reference: the inner source must outlive this wrapper.
    SliceSource& inner_;
    unsigned next_ = 0;
};

// One run of the pipeline; returns the bytes the parser saw and the bytes the
// tee recorded.
void runPipeline(const std::string& path, CountingBlockFactory& factory, const std::vector<Header>& headers,
                 Bytes& parsed, Bytes& recorded)
{
    auto wide = VelmoraTest::W(path.c_str());
    // Blocks hold 1 to 5 bytes, so start codes and headers are often split across several blocks.
    File::FileSliceSource file(wide.c_str(), share(factory), 1, 5);
    VaryingRequests varying(file);
    // The same object serves as the tee's sink and later as the source for the replay. The shared
    // pointer owns it; the raw pointer stays for the tee and for close().
    BufferSliceSource* record = new BufferSliceSource();
    Velmora::Templates::SharedPtr<SliceSource> recordShared(record, true);
    // varying lives on the stack, so the inner pointer does not own it, while the outer one owns
    // the new tee.
    Velmora::Templates::SharedPtr<SliceSource> tee(new SliceSourceTee(
                                                       Velmora::Templates::SharedPtr<SliceSource>(&varying, false),
                                                       record),
                                                   true);
    BitSliceReader reader(tee);
    // The finder compares the low 24 bits of a word whose first byte is the lowest: 00 00 01 B3
    // reads as 0xB3010000, and masked with 0xFFFFFF it gives 0x10000. The fourth byte can be
    // anything and is checked separately below.
    SyncWordFinder finder(reader, 0x10000, 0xFFFFFF);

    Chain everything;
    size_t unit = 0;
    for (;;) {
        SyncResult result;
        bool found = finder.find(1ULL << 36, result);
        // The bytes passed over are added before the result is tested, because the last payload
        // arrives with the search that finds nothing.
        everything.push_back(result.data);
        if (!found)
            break;
        SCOPED_TRACE(testing::Message() << "unit " << unit);
        ASSERT_EQ(result.word, 0xB3010000u);
        ASSERT_LT(unit, headers.size());
        // find leaves the start code itself unread, so its four bytes are taken here.
        everything.push_back(reader.readAligned(4));
        unsigned char field[2] = {0, 0};
        reader.readBits(12, field);
        // Bits arrive left-aligned in the buffer: a width of 0x123 fills it with 0x12 0x30, and
        // 0x12 << 4 | 0x30 >> 4 gives 0x123 again.
        EXPECT_EQ((field[0] << 4 | field[1] >> 4), static_cast<int>(headers[unit].width));
        reader.readBits(12, field);
        EXPECT_EQ((field[0] << 4 | field[1] >> 4), static_cast<int>(headers[unit].height));
        reader.readBits(4, field);
        EXPECT_EQ(field[0] >> 4, static_cast<int>(headers[unit].aspect));
        reader.skipBits(4);
        // The bit reads add nothing to everything, so the header's bytes are collected here. 12 +
        // 12 + 4 + 4 bits end on a byte boundary, ready for the next search.
        reader.readCache(everything);
        ++unit;
    }
    EXPECT_EQ(unit, headers.size());
    EXPECT_TRUE(reader.endOfStream());
    parsed = bytesOf(everything);

    // Once closed, the queue reports its end when drained, so the replay runs through to a
    // finished source.
    record->close();
    SliceReader replay(recordShared);
    Chain all;
    replay.read(~0ULL, all);
    recorded = bytesOf(all);
}

} // namespace

TEST(SlicePipeline, FileToParserAndTeeDeliversEveryByteOnce)
{
    VelmoraTest::TempDir dir;
    std::vector<Header> headers;
    Bytes stream = startCodeStream(headers);
    std::string path = dir.file("elementary.bin");
    {
        // The block closes the stream, and so flushes the file, before the pipeline opens it.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
    }

    CountingBlockFactory factory;
    Bytes parsed, recorded;
    runPipeline(path, factory, headers, parsed, recorded);
    EXPECT_EQ(parsed, stream);
    EXPECT_EQ(recorded, stream);
    EXPECT_EQ(factory.live(), 0);

    // Thousands of slices per run, yet a warm pool makes a run cost only its
    // handful of fixed objects.
    using Ostrand::Framework::Testing::allocationCount;
    // The run above filled the pools, so the count starts with the second run; the third must cost
    // exactly the same.
    unsigned long long before = allocationCount();
    runPipeline(path, factory, headers, parsed, recorded);
    unsigned long long second = allocationCount() - before;
    before = allocationCount();
    runPipeline(path, factory, headers, parsed, recorded);
    unsigned long long third = allocationCount() - before;
    EXPECT_EQ(second, third);
    EXPECT_LT(second, 100u);
    // No block is larger than 5 bytes, so each run needs at least a fifth of the stream's length
    // in blocks. This proves that the data really was cut small.
    EXPECT_GT(factory.sizes().size(), stream.size() / 5);
    EXPECT_EQ(parsed, stream);
    EXPECT_EQ(factory.live(), 0);
}
