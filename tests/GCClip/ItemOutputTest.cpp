/*
 * Checks how an ItemOutput caches pushed slices, hands them to a reader, and asks its
 * demultiplexer for more when the cache runs dry. A fake demultiplexer stands at the other end: a
 * test either pushes chains straight into the output or queues pieces that the fake pushes back
 * when the output pulls. The fake and its outputs share one mutex and the outputs_ map, and an
 * output has to be attached there before a pull can reach it. The last test runs pusher, reader
 * and poller on separate threads.
 */
#include "GenericContainer/ItemOutput.h"

#include "DataIO/BufferSliceSource.h"
#include "GenericContainer/Demultiplexer_impl.h"

#include "GCClipTesting.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <thread>
#include <vector>

using namespace Velmora;
using GenericContainer::ItemOutput;
using Templates::SharedPtr;
using VelmoraTest::bytesOf;
using VelmoraTest::sliceOf;

namespace {

// Serves each item from a queue of pieces, one piece per request.
class FakeDemultiplexer : public GenericContainer::Demultiplexer_impl {
public:
    // With the default null source the fake has no input whose end could be reached, so the end of
    // stream then depends on signalEOS alone.
    explicit FakeDemultiplexer(SharedPtr<DataIO::SliceSource> input = SharedPtr<DataIO::SliceSource>())
    {
        input_ = input;
    }

    void attach(unsigned int item, ItemOutput* output)
    {
        Platform::Synchronization::ScopedLock lock(mutex_);
        outputs_[item] = output;
    }
    bool attached(unsigned int item)
    {
        Platform::Synchronization::ScopedLock lock(mutex_);
        return outputs_.count(item) != 0;
    }
    void queue(unsigned int item, const std::vector<unsigned char>& piece) { pieces_[item].push_back(piece); }

    // Pushes from inside the output's own request, so the data is in the cache when the call
    // returns. The requested size is ignored, and the request is counted even if nothing is
    // delivered, which lets tests see whether the output asked at all.
    void pullData(unsigned int item, unsigned long long) override
    {
        ++requests;
        std::deque<std::vector<unsigned char>>& pieces = pieces_[item];
        // Returning without a push tells the output that no more data is to be had. The count test
        // also keeps outputs_[item] below from inserting a null pointer for an item that is not
        // attached.
        if (pieces.empty() || outputs_.count(item) == 0)
            return;
        DataIO::Chain chain;
        chain.push_back(sliceOf(pieces.front()));
        pieces.pop_front();
        outputs_[item]->push_data(chain);
    }

    int requests = 0;

private:
    std::map<unsigned int, std::deque<std::vector<unsigned char>>> pieces_;
};

// Keeps a plain pointer to the fake for its test methods beside the shared pointer that owns it.
// fake is declared first because demultiplexer is initialized from it. Tests declare this struct
// before their outputs, so the outputs are destroyed while the mutex still exists.
struct Outputs {
    explicit Outputs(SharedPtr<DataIO::SliceSource> input = SharedPtr<DataIO::SliceSource>())
        : fake(new FakeDemultiplexer(input)), demultiplexer(fake, true)
    {
    }
    // The caller owns the returned output and has to delete it.
    ItemOutput* open(unsigned int item)
    {
        ItemOutput* output = new ItemOutput(demultiplexer, item, fake->mutex());
        fake->attach(item, output);
        return output;
    }
    FakeDemultiplexer* fake;
    SharedPtr<GenericContainer::Demultiplexer_impl> demultiplexer;
};

// Three slices of one block, as a demultiplexer cutting one buffer pushes them.
void pushThreeSlices(ItemOutput& output)
{
    std::vector<unsigned char> bytes(300);
    for (unsigned i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i);
    Templates::auto_ptr<DataIO::Slice> whole = sliceOf(bytes);
    DataIO::Chain chain;
    // Prepending the offsets 200, 100 and 0 leaves the chain in the order 0, 100, 200. Each slice
    // therefore starts with a byte equal to its offset, which the tests use to tell them apart.
    for (int i = 0; i < 3; ++i)
        chain.push_front(Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(whole->block(), 200 - 100 * i, 100)));
    output.push_data(chain);
    // The push takes the slices over and leaves the caller's chain empty.
    EXPECT_TRUE(chain.empty());
}

TEST(ItemOutput, ReadWithNothingPushedGivesAnEmptySlice)
{
    Outputs outputs;
    std::unique_ptr<ItemOutput> output(outputs.open(1));
    Templates::auto_ptr<DataIO::Slice> slice = output->read(100);
    ASSERT_TRUE(slice.get());
    EXPECT_EQ(0u, slice->size());
    // One unanswered request is enough: read gives up with an empty slice, not a null one, and
    // does not take the lack of data for the end.
    EXPECT_EQ(1, outputs.fake->requests);
    EXPECT_EQ(0u, output->absoluteOffset());
    EXPECT_EQ(0u, output->currentCachedSize());
    EXPECT_FALSE(output->endOfStream());
}

TEST(ItemOutput, ReadsHandOutPushedSlicesWhole)
{
    Outputs outputs;
    std::unique_ptr<ItemOutput> output(outputs.open(1));
    pushThreeSlices(*output);
    EXPECT_EQ(300u, output->currentCachedSize());
    // Smaller, larger and equal requests each return one 100-byte slice: the size neither splits a
    // slice nor joins several. As the cache is never empty at a read, no request reaches the fake.
    const unsigned long long asks[] = {1, 1000, 100};
    for (int i = 0; i < 3; ++i) {
        Templates::auto_ptr<DataIO::Slice> slice = output->read(asks[i]);
        ASSERT_EQ(100u, slice->size());
        EXPECT_EQ(100 * i, slice->begin()[0]);
        EXPECT_EQ(100u * (i + 1), output->absoluteOffset());
    }
    EXPECT_EQ(0u, output->currentCachedSize());
    EXPECT_EQ(0, outputs.fake->requests);
}

TEST(ItemOutput, SkipDropsCachedBytesAndAsksForMore)
{
    // The cache holds 300 bytes and the queue another 80. Skipping 150 drops the first slice and
    // half of the second, so byte 150 is next. Skipping 1000 uses up 300 + 80 = 380 and then stops
    // because the fake has nothing left.
    struct Case {
        const char* name;
        unsigned long long skip;
        unsigned long long skipped;
        unsigned long long cachedAfter;
        unsigned char nextByte;
    } cases[] = {
        {"inside the cache", 150, 150, 150, 150},
        {"the whole cache", 300, 300, 0, 0},
        // 300 cached and 50 of the queued piece; the rest of it stays cached.
        {"into the next push", 350, 350, 30, 0x72},
        {"past all data", 1000, 380, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outputs outputs;
        std::unique_ptr<ItemOutput> output(outputs.open(1));
        pushThreeSlices(*output);
        std::vector<unsigned char> piece(80);
        // The piece counts up from 0x40, so 50 bytes into it the next one is 0x40 + 0x32 = 0x72.
        for (unsigned i = 0; i < piece.size(); ++i)
            piece[i] = static_cast<unsigned char>(0x40 + i);
        outputs.fake->queue(1, piece);
        EXPECT_EQ(c.skipped, output->skip(c.skip));
        EXPECT_EQ(c.cachedAfter, output->currentCachedSize());
        // Skipped bytes do not move the absolute offset; the reads in the test above do.
        EXPECT_EQ(0u, output->absoluteOffset());
        if (c.cachedAfter) {
            Templates::auto_ptr<DataIO::Slice> slice = output->read(1);
            EXPECT_EQ(c.nextByte, slice->begin()[0]);
        }
    }
}

// There are two ways to reach the end, a signal on the output itself or the end of the
// demultiplexer's input. In both, cached bytes hold it back until they are gone.
TEST(ItemOutput, EndOfStreamOnlyWithAnEmptyCache)
{
    SharedPtr<DataIO::SliceSource> input = VelmoraTest::readerOver(std::vector<unsigned char>(4));
    Outputs outputs(input);
    std::unique_ptr<ItemOutput> signalled(outputs.open(1));
    std::unique_ptr<ItemOutput> drained(outputs.open(2));

    pushThreeSlices(*signalled);
    // The input still has its 4 bytes here, so the end seen below comes from the signal alone.
    signalled->signalEOS();
    EXPECT_FALSE(signalled->endOfStream());
    signalled->skip(300);
    EXPECT_TRUE(signalled->endOfStream());

    pushThreeSlices(*drained);
    // Uses up the input directly, without a signal to the second output.
    input->skip(4);
    ASSERT_TRUE(input->endOfStream());
    EXPECT_FALSE(drained->endOfStream());
    drained->skip(300);
    EXPECT_TRUE(drained->endOfStream());
}

TEST(ItemOutput, EmptyPushesAreNotData)
{
    Outputs outputs;
    std::unique_ptr<ItemOutput> output(outputs.open(1));
    // A zero-length piece adds nothing to the skipped count and must not look like the end of the
    // stream.
    outputs.fake->queue(1, std::vector<unsigned char>());
    outputs.fake->queue(1, std::vector<unsigned char>());
    EXPECT_EQ(0u, output->skip(10));
    EXPECT_EQ(0u, output->read(10)->size());
    EXPECT_FALSE(output->endOfStream());
}

TEST(ItemOutput, DestructionDetachesOnlyItsItem)
{
    Outputs outputs;
    ItemOutput* one = outputs.open(1);
    std::unique_ptr<ItemOutput> two(outputs.open(2));
    // Deleted by hand while the second output lives on, to show that the destructor removes just
    // its own entry from the map.
    delete one;
    EXPECT_FALSE(outputs.fake->attached(1));
    EXPECT_TRUE(outputs.fake->attached(2));
}

// One thread pushes pieces of known bytes while another reads them: every
// byte arrives once, in order, and the end shows only after the last one.
TEST(ItemOutputThreads, ReaderAndPusherShareTheOutput)
{
    Outputs outputs;
    std::unique_ptr<ItemOutput> output(outputs.open(7));
    const unsigned pieces = 2000, size = 61;
    std::thread pusher([&] {
        for (unsigned p = 0; p < pieces; ++p) {
            std::vector<unsigned char> bytes(size);
            // The value is the low byte of the position in the whole stream. Piece 5 starts at 5 *
            // 61 = 305 and so with 49, which lets the final loop check every byte from its index
            // alone.
            for (unsigned i = 0; i < size; ++i)
                bytes[i] = static_cast<unsigned char>(p * size + i);
            DataIO::Chain chain;
            chain.push_back(sliceOf(bytes));
            output->push_data(chain);
        }
        output->signalEOS();
    });
    std::vector<unsigned char> received;
    unsigned long long seenOffset = 0;
    std::thread reader([&] {
        for (;;) {
            Templates::auto_ptr<DataIO::Slice> slice = output->read(4096);
            // An empty slice may just mean that the pusher is behind, so endOfStream decides. If
            // the last piece and the signal arrive between the two calls, the filled cache keeps
            // endOfStream false and the loop reads again.
            if (slice->size() == 0) {
                if (output->endOfStream())
                    break;
                std::this_thread::yield();
                continue;
            }
            received.insert(received.end(), slice->begin(), slice->end());
            seenOffset = output->absoluteOffset();
        }
    });
    // The counters are polled from a third thread.
    unsigned long long polled = 0;
    // Ends when the reader has taken all 2000 * 61 = 122,000 bytes.
    while (polled < pieces * size) {
        polled = output->absoluteOffset();
        (void)output->currentCachedSize();
        std::this_thread::yield();
    }
    // received and seenOffset have no lock of their own, so both threads must be joined before
    // they are examined.
    pusher.join();
    reader.join();
    ASSERT_EQ(pieces * size, received.size());
    for (unsigned i = 0; i < received.size(); ++i)
        ASSERT_EQ(static_cast<unsigned char>(i), received[i]) << i;
    EXPECT_EQ(received.size(), seenOffset);
    EXPECT_EQ(0u, output->currentCachedSize());
}

} // namespace
