// Reading files as slices.
#include "SliceTestSupport.h"

#include "DataIO/File/FileSliceSource.h"
#include "Exceptions/Exceptions.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace SliceTest;
using Velmora::DataIO::File::FileSliceSource;

namespace {

// Writes known bytes to a temporary file and reads them back through FileSliceSource, comparing
// content, block sizes and offsets. The output stream closes when writeFile returns, so the file
// is complete before a source opens it. Each test keeps its TempDir and its wide path in local
// variables that outlive the sources built from them. The sizes are chosen so that requests land
// below, between and above the block bounds, and so that the last block is a short one.
std::string writeFile(const VelmoraTest::TempDir& dir, const char* name, const Bytes& bytes)
{
    std::string path = dir.file(name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

} // namespace

TEST(FileSliceSource, BlockSizesFollowTheRequestWithinTheBounds)
{
    VelmoraTest::TempDir dir;
    Bytes content = randomBytes(100000, 1);
    std::string path = writeFile(dir, "data.bin", content);
    auto wide = VelmoraTest::W(path.c_str());

    FileSliceSource defaults(wide.c_str(), 0, 0);
    EXPECT_EQ(defaults.remaining(), 100000u);
    // A request for 10 bytes is raised to the default minimum of 65536. The second read gets only
    // the 100000 - 65536 = 34464 bytes left.
    SlicePtr first = defaults.read(10);
    EXPECT_EQ(first->size(), 65536u);
    EXPECT_EQ(bytesOf(*first), Bytes(content.begin(), content.begin() + 65536));
    SlicePtr second = defaults.read(10);
    EXPECT_EQ(second->size(), 34464u);
    EXPECT_TRUE(defaults.endOfStream());
    // Reading at the end gives an empty slice and does not throw.
    EXPECT_EQ(defaults.read(10)->size(), 0u);
    EXPECT_EQ(defaults.absoluteOffset(), 100000u);

    CountingBlockFactory factory;
    {
        // With both bounds at 4096 the request no longer matters: 1 and 7 are raised, 100000 is
        // cut.
        FileSliceSource bounded(wide.c_str(), share(factory), 4096, 4096);
        Bytes all;
        unsigned long long asks[] = {1, 100000, 4096, 7};
        for (int i = 0; !bounded.endOfStream(); ++i) {
            SlicePtr s = bounded.read(asks[i % 4]);
            // The read that reaches the end may be short, so the full size is checked only while
            // more bytes follow.
            if (!bounded.endOfStream()) {
                EXPECT_EQ(s->size(), 4096u);
            }
            all.insert(all.end(), s->begin(), s->end());
        }
        EXPECT_EQ(all, content);
        // One block per read, never larger than what the file still held.
        std::vector<unsigned long long> sizes = factory.sizes();
        // 24 blocks of 4096 cover 98304 bytes and the 25th holds the other 1696.
        ASSERT_EQ(sizes.size(), 25u);
        EXPECT_EQ(sizes.front(), 4096u);
        EXPECT_EQ(sizes.back(), 100000u - 24 * 4096);
        EXPECT_EQ(bounded.read(4096)->size(), 0u);
        // Even the read at the end asks the factory for a block, of size zero.
        EXPECT_EQ(factory.sizes().back(), 0u);
    }
    EXPECT_EQ(factory.live(), 0);
}

TEST(FileSliceSource, LargeRequestsStopAtTheMaximumAndSkipClamps)
{
    VelmoraTest::TempDir dir;
    Bytes content = randomBytes(3000000, 2);
    std::string path = writeFile(dir, "big.bin", content);
    auto wide = VelmoraTest::W(path.c_str());
    FileSliceSource source(wide.c_str(), 0, 0);
    SlicePtr s = source.read(5000000);
    // The 5000000 bytes asked for are cut to the default maximum of 2097152, though the file holds
    // more.
    EXPECT_EQ(s->size(), 2097152u);
    EXPECT_EQ(source.skip(1000), 1000u);
    EXPECT_EQ(source.absoluteOffset(), 2098152u);
    // The skip moved the position to 2097152 + 1000 = 2098152, and the next read must start
    // exactly there.
    EXPECT_EQ(bytesOf(*source.read(1)), Bytes(content.begin() + 2098152, content.begin() + 2098152 + 65536));
    // A skip of the largest value is cut to the 836312 bytes left and returns that number, so the
    // position cannot wrap.
    EXPECT_EQ(source.skip(~0ULL), 3000000u - 2098152 - 65536);
    EXPECT_TRUE(source.endOfStream());
    EXPECT_EQ(source.skip(10), 0u);
}

TEST(FileSliceSource, MissingFileThrowsIOError)
{
    VelmoraTest::TempDir dir;
    auto wide = VelmoraTest::W(dir.file("missing.bin").c_str());
    // The constructor itself throws, so a missing file is reported before any read.
    EXPECT_THROW(FileSliceSource(wide.c_str(), 0, 0), Velmora::Exceptions::IOError);
}
