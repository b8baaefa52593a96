// Chains: the append rule, makeSlice sharing or copying, chopping.
#include "SliceTestSupport.h"

#include <gtest/gtest.h>

using namespace SliceTest;

namespace {

// Checks Chain with runs of counting bytes, so a lost, repeated or reordered byte shows up as a
// wrong value. Block addresses tell sharing from copying: a result on an input's block was shared,
// one on a different block was copied. emptyBlock() gives the block behind a default-constructed
// slice, used only for such address comparisons. Tests that count blocks keep the factory outside
// an inner scope, so that slices and chains release their blocks before live() is read.
Block* emptyBlock()
{
    return Slice().block();
}

} // namespace

TEST(Chain, AppendRuleDropsEmptyAndMergesContiguousSlices)
{
    CountingBlockFactory factory;
    {
        // This slice keeps the block alive while the test cuts further slices from the raw pointer
        // below.
        SlicePtr whole = sliceOf(iota(20), &factory);
        Block* block = whole->block();
        Chain chain;
        chain.push_back(SlicePtr(new Slice(block, 0, 0)));
        EXPECT_TRUE(chain.empty());
        // Unlike push_back, push_front keeps an empty slice: the chain then has one slice and is
        // not empty, although it holds no bytes.
        chain.push_front(SlicePtr(new Slice(block, 0, 0)));
        EXPECT_EQ(chain.slice_count(), 1u);
        EXPECT_FALSE(chain.empty());
        chain.clear();

        chain.push_back(SlicePtr(new Slice(block, 0, 5)));
        // Bytes 0..4 and 5..9 touch in the same block, so the second push extends the first slice
        // instead of adding one.
        chain.push_back(SlicePtr(new Slice(block, 5, 5)));
        EXPECT_EQ(chain.slice_count(), 1u);
        // Bytes 10 and 11 are left out, so this slice cannot merge with 0..9.
        chain.push_back(SlicePtr(new Slice(block, 12, 3)));
        // The values 15 and 16 follow on from 12..14 but lie in another block, and merging needs
        // the same block. That gives three slices and 5 + 5 + 3 + 2 = 15 bytes.
        chain.push_back(sliceOf(iota(2, 15), &factory));
        EXPECT_EQ(chain.slice_count(), 3u);
        EXPECT_EQ(chain.data_size(), 15u);
        Bytes expected = iota(10);
        Bytes tail = iota(5, 12);
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(bytesOf(chain), expected);

        Chain front, back;
        front.push_back(sliceOf(iota(2, 100)));
        back.push_back(sliceOf(iota(2, 200)));
        // Adding a whole chain moves its slices and leaves the source chain empty; the count goes
        // from 3 to 5.
        chain.push_front(front);
        chain.push_back(back);
        EXPECT_TRUE(front.empty());
        EXPECT_TRUE(back.empty());
        EXPECT_EQ(chain.slice_count(), 5u);
        EXPECT_EQ(bytesOf(chain).front(), 100);
        EXPECT_EQ(bytesOf(chain).back(), 201);

        // erase hands the slice back unlinked, so its next() must be null even though other slices
        // followed it.
        SlicePtr taken = chain.erase(chain.begin());
        EXPECT_EQ(bytesOf(*taken), iota(2, 100));
        EXPECT_EQ(taken->next(), nullptr);
    }
    EXPECT_EQ(factory.live(), 0);
}

// makeSlice must leave the chain as it was, so every case runs against the same two slices.
TEST(Chain, MakeSliceSharesExactlyWhenOneSliceHoldsTheRange)
{
    // Two slices of 4 bytes on different blocks: 00..03 | 04..07.
    SlicePtr a = sliceOf(iota(4));
    SlicePtr b = sliceOf(iota(4, 4));
    // The addresses are noted before the slices are handed to the chain, which keeps both blocks
    // alive from then on.
    Block* blockA = a->block();
    Block* blockB = b->block();
    Chain chain;
    chain.push_back(a);
    chain.push_back(b);

    enum Owner { FIRST, SECOND, EMPTY, COPY };
    struct Case {
        unsigned long long offset, size;
        Owner owner;
        unsigned long long resultSize;
    } cases[] = {
        {1, 2, FIRST, 2},  {0, 4, FIRST, 4},   {4, 2, COPY, 2},  {2, 4, COPY, 4},
        {6, 10, COPY, 2},  {8, 0, SECOND, 0},  {9, 1, EMPTY, 0}, {5, 3, SECOND, 3},
        {0, 8, COPY, 8},   {4, 0, FIRST, 0},   {0, ~0ULL, COPY, 8}, {~0ULL, 1, EMPTY, 0},
    };
    Bytes all = iota(8);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.offset << ", " << c.size << ")");
        SlicePtr s = chain.makeSlice(c.offset, c.size);
        // A wrong size ends the test here, before the comparison below uses resultSize as the
        // range to expect.
        ASSERT_EQ(s->size(), c.resultSize);
        switch (c.owner) {
        case FIRST: EXPECT_EQ(s->block(), blockA); break;
        case SECOND: EXPECT_EQ(s->block(), blockB); break;
        case EMPTY: EXPECT_EQ(s->block(), emptyBlock()); break;
        case COPY:
            EXPECT_NE(s->block(), blockA);
            EXPECT_NE(s->block(), blockB);
            // The copy's block holds only the bytes that exist.
            EXPECT_EQ(s->block()->size(), c.resultSize);
            break;
        }
        if (c.resultSize) {
            EXPECT_EQ(bytesOf(*s), Bytes(all.begin() + c.offset, all.begin() + c.offset + c.resultSize));
        }
    }
    EXPECT_EQ(chain.data_size(), 8u);
    EXPECT_EQ(chain.slice_count(), 2u);

    Chain empty;
    // With no slice to attach to, even offset 0 gives the empty block, unlike (8, 0) above, which
    // stays on the last slice's block.
    EXPECT_EQ(empty.makeSlice(0, 0)->block(), emptyBlock());
    EXPECT_EQ(empty.makeSlice(5, 3)->block(), emptyBlock());
}

TEST(Chain, CopiedSliceComesFromTheFirstSlicesFactory)
{
    CountingBlockFactory factory;
    {
        Chain chain;
        chain.push_back(sliceOf(iota(3), &factory));
        chain.push_back(sliceOf(iota(3, 3), &factory));
        // The request is far larger than the chain: from offset 1 only 5 of the 6 bytes remain.
        // The factory's last recorded size must be 5, so the length is cut before the block is
        // requested.
        SlicePtr s = chain.makeSlice(1, 1ULL << 40);
        EXPECT_EQ(bytesOf(*s), iota(5, 1));
        EXPECT_EQ(factory.sizes().back(), 5u);
    }
    EXPECT_EQ(factory.live(), 0);
}

TEST(Chain, ChopBeginMovesBytesInOrderAndMerges)
{
    SlicePtr a = sliceOf(iota(4));
    SlicePtr b = sliceOf(iota(4, 4));
    Block* blockB = b->block();
    Chain chain, out;
    chain.push_back(a);
    chain.push_back(b);
    chain.chopBegin(0, out);
    EXPECT_TRUE(out.empty());
    // Five bytes take the whole first slice and one byte of the second. The two pieces lie on
    // different blocks, so out holds two slices.
    chain.chopBegin(5, out);
    EXPECT_EQ(bytesOf(out), iota(5));
    EXPECT_EQ(out.slice_count(), 2u);
    EXPECT_EQ(bytesOf(chain), iota(3, 5));
    // The rest of the split slice still uses its old block: chopping inside a slice shares the
    // block and copies nothing.
    EXPECT_EQ(*chain.begin() != nullptr && (*chain.begin())->block() == blockB, true);

    // The next byte of the same block continues out's last slice.
    chain.chopBegin(1, out);
    EXPECT_EQ(out.slice_count(), 2u);
    EXPECT_EQ(bytesOf(out), iota(6));

    // Only two bytes are left; asking for more moves what there is and does not fail.
    chain.chopBegin(100, out);
    EXPECT_TRUE(chain.empty());
    EXPECT_EQ(bytesOf(out), iota(8));
}

TEST(Chain, ChopEndMovesTheLastBytesToTheFront)
{
    Chain chain, out;
    chain.push_back(sliceOf(iota(4)));
    chain.push_back(sliceOf(iota(4, 4)));
    out.push_back(sliceOf(iota(2, 50)));
    // From 0..7 the last five bytes, 3..7, go in front of the 50 and 51 already in out, still in
    // ascending order.
    chain.chopEnd(5, out);
    Bytes expected = iota(5, 3);
    expected.push_back(50);
    expected.push_back(51);
    EXPECT_EQ(bytesOf(out), expected);
    EXPECT_EQ(bytesOf(chain), iota(3));

    Chain all;
    // A request beyond the three remaining bytes empties the chain, as chopBegin does.
    chain.chopEnd(100, all);
    EXPECT_TRUE(chain.empty());
    EXPECT_EQ(bytesOf(all), iota(3));
}
