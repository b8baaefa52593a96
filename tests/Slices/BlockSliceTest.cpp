// Blocks, holders, slices, the slice pool and slice lists.
#include "SliceTestSupport.h"

#include "DataIO/Memory/MemoryBlockFactory.h"
#include "DataIO/SliceList.h"
#include "Exceptions/Exceptions.h"
#include "TestSupport.h"

#include <Ostrand/Framework/Framework.h>
#include <gtest/gtest.h>

#include <set>
#include <thread>

using namespace SliceTest;
using Velmora::DataIO::SliceList;
using Velmora::DataIO::Memory::MemoryBlockFactory;

// Eight threads ask for the instance at about the same time, and each address must equal the one
// the main thread gets afterwards.
TEST(MemoryBlockFactory, OneInstanceFromEveryThread)
{
    // Sized before the threads start, so that each thread writes its own element and no lock or
    // reallocation comes into play. The joins make the writes visible to the comparison.
    std::vector<MemoryBlockFactory*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &MemoryBlockFactory::instance(); });
    for (auto& t : threads)
        t.join();
    for (auto* f : seen)
        EXPECT_EQ(f, &MemoryBlockFactory::instance());
}

TEST(MemoryBlockFactory, BlockLivesWhileAHolderOrSliceRefersToIt)
{
    Block* block;
    SlicePtr slice;
    {
        BlockHolder holder(MemoryBlockFactory::instance().create(100));
        block = holder.block();
        EXPECT_EQ(block->size(), 100u);
        slice.reset(new Slice(block, 10, 20));
        // addRef returns the count after the increment: holder 1, slice 2, this probe 3. Each
        // probe needs its matching release, which returns the references left.
        EXPECT_EQ(block->addRef(), 3);
        EXPECT_EQ(block->release(), 2);
    }
    // The holder has gone out of scope, so the slice alone keeps the raw pointer valid: 1 plus the
    // probe gives 2.
    EXPECT_EQ(block->addRef(), 2);
    EXPECT_EQ(block->release(), 1);
    // A block made through a block comes from its factory.
    BlockHolder other(block->create(7));
    EXPECT_EQ(other.block()->size(), 7u);
}

TEST(MemoryBlockFactory, WithoutMemoryThrowsBadAllocAndLeaksNothing)
{
    // Fetched before the failure is armed, so that the allocation that fails is one made by create
    // and not one instance() might need.
    MemoryBlockFactory& factory = MemoryBlockFactory::instance();
    Ostrand::Framework::Testing::failNextAllocation();
    try {
        factory.create(64);
        FAIL() << "no exception";
    } catch (const Velmora::Exceptions::BadAlloc& e) {
        EXPECT_EQ(VelmoraTest::N(e.message()), "data_ != 0: Error allocating memory for a BaseMemoryBlock_T");
    }
}

TEST(BlockHolder, CopiesShareAndReleaseTheirReference)
{
    CountingBlockFactory factory;
    {
        BlockHolder a(factory.create(4));
        BlockHolder b(a);
        BlockHolder c;
        c = b;
        BlockHolder& alias = c; // self-assignment through another name
        c = alias;
        // Three holders plus this probe. The self-assignment has left the count at 3; releasing
        // before taking the new reference could have freed a block with one owner.
        EXPECT_EQ(a.block()->addRef(), 4);
        a.block()->release();
        // release() hands the reference over without dropping it: b becomes empty, the count stays
        // 3, and the caller must give it back. The next release returns 2, for a and c.
        Block* taken = b.release();
        EXPECT_EQ(b.block(), nullptr);
        EXPECT_EQ(taken->release(), 2);
    }
    // Stays above zero if any holder, or the reference taken from b, was not given back.
    EXPECT_EQ(factory.live(), 0);
}

TEST(Slice, DefaultSliceIsEmptyOnTheSharedEmptyBlock)
{
    Slice a;
    SlicePtr b(new Slice());
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.begin(), a.end());
    // An empty slice still has a real address, so begin() and end() can be compared and used like
    // those of other slices.
    EXPECT_NE(a.begin(), nullptr);
    EXPECT_EQ(a.block(), b->block());
    EXPECT_EQ(a.block()->size(), 0u);
    // Two slices refer to this block, yet both calls return 1: the shared empty block does not
    // count its references, so no number of releases brings it to zero.
    EXPECT_EQ(a.block()->addRef(), 1);
    EXPECT_EQ(a.block()->release(), 1);
    // A copy made from the empty block comes from the memory factory.
    BlockHolder made(a.block()->create(3));
    EXPECT_EQ(made.block()->size(), 3u);
}

TEST(Slice, LastSliceFreesItsBlock)
{
    CountingBlockFactory factory;
    SlicePtr slice = sliceOf(iota(10), &factory);
    SlicePtr copy(new Slice(*slice));
    Slice assigned;
    assigned = *copy;
    EXPECT_EQ(bytesOf(assigned), iota(10));
    slice.reset();
    copy.reset();
    EXPECT_EQ(factory.live(), 1);
    // Assigning over the last slice must drop the old block's reference. The new value refers to
    // the shared empty block, which this factory does not count.
    assigned = Slice();
    EXPECT_EQ(factory.live(), 0);
}

TEST(Slice, CropMergeAndSpliceMoveOnlyTheWindow)
{
    SlicePtr whole = sliceOf(iota(100));
    Block* block = whole->block();

    Slice cropped(*whole);
    cropped.cropBegin(10);
    EXPECT_EQ(cropped.begin(), whole->begin() + 10);
    cropped.cropEnd(10);
    EXPECT_EQ(cropped.size(), 80u);
    EXPECT_EQ(cropped.end(), whole->begin() + 90);

    struct Case {
        const char* name;
        unsigned long long aBegin, aSize, bBegin, bSize;
        bool otherBlock;
        bool merges;
    } cases[] = {
        {"adjacent", 0, 10, 10, 5, false, true},
        {"gap", 0, 10, 11, 4, false, false},
        {"overlap", 0, 10, 9, 4, false, false},
        {"other block", 0, 10, 10, 5, true, false},
    };
    SlicePtr other = sliceOf(iota(100));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Slice a(block, c.aBegin, c.aSize);
        Slice b(c.otherBlock ? other->block() : block, c.bBegin, c.bSize);
        // merge succeeds only when both slices are on one block and b starts exactly where a ends:
        // 0 + 10 == 10 gives a size of 15. A refused merge leaves a as it was, and b keeps its
        // size either way.
        EXPECT_EQ(a.merge(b), c.merges);
        EXPECT_EQ(a.size(), c.merges ? c.aSize + c.bSize : c.aSize);
        EXPECT_EQ(b.size(), c.bSize);
    }

    // Takes the count without the probe itself; the release below removes the probe again.
    int before = block->addRef() - 1;
    block->release();
    Slice cut(*whole);
    // splice keeps the part before the pointer, here 40 bytes, and returns the other 60 as a new
    // slice on the same block. No bytes are copied, so cut and tail add two references.
    SlicePtr tail = cut.splice(cut.begin() + 40);
    EXPECT_EQ(cut.size(), 40u);
    EXPECT_EQ(tail->size(), 60u);
    EXPECT_EQ(tail->block(), block);
    EXPECT_EQ(tail->begin(), whole->begin() + 40);
    EXPECT_EQ(block->addRef() - 1, before + 2);
    block->release();

    // Both ends are valid cut points: at end() the returned slice is empty, at begin() everything
    // moves out and cut is left empty.
    SlicePtr atEnd = cut.splice(cut.end());
    EXPECT_EQ(atEnd->size(), 0u);
    EXPECT_EQ(cut.size(), 40u);
    SlicePtr atBegin = cut.splice(cut.begin());
    EXPECT_EQ(cut.size(), 0u);
    EXPECT_EQ(atBegin->size(), 40u);
}

TEST(Slice, PoolReusesCellsAndStopsGrowing)
{
    SlicePtr first(new Slice());
    Slice* address = first.get();
    first.reset();
    SlicePtr second(new Slice());
    // The cell freed last is the first to be handed out again.
    EXPECT_EQ(second.get(), address);
    second.reset();

    // Once the pool holds as many cells as are alive at once, slices cost no
    // allocation.
    auto round = [] {
        // This vector grows anew in each round, so the equality below relies on allocationCount
        // leaving out the vector's own memory.
        std::vector<Slice*> slices;
        for (int i = 0; i < 2000; ++i)
            slices.push_back(new Slice());
        for (Slice* s : slices)
            delete s;
    };
    // The first round brings the pool up to 2000 live cells; the second needs no more than that
    // and must find them all there.
    round();
    unsigned long long before = Ostrand::Framework::Testing::allocationCount();
    round();
    EXPECT_EQ(Ostrand::Framework::Testing::allocationCount(), before);
}

TEST(Slice, SlicesOfOneBlockAcrossThreadsKeepTheCount)
{
    CountingBlockFactory factory;
    {
        SlicePtr shared = sliceOf(iota(64), &factory);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&shared, t] {
                std::vector<Slice*> mine;
                for (int i = 0; i < 5000; ++i) {
                    mine.push_back(new Slice(*shared));
                    // Each thread deletes about a third of its copies at once and the rest at the
                    // end, so that increments, decrements and pool traffic from the eight threads
                    // overlap.
                    if (i % 3 == t % 3) {
                        delete mine.back();
                        mine.pop_back();
                    }
                }
                for (Slice* s : mine)
                    delete s;
            });
        for (auto& t : threads)
            t.join();
        // Only shared is left, so the probe reads 2. A lost increment or decrement would show
        // here.
        EXPECT_EQ(shared->block()->addRef(), 2);
        shared->block()->release();
        EXPECT_EQ(factory.live(), 1);
    }
    EXPECT_EQ(factory.live(), 0);
}

TEST(SliceList, LinksWithoutOwning)
{
    // The slices are on the stack, so a list that deleted its elements would break this test.
    Slice a, b, c, d;
    SliceList list;
    EXPECT_TRUE(list.empty());
    list.push_back(&b);
    list.push_front(&a);
    SliceList::iterator atC = list.insert(list.end(), &c);
    EXPECT_EQ(*atC, &c);
    EXPECT_EQ(list.size(), 3u);
    std::vector<Slice*> order(list.begin(), list.end());
    EXPECT_EQ(order, (std::vector<Slice*>{&a, &b, &c}));

    SliceList other;
    other.push_back(&d);
    // move takes the elements out of other and puts them before the given position. Moving from
    // the now empty list must change nothing.
    list.move(list.end(), other);
    EXPECT_TRUE(other.empty());
    list.move(list.begin(), other);
    order.assign(list.begin(), list.end());
    EXPECT_EQ(order, (std::vector<Slice*>{&a, &b, &c, &d}));
    std::vector<const Slice*> backwards;
    const SliceList& view = list;
    // Stepping back from the first element arrives at end(), which this loop needs in order to
    // stop.
    for (SliceList::const_iterator it = --view.end(); it != view.end(); --it)
        backwards.push_back(*it);
    EXPECT_EQ(backwards, (std::vector<const Slice*>{&d, &c, &b, &a}));

    // Removes b and returns the iterator to its successor, c. Erasing the only element returns
    // end(), as checked below.
    EXPECT_EQ(*list.erase(++list.begin()), &c);
    EXPECT_EQ(list.size(), 3u);
    list.clear();
    EXPECT_TRUE(list.empty());

    SliceList single;
    single.push_back(&a);
    EXPECT_EQ(single.erase(single.begin()), single.end());
    EXPECT_TRUE(single.empty());
}
