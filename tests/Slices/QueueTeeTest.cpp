// The slice queue and the tee.
#include "SliceTestSupport.h"

#include "DataIO/BufferSliceSource.h"
#include "DataIO/SliceReader.h"
#include "DataIO/SliceSourceTee.h"
#include "Exceptions/Exceptions.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace SliceTest;
using Velmora::DataIO::BufferSliceSource;
using Velmora::DataIO::SliceReader;
using Velmora::DataIO::SliceSourceTee;
using Velmora::Exceptions::IOError;

// Tests a queue that is filled by write and emptied by read and skip, then a tee that passes bytes
// on while copying the slices to a sink. The queue ends only once it is both closed and drained;
// until then an empty read just means that nothing is there yet. For the tee, RecordingSink
// gathers what it is given and can fail on demand, which shows whether refused bytes stay
// readable. A plain SliceReader serves as the yardstick for a tee without a sink.
TEST(BufferSliceSource, QueuesMergesAndEndsWhenClosedAndDrained)
{
    BufferSliceSource queue;
    SlicePtr whole = sliceOf(iota(8));
    EXPECT_EQ(queue.read(100)->size(), 0u);
    EXPECT_FALSE(queue.endOfStream());

    queue.write(SlicePtr(new Slice(whole->block(), 0, 3)));
    // This slice continues the previous one in the same block, so the queue holds them as one
    // slice of 8 bytes.
    queue.write(SlicePtr(new Slice(whole->block(), 3, 5)));
    // Adds nothing: the total below is 3 + 5 + 4 = 12.
    queue.write(SlicePtr(new Slice()));
    queue.write(sliceOf(iota(4, 8)));
    EXPECT_EQ(queue.accessible(), 12u);
    // read gives the whole first slice whatever size is asked for, here 8 bytes for a request of
    // 1.
    SlicePtr first = queue.read(1);
    EXPECT_EQ(bytesOf(*first), iota(8));
    EXPECT_EQ(queue.absoluteOffset(), 8u);

    EXPECT_EQ(queue.skip(0), 0u);
    EXPECT_EQ(queue.skip(1), 1u);
    EXPECT_EQ(queue.absoluteOffset(), 9u);
    EXPECT_EQ(queue.accessible(), 3u);
    queue.close();
    EXPECT_TRUE(queue.closed());
    EXPECT_FALSE(queue.endOfStream());
    try {
        // A refused write leaves the queue as it was: three bytes are still accessible below.
        queue.write(sliceOf(iota(1)));
        FAIL() << "no exception";
    } catch (const IOError& e) {
        EXPECT_EQ(VelmoraTest::N(e.message()), "this -> closed () == false: BufferSliceSource already closed.");
    }
    EXPECT_EQ(queue.accessible(), 3u);
    // Even a request of 0 gives the waiting slice, and taking it from the closed queue brings the
    // end.
    EXPECT_EQ(bytesOf(*queue.read(0)), iota(3, 9));
    EXPECT_TRUE(queue.endOfStream());
    // After the end, skip just returns 0, while read throws.
    EXPECT_EQ(queue.skip(5), 0u);
    try {
        queue.read(1);
        FAIL() << "no exception";
    } catch (const IOError& e) {
        EXPECT_EQ(VelmoraTest::N(e.message()), "!impl_ -> closed_: BufferSliceSource::read: Source closed and empty!");
    }
}

TEST(BufferSliceSource, SkipAcrossSlicesCropsTheFirstLeft)
{
    BufferSliceSource queue;
    queue.write(sliceOf(iota(10)));
    queue.write(sliceOf(iota(10, 10)));
    EXPECT_EQ(queue.skip(4), 4u);
    // After the first skip six bytes of the first slice remain, so this one takes those six and
    // two from the second and stops at offset 12.
    EXPECT_EQ(queue.skip(8), 8u);
    EXPECT_EQ(queue.absoluteOffset(), 12u);
    EXPECT_EQ(bytesOf(*queue.read(0)), iota(8, 12));
}

namespace {

// Records what it is given; can be told to fail.
class RecordingSink : public Velmora::DataIO::SliceSink {
public:
    void write(SlicePtr slice) override
    {
        // Throws before anything changes, so a failed write leaves no trace in the chain or the
        // counter.
        if (fail)
            VELMORA_THROW(IOError, "sink full");
        chain.push_back(slice);
        ++writes;
    }
    Chain chain;
    int writes = 0;
    bool fail = false;
};

} // namespace

TEST(SliceSourceTee, SinkSeesEveryByteReadOrSkipped)
{
    Bytes input = iota(40);
    RecordingSink sink;
    SliceSourceTee tee(own(new PatternSource(input, {7})), &sink);
    SlicePtr first = tee.read(3);
    EXPECT_EQ(bytesOf(*first), iota(7));
    // The sink shares the block: no copy.
    EXPECT_EQ((*sink.chain.begin())->block(), first->block());
    // This takes the second slice of 7 and three bytes of the third. The four left of that slice,
    // 17..20, are what the next read gives.
    EXPECT_EQ(tee.skip(10), 10u);
    EXPECT_EQ(tee.absoluteOffset(), 17u);
    SlicePtr next = tee.read(1);
    EXPECT_EQ(bytesOf(*next), iota(4, 17));
    // 40 - 21 = 19 bytes remain. Skipped bytes must reach the sink too, so the tee has to fetch
    // them and cannot just move the source's position.
    EXPECT_EQ(tee.skip(100), 19u);
    EXPECT_TRUE(tee.endOfStream());
    EXPECT_EQ(bytesOf(sink.chain), input);
}

TEST(SliceSourceTee, WithoutSinkItIsAPlainReader)
{
    SliceSourceTee tee(own(new PatternSource(iota(20), {6})), nullptr);
    // Both sides get their own source with the same bytes and pattern, so the same calls must give
    // the same results.
    SliceReader reader(own(new PatternSource(iota(20), {6})));
    EXPECT_EQ(bytesOf(*tee.read(2)), bytesOf(*reader.read(2)));
    EXPECT_EQ(tee.skip(9), reader.skip(9));
    EXPECT_EQ(tee.absoluteOffset(), reader.absoluteOffset());
    EXPECT_EQ(bytesOf(*tee.read(2)), bytesOf(*reader.read(2)));
    EXPECT_EQ(tee.skip(100), reader.skip(100));
    EXPECT_EQ(tee.endOfStream(), reader.endOfStream());
}

TEST(SliceSourceTee, FailingSinkLeavesTheBytesUnread)
{
    RecordingSink sink;
    SliceSourceTee tee(own(new PatternSource(iota(10), {4})), &sink);
    sink.fail = true;
    // When the sink throws, the offset must stay at 0, so the bytes count as unread.
    EXPECT_THROW(tee.read(4), IOError);
    EXPECT_EQ(tee.absoluteOffset(), 0u);
    // The skip spans two source slices and must also leave the position alone when the sink fails.
    EXPECT_THROW(tee.skip(6), IOError);
    EXPECT_EQ(tee.absoluteOffset(), 0u);
    sink.fail = false;
    EXPECT_EQ(bytesOf(*tee.read(4)), iota(4));
    // The sink holds the four bytes once: neither failed attempt left anything in it.
    EXPECT_EQ(bytesOf(sink.chain), iota(4));
}
