// The file source's read-ahead: whatever mix of reads and seeks, at the
// edges of its buffer, of pages and of the file, every read gives the bytes
// that memory holds at that offset, and remaining and absoluteOffset follow.
#include "TestSupport.h"

#include "DataIO/File/FileDataSource.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Velmora;

namespace {

using Bytes = std::vector<unsigned char>;

const unsigned long long PAGE = 4096;

class ReadAhead : public testing::Test {
protected:
    void SetUp() override
    {
        path_ = testing::TempDir() + "/read_ahead_" + std::to_string(::getpid()) + ".bin";
        std::mt19937 random(3);
        // Not a whole number of pages.
        bytes_.resize(300 * 1024 + 123);
        for (unsigned char& b : bytes_)
            b = static_cast<unsigned char>(random());
        VelmoraTest::writeFile(path_, bytes_);
    }
    void TearDown() override { std::remove(path_.c_str()); }

    // Seeks to at (unless at is negative) and reads howMuch, checked against memory.
    void step(DataIO::File::FileDataSource& source, long long at, unsigned long long howMuch)
    {
        if (at >= 0)
            source.seek(static_cast<unsigned long long>(at));
        const unsigned long long from = source.absoluteOffset();
        ASSERT_LE(from, bytes_.size());
        Bytes got(howMuch + 1, 0xcc);
        const unsigned long long n = source.read(got.data(), howMuch);
        const unsigned long long expected = std::min<unsigned long long>(howMuch, bytes_.size() - from);
        ASSERT_EQ(expected, n) << "read of " << howMuch << " at " << from;
        ASSERT_TRUE(std::equal(got.begin(), got.begin() + static_cast<long>(n),
                               bytes_.begin() + static_cast<long>(from)))
            << "read of " << howMuch << " at " << from;
        // Nothing is written past what was read.
        ASSERT_EQ(0xcc, got[n]);
        ASSERT_EQ(from + n, source.absoluteOffset());
        ASSERT_EQ(bytes_.size() - from - n, source.remaining());
    }

    std::string path_;
    Bytes bytes_;
};

TEST_F(ReadAhead, ReadsAndSeeksAtTheBufferEdgesAgreeWithMemory)
{
    const long long size = static_cast<long long>(bytes_.size());
    for (int bufferSize : {-1, 0, 1, 4096, 5000, 65536, 200000}) {
        SCOPED_TRACE("buffer " + std::to_string(bufferSize));
        DataIO::File::FileDataSource source(VelmoraTest::W(path_.c_str()).c_str(), bufferSize);
        const unsigned long long buffer =
            bufferSize < 0 ? 65536 : static_cast<unsigned long long>(bufferSize);
        struct Step {
            long long at; // -1: where the last read ended
            unsigned long long howMuch;
        };
        const Step steps[] = {
            // Small reads in order, growing the read-ahead over page edges.
            {0, 16},
            {-1, 4},
            {-1, PAGE - 20},
            {-1, 1},
            {-1, PAGE},
            {-1, 3 * PAGE + 7},
            // A seek just past the bytes read ahead, then back into them.
            {static_cast<long long>(PAGE * 8 + 1), 20},
            {static_cast<long long>(PAGE * 8), 40},
            // Reads ending on the last byte the buffer holds, and one past.
            {static_cast<long long>(PAGE * 20),
             static_cast<unsigned long long>(buffer == 0 ? 1 : buffer - 1)},
            {-1, 1},
            {-1, 1},
            // Reads as large as the buffer and larger, then small ones after.
            {100, buffer},
            {-1, 10},
            {-1, buffer + 1},
            {-1, 25},
            {-1, 2 * buffer + 3},
            {-1, 7},
            // A seek back and reads across the start of the last refill.
            {static_cast<long long>(PAGE * 30 - 5), 10},
            {static_cast<long long>(PAGE * 30 - 10), PAGE + 20},
            // At the end of the file: the rest, nothing, and one read past it.
            {size - 10, 5},
            {-1, 100},
            {-1, 1},
            {size, 10},
            {size - static_cast<long long>(PAGE) - 1, 2 * PAGE},
            {0, 1},
        };
        for (const Step& s : steps)
            step(source, s.at, s.howMuch);
        // Seeks past the end stop at it.
        EXPECT_EQ(bytes_.size(), source.seek(bytes_.size() + 5));
        step(source, -1, 10);
    }
}

TEST_F(ReadAhead, RandomMixesOfReadsAndSeeksAgreeWithMemory)
{
    std::mt19937 random(11);
    const unsigned long long sizes[] = {1,        16,   20,    100,   PAGE - 1, PAGE,
                                        PAGE + 1, 9000, 65535, 65536, 65537,    150000};
    for (int bufferSize : {-1, 4096, 65536}) {
        SCOPED_TRACE("buffer " + std::to_string(bufferSize));
        DataIO::File::FileDataSource source(VelmoraTest::W(path_.c_str()).c_str(), bufferSize);
        for (int i = 0; i < 2000; ++i) {
            long long at = -1;
            switch (random() % 4) {
            case 0: // anywhere
                at = static_cast<long long>(random() % (bytes_.size() + 1));
                break;
            case 1: // near where the last read ended, either side
                at = std::max(0LL, std::min(static_cast<long long>(bytes_.size()),
                                            static_cast<long long>(source.absoluteOffset()) +
                                                static_cast<long long>(random() % 9000) - 4500));
                break;
            default: // on in order
                break;
            }
            step(source, at, sizes[random() % (sizeof sizes / sizeof sizes[0])]);
            if (HasFatalFailure())
                return;
        }
    }
}

} // namespace
