// The slice reader: pieces, exact gathering, chained reads, skips, put-back.
#include "SliceTestSupport.h"

#include "DataIO/BufferSliceSource.h"
#include "DataIO/SliceReader.h"
#include "Exceptions/Exceptions.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace SliceTest;
using Velmora::DataIO::BufferSliceSource;
using Velmora::DataIO::SliceReader;
using Velmora::Exceptions::InvalidValue;
using Velmora::Exceptions::NotEnoughData;

namespace {

// Feeds SliceReader from PatternSource, whose slice sizes are known in advance, so each test can
// work out what must be cached, shared or copied. The checks follow bytes from the source through
// the reader's cache to the caller, and back again through unget. cachedSize() and
// absoluteOffset() show the state between calls, and block addresses show whether a copy was made.
// A BufferSliceSource stands for a source that is open but has nothing to give.
std::string messageOf(const Velmora::Exceptions::BaseException& e)
{
    return VelmoraTest::N(e.message());
}

} // namespace

TEST(SliceReader, ReadAlignedSharesOneSliceAndCopiesAcrossSeveral)
{
    CountingBlockFactory factory;
    {
        PatternSource* source = new PatternSource(iota(12), {6}, false, &factory);
        SliceReader reader(own(source));
        EXPECT_EQ(reader.readAligned(0)->size(), 0u);

        // The source gives 6 bytes; the caller gets 4 of them on the same block and the other 2
        // stay cached.
        SlicePtr whole = reader.readAligned(4);
        Block* first = whole->block();
        EXPECT_EQ(first->size(), 6u);
        EXPECT_EQ(reader.cachedSize(), 2u);
        EXPECT_EQ(reader.absoluteOffset(), 4u);

        // 2 cached bytes of the first block and 3 of the second: one copy.
        size_t blocksBefore = factory.sizes().size();
        SlicePtr across = reader.readAligned(5);
        EXPECT_EQ(bytesOf(*across), iota(5, 4));
        EXPECT_NE(across->block(), first);
        // Two new blocks: the source's second one, and the copy with exactly the 5 bytes needed.
        EXPECT_EQ(factory.sizes().size(), blocksBefore + 2);
        EXPECT_EQ(factory.sizes().back(), 5u);
        EXPECT_EQ(reader.absoluteOffset(), 9u);

        // Bytes put back in their own block, followed by the rest of that
        // block: they merge again, so nothing is copied.
        SlicePtr rest = reader.readAligned(3);
        Block* second = rest->block();
        SlicePtr front(new Slice(*rest));
        front->cropEnd(1);
        rest->cropBegin(2);
        reader.unget(rest);
        // unget puts bytes in front of the cache, so the later part goes back first and the
        // earlier part last. Here 11 goes back, then 9 and 10.
        reader.unget(front);
        SlicePtr again = reader.readAligned(3);
        EXPECT_EQ(again->block(), second);
        EXPECT_EQ(bytesOf(*again), iota(3, 9));
        EXPECT_TRUE(reader.endOfStream());
        // A request for nothing succeeds even at the end, where any other readAligned throws.
        EXPECT_EQ(reader.readAligned(0)->size(), 0u);
    }
    EXPECT_EQ(factory.live(), 0);
}

TEST(SliceReader, ShortStreamThrowsAndKeepsTheBytesReadable)
{
    CountingBlockFactory factory;
    SliceReader reader(own(new PatternSource(iota(6), {2}, false, &factory)));
    try {
        // All 6 bytes are fetched before the shortage shows. They must stay in the reader, as the
        // read further down gets them all.
        reader.readAligned(10);
        FAIL() << "no exception";
    } catch (const NotEnoughData& e) {
        EXPECT_EQ(messageOf(e), "Not enough data to read from the source");
    }
    // Gathering never asks for a block larger than what arrived.
    for (unsigned long long size : factory.sizes())
        EXPECT_LE(size, 6u);
    // A huge request must fail the same way, without first asking for a block of that size.
    EXPECT_THROW(reader.readAligned(1ULL << 50), NotEnoughData);
    for (unsigned long long size : factory.sizes())
        EXPECT_LE(size, 6u);

    Chain out;
    reader.read(6, out);
    EXPECT_EQ(bytesOf(out), iota(6));
    try {
        reader.readAligned(1);
        FAIL() << "no exception";
    } catch (const NotEnoughData& e) {
        // With nothing left at all, the check at the start fails and its condition precedes the
        // message; the partial case above has the bare message.
        EXPECT_EQ(messageOf(e), "!this -> eof (): Not enough data to read from the source");
    }
}

TEST(SliceReader, NextSliceCutsAndCaches)
{
    SliceReader reader(own(new PatternSource(iota(10), {10})));
    SlicePtr four = reader.nextSlice(4);
    EXPECT_EQ(bytesOf(*four), iota(4));
    EXPECT_EQ(reader.cachedSize(), 6u);
    EXPECT_EQ(reader.absoluteOffset(), 4u);
    // Putting back an empty slice changes nothing.
    reader.unget(SlicePtr(new Slice()));
    EXPECT_EQ(reader.cachedSize(), 6u);
    // read returns the whole cached slice; the request of 1 does not cut it, while nextSlice(4)
    // did cut.
    SlicePtr rest = reader.read(1);
    EXPECT_EQ(bytesOf(*rest), iota(6, 4));
    EXPECT_EQ(rest->block(), four->block());
}

TEST(SliceReader, NextSliceAligned)
{
    struct Case {
        const char* name;
        std::vector<unsigned long long> pattern;
        unsigned long long max, alignment;
        unsigned long long expected, cachedAfter;
    } cases[] = {
        {"six bytes: one unit", {6, 10}, 8, 4, 4, 2},
        {"three bytes: gathered", {3, 10}, 8, 4, 4, 9},
        {"full max", {10}, 7, 4, 7, 3},
        {"multiple", {8, 10}, 100, 4, 8, 0},
        {"unit above max", {3, 10}, 2, 4, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SliceReader reader(own(new PatternSource(iota(30), c.pattern)));
        SlicePtr s = reader.nextSliceAligned(c.max, c.alignment);
        EXPECT_EQ(bytesOf(*s), iota(c.expected));
        EXPECT_EQ(reader.cachedSize(), c.cachedAfter);
    }

    SliceReader end(own(new PatternSource(iota(3), {3})));
    EXPECT_EQ(end.nextSliceAligned(2, 1ULL << 40)->size(), 2u);
    // The source ends long before a full unit is there, so the last byte is returned instead of an
    // error.
    EXPECT_EQ(bytesOf(*end.nextSliceAligned(8, 1ULL << 40)), iota(1, 2));

    try {
        // An alignment of zero is rejected even though the stream is already at its end.
        end.nextSliceAligned(8, 0);
        FAIL() << "no exception";
    } catch (const InvalidValue& e) {
        EXPECT_EQ(messageOf(e), "alignment > 0: Alignment must be higher than zero");
    }
}

TEST(SliceReader, ChainedReadAndSkip)
{
    SliceReader reader(own(new PatternSource(iota(20), {3}, true)));
    Chain out;
    reader.read(0, out);
    EXPECT_TRUE(out.empty());
    // The source gives 3 + 3 + 3 bytes; seven go to out and two stay cached.
    reader.read(7, out);
    EXPECT_EQ(bytesOf(out), iota(7));
    // Pieces of one block arrive contiguous and merge.
    EXPECT_EQ(out.slice_count(), 1u);
    EXPECT_EQ(reader.cachedSize(), 2u);

    EXPECT_EQ(reader.skip(0), 0u);
    EXPECT_EQ(reader.skip(1), 1u);
    EXPECT_EQ(reader.cachedSize(), 1u);
    // One byte comes from the cache and the rest from the source: 8 + 5 = 13, which leaves 7 for
    // the next skip.
    EXPECT_EQ(reader.skip(5), 5u);
    EXPECT_EQ(reader.absoluteOffset(), 13u);
    EXPECT_EQ(reader.skip(100), 7u);
    EXPECT_TRUE(reader.endOfStream());
    // At the end a chained read adds nothing and does not throw, unlike readAligned.
    reader.read(5, out);
    EXPECT_EQ(out.data_size(), 7u);
}

TEST(SliceReader, UngetChainComesBackFirstInOrder)
{
    SliceReader reader(own(new PatternSource(iota(4, 10), {4})));
    Chain back;
    back.push_back(sliceOf(iota(2, 1)));
    // push_front keeps an empty slice, so the chain starts with one that unget must pass over.
    back.push_front(SlicePtr(new Slice()));
    back.push_back(sliceOf(iota(1, 3)));
    reader.unget(back);
    EXPECT_TRUE(back.empty());
    EXPECT_EQ(reader.cachedSize(), 3u);
    // The three bytes put back come first, followed by two from the source's own 10..13.
    EXPECT_EQ(bytesOf(*reader.readAligned(5)), (Bytes{1, 2, 3, 10, 11}));
}

// An open queue that nobody fills gives empty slices without ending: the
// reader stops instead of spinning.
TEST(SliceReader, OpenSourceWithNothingToGiveStopsTheReader)
{
    BufferSliceSource* queue = new BufferSliceSource();
    Velmora::Templates::SharedPtr<Velmora::DataIO::SliceSource> shared(queue, true);
    SliceReader reader(shared);
    queue->write(sliceOf(iota(3)));

    // The queue's empty slice ends the gathering although the queue is still open; the three bytes
    // that came stay cached.
    EXPECT_THROW(reader.readAligned(5), NotEnoughData);
    EXPECT_EQ(reader.cachedSize(), 3u);
    // Three bytes are less than a unit of 5, but nothing more is coming now, so they are given out
    // as they are.
    EXPECT_EQ(reader.nextSliceAligned(8, 5)->size(), 3u);
    Chain out;
    reader.read(10, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(reader.skip(10), 0u);

    queue->write(sliceOf(iota(4, 3)));
    queue->close();
    // An earlier empty answer is not remembered as the end: bytes written since then are read as
    // usual.
    reader.read(10, out);
    EXPECT_EQ(bytesOf(out), iota(4, 3));
    EXPECT_TRUE(reader.endOfStream());
}

TEST(SliceReader, NullSourceIsRejected)
{
    Velmora::Templates::SharedPtr<Velmora::DataIO::SliceSource> none;
    // The constructor makes the check, so no reader without a source can exist.
    EXPECT_THROW(SliceReader reader(none), InvalidValue);
}
