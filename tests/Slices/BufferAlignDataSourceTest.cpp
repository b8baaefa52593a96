// The aligned buffering source: same bytes as the plain source, aligned
// source seeks, direct large reads, moves inside the window.
#include "SliceTestSupport.h"

#include "DataIO/BufferAlignDataSource.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace SliceTest;
using Velmora::DataIO::BufferAlignDataSource;
using Velmora::DataIO::Memory::MemoryDataSource;

namespace {

// A memory source that records how it is driven.
class RecordingSource : public Velmora::DataIO::RandomAccessDataSource {
public:
    explicit RecordingSource(const Bytes& bytes) : inner_(bytes.data(), bytes.size()) {}

    unsigned long long absoluteOffset() const override { return inner_.absoluteOffset(); }
    bool endOfStream() const override { return inner_.endOfStream(); }
    unsigned long long read(unsigned char* buffer, unsigned long long howMuch) override
    {
        // Records the size asked for, not the size delivered, so a read cut short by the end of
        // the data is logged in full.
        reads.push_back(howMuch);
        return inner_.read(buffer, howMuch);
    }
    unsigned long long skip(unsigned long long howMuch) override
    {
        ++calls;
        return inner_.skip(howMuch);
    }
    unsigned long long remaining() const override { return inner_.remaining(); }
    void discard() override { inner_.discard(); }
    unsigned long long seek(unsigned long long position) override
    {
        seeks.push_back(position);
        return inner_.seek(position);
    }

    std::vector<unsigned long long> reads;
    std::vector<unsigned long long> seeks;
    // Counts skips only; reads and seeks are logged in their own vectors.
    int calls = 0;

private:
    MemoryDataSource inner_;
};

} // namespace

TEST(BufferAlignDataSource, ConstructionChecksItsSettings)
{
    // The accepted limit is an alignment one above the buffer size: 9/8 passes since 8 <= 8, while
    // 10/8 fails since 9 > 8. 4/0 breaks the last rule as well, so its message also pins the order
    // of the checks.
    struct Case {
        unsigned int alignment, bufferSize;
        const char* message; // null: accepted
    } cases[] = {
        {0, 16, "align_ > 0: Alignment must be higher than zero"},
        {4, 0, "align_ == 1: Alignment must be one if no buffer."},
        {10, 8, "align_ - 1 <= bufferSize: Alignment size must be smaller than buffer size."},
        {255, 253, "align_ - 1 <= bufferSize: Alignment size must be smaller than buffer size."},
        {9, 8, nullptr},
        {255, 254, nullptr},
        {1, 0, nullptr},
    };
    Bytes bytes = iota(10);
    MemoryDataSource source(bytes.data(), bytes.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alignment << "/" << c.bufferSize);
        try {
            BufferAlignDataSource wrapper(source, c.alignment, c.bufferSize);
            // Reached only when the constructor accepted the settings, so a case that expects a
            // message fails here.
            EXPECT_EQ(c.message, nullptr);
        } catch (const Velmora::Exceptions::InvalidValue& e) {
            // Stops before the text is compared with a null pointer.
            ASSERT_NE(c.message, nullptr);
            EXPECT_EQ(VelmoraTest::N(e.message()), c.message);
        }
    }
}

TEST(BufferAlignDataSource, SeeksTheSourceToAlignedOffsetsAndReadsDirectly)
{
    Bytes bytes = randomBytes(20000, 3);
    RecordingSource source(bytes);
    BufferAlignDataSource wrapper(source, 512, 4096);

    EXPECT_EQ(wrapper.seek(1000), 1000u);
    // 1000 is rounded down to 512 for the source, while the wrapper still reports 1000; the 488
    // bytes between them are passed over inside the wrapper.
    EXPECT_EQ(source.seeks, (std::vector<unsigned long long>{512}));
    Bytes out(10);
    EXPECT_EQ(wrapper.read(out.data(), 10), 10u);
    EXPECT_EQ(out, Bytes(bytes.begin() + 1000, bytes.begin() + 1010));
    EXPECT_EQ(wrapper.absoluteOffset(), 1010u);

    // Inside the window: no source access.
    size_t reads = source.reads.size();
    // The buffer was filled from offset 512, and 4096 bytes reach up to 4608, so offsets 1110 and
    // 2000 to 2010 are served from memory.
    EXPECT_EQ(wrapper.skip(100), 100u);
    EXPECT_EQ(wrapper.seek(2000), 2000u);
    EXPECT_EQ(wrapper.read(out.data(), 10), 10u);
    EXPECT_EQ(out, Bytes(bytes.begin() + 2000, bytes.begin() + 2010));
    EXPECT_EQ(source.reads.size(), reads);
    EXPECT_EQ(source.seeks.size(), 1u);

    // A large read at an aligned point with an empty buffer goes direct.
    wrapper.seek(0);
    // Cleared after the seek, so that only the reads caused by the large request are compared.
    source.reads.clear();
    Bytes big(10000);
    EXPECT_EQ(wrapper.read(big.data(), big.size()), 10000u);
    EXPECT_EQ(big, Bytes(bytes.begin(), bytes.begin() + 10000));
    // 9728 is 19 * 512, the largest aligned part of 10000, and goes straight to the caller's
    // memory. The last 272 bytes come from an ordinary refill of 4096.
    EXPECT_EQ(source.reads, (std::vector<unsigned long long>{9728, 4096}));
    EXPECT_FALSE(wrapper.endOfStream());

    // A seek past the end stops at the end and returns the position reached, here the size of the
    // data.
    EXPECT_EQ(wrapper.seek(1ULL << 40), 20000u);
    EXPECT_EQ(wrapper.remaining(), 0u);
    EXPECT_TRUE(wrapper.endOfStream());
    EXPECT_EQ(wrapper.read(out.data(), 10), 0u);
    // The wrapper's skip above was done without the source's skip, which could have left the
    // source at an unaligned offset.
    EXPECT_EQ(source.calls, 0);
}

TEST(BufferAlignDataSource, BufferedBytesKeepTheStreamOpen)
{
    Bytes bytes = iota(100);
    MemoryDataSource source(bytes.data(), bytes.size());
    BufferAlignDataSource wrapper(source, 4, 200);
    Bytes out(10);
    wrapper.read(out.data(), 10);
    // The buffer is larger than the data, so the first small read drains the source. The wrapper
    // must count its 90 buffered bytes before it reports the end.
    EXPECT_TRUE(source.endOfStream());
    EXPECT_FALSE(wrapper.endOfStream());
    EXPECT_EQ(wrapper.remaining(), 90u);
    // discard drops the buffered bytes, so the position jumps from 10 to where the source stands,
    // 100.
    wrapper.discard();
    EXPECT_TRUE(wrapper.endOfStream());
    EXPECT_EQ(wrapper.absoluteOffset(), 100u);
}

TEST(BufferAlignDataSource, SameBytesAsThePlainSource)
{
    struct Op {
        char kind; // 's' seek, 'r' read, 'k' skip
        unsigned long long value;
    };
    struct Case {
        const char* name;
        unsigned int alignment, bufferSize;
        // Run in order on one wrapper, so each operation starts from the window and position the
        // earlier ones left behind.
        std::vector<Op> ops;
    } cases[] = {
        {"small reads", 512, 4096, {{'r', 1}, {'r', 511}, {'r', 3}, {'r', 4096}, {'r', 9000}}},
        {"seek into and out of the window", 512, 4096,
         {{'s', 700}, {'r', 5}, {'s', 600}, {'r', 5}, {'s', 512}, {'r', 20}, {'s', 7000}, {'r', 100}}},
        {"backwards and to the end", 16, 64,
         {{'s', 9999}, {'r', 50}, {'s', 3}, {'r', 70}, {'k', 33}, {'r', 5}, {'s', 10000}, {'r', 9}, {'s', 17}, {'r', 200}}},
        {"skips", 8, 9, {{'k', 7}, {'r', 1}, {'k', 0}, {'k', 100}, {'r', 30}, {'k', 20000}, {'r', 4}}},
        {"no buffer", 1, 0, {{'s', 10}, {'r', 13}, {'k', 5}, {'r', 1}, {'s', 0}, {'r', 10000}}},
        {"alignment above the buffer", 9, 8, {{'s', 13}, {'r', 30}, {'s', 40}, {'r', 3}, {'r', 100}}},
    };
    Bytes bytes = randomBytes(10000, 11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSource source(bytes);
        BufferAlignDataSource wrapper(source, c.alignment, c.bufferSize);
        MemoryDataSource plain(bytes.data(), bytes.size());
        for (size_t i = 0; i < c.ops.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "op " << i);
            const Op& op = c.ops[i];
            if (op.kind == 's') {
                EXPECT_EQ(wrapper.seek(op.value), plain.seek(op.value));
            } else if (op.kind == 'k') {
                EXPECT_EQ(wrapper.skip(op.value), plain.skip(op.value));
            } else {
                // Both start zeroed, so comparing them whole also covers short reads: reading 50
                // bytes at 9999 delivers one byte and must leave the other 49 alike.
                Bytes a(op.value), b(op.value);
                EXPECT_EQ(wrapper.read(a.data(), a.size()), plain.read(b.data(), b.size()));
                EXPECT_EQ(a, b);
            }
            // Compared after each operation, so a wrong position shows at the operation that
            // caused it and not at a later read.
            EXPECT_EQ(wrapper.absoluteOffset(), plain.absoluteOffset());
            EXPECT_EQ(wrapper.remaining(), plain.remaining());
            EXPECT_EQ(wrapper.endOfStream(), plain.endOfStream());
        }
        // The rule holds for source seeks alone; the wrapper's own positions may be unaligned.
        // With alignment 9, a seek to 13 has to reach the source as 9.
        for (unsigned long long seek : source.seeks)
            EXPECT_EQ(seek % c.alignment, 0u) << seek;
    }
}

TEST(BufferAlignDataSource, RandomOperationsMatchThePlainSource)
{
    Bytes bytes = randomBytes(5000, 5);
    // The fixed seed makes each run repeat the same operations, so a failure can be reproduced.
    std::mt19937 engine(17);
    // {1, 0}, {4, 3} and {100, 99} sit on the smallest buffer allowed for their alignment, where
    // the window has the least room.
    const unsigned int settings[][2] = {{1, 0}, {4, 3}, {64, 256}, {512, 1024}, {100, 99}};
    for (const auto& s : settings) {
        SCOPED_TRACE(testing::Message() << s[0] << "/" << s[1]);
        RecordingSource source(bytes);
        BufferAlignDataSource wrapper(source, s[0], s[1]);
        MemoryDataSource plain(bytes.data(), bytes.size());
        for (int i = 0; i < 400; ++i) {
            // Up to 5999 with 5000 bytes of data, so some seeks go past the end. Drawn in its own
            // statement before the kind, which keeps the sequence fixed.
            unsigned long long value = engine() % 6000;
            switch (engine() % 3) {
            // ASSERT and not EXPECT: once the two sources differ, later operations would only
            // repeat the failure.
            case 0: ASSERT_EQ(wrapper.seek(value), plain.seek(value)); break;
            case 1: ASSERT_EQ(wrapper.skip(value % 300), plain.skip(value % 300)); break;
            default: {
                // Sizes run from 0 to 1999, which covers empty reads and reads larger than the
                // largest buffer here.
                Bytes a(value % 2000), b(value % 2000);
                ASSERT_EQ(wrapper.read(a.data(), a.size()), plain.read(b.data(), b.size()));
                ASSERT_EQ(a, b);
            }
            }
            ASSERT_EQ(wrapper.absoluteOffset(), plain.absoluteOffset());
            ASSERT_EQ(wrapper.endOfStream(), plain.endOfStream());
        }
        for (unsigned long long seek : source.seeks)
            ASSERT_EQ(seek % s[0], 0u);
    }
}

namespace {

// Reports more bytes than it delivers in one go: every read returns at most
// 100 bytes.
class StingySource : public RecordingSource {
public:
    using RecordingSource::RecordingSource;
    unsigned long long read(unsigned char* buffer, unsigned long long howMuch) override
    {
        // The cap is applied before the call is logged, so reads holds at most 100 per entry.
        // remaining() still gives the full amount, so a short read does not mean the end.
        return RecordingSource::read(buffer, howMuch < 100 ? howMuch : 100);
    }
};

} // namespace

TEST(BufferAlignDataSource, ShortRefillAfterASeekStillDeliversTheRightBytes)
{
    Bytes bytes = randomBytes(5000, 9);
    StingySource source(bytes);
    BufferAlignDataSource wrapper(source, 512, 1024);
    // The source goes to 1024, which leaves 276 bytes to pass over. One read brings at most 100,
    // so the first refill ends at 1124, before the first wanted byte.
    wrapper.seek(1300);
    Bytes out(50);
    // Reaching 1350 takes 326 bytes from 1024, so at least four source reads. The wrapper has to
    // go on refilling and must not take a short read for the end or hand out bytes from before
    // 1300.
    EXPECT_EQ(wrapper.read(out.data(), out.size()), 50u);
    EXPECT_EQ(out, Bytes(bytes.begin() + 1300, bytes.begin() + 1350));
    EXPECT_EQ(wrapper.absoluteOffset(), 1350u);
}
