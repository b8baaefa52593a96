/*
 * Adds segments to an IndexTable and checks which one a lookup returns, which ones are dropped as
 * duplicates and which are refused. The tests build segments through one helper, which returns
 * them in an auto_ptr, and hand them to the table, which then owns them. A shared counter goes up
 * and down with their lifetimes, so a leak or an early deletion shows as a wrong count. Lookups
 * are checked by pointer, so the address has to be taken before the segment is handed over.
 */
#include "PackTesting.h"

#include "IndexTables/IndexTable.h"
#include "Types/Integers.h"

using namespace Velmora;
using namespace PackTesting;
using IndexTables::IndexTable;
using IndexTables::IndexTableSegment;

namespace {

// Counts the segments alive, to see which ones the table destroys.
int alive = 0;

class CountedSegment : public IndexTableSegment {
public:
    CountedSegment(long long start, long long duration, unsigned int body, const unsigned int* index)
    {
        ++alive;
        indexStartPosition(Types::Position(start));
        indexDuration(Types::Length(duration));
        bodySID(Types::UInt32(body));
        // A null pointer leaves the index SID unset, which is a different state from an index SID
        // of some value.
        if (index)
            indexSID(Types::UInt32(*index));
    }
    // The table deletes segments through the base class pointer, so the count goes down only
    // because the base destructor is virtual.
    ~CountedSegment() override { --alive; }
};

const unsigned int INDEX_SID = 2;

// The index SID comes as a pointer so that null can mean "none". It is read during construction
// only, so the address of a local is fine.
Templates::auto_ptr<IndexTableSegment> segment(long long start, long long duration, unsigned int bodySID = 1,
                                               const unsigned int* indexSID = &INDEX_SID)
{
    return Templates::auto_ptr<IndexTableSegment>(new CountedSegment(start, duration, bodySID, indexSID));
}

} // namespace

TEST(IndexTable, FindsTheSegmentCoveringAPosition)
{
    struct Segment {
        long long start, duration;
    };
    // A segment covers start up to, but not including, start + duration: {0, 100} holds 99, while
    // 100 belongs to the next one. Duration 0 means open-ended and a negative one covers nothing.
    // When a later bounded segment has ended, as {100, 10} has at 120, the lookup falls back to
    // the open-ended one before it. In the huge case 10 + duration would exceed the signed 64-bit
    // range, so the end cannot be computed by plain addition.
    struct Case {
        const char* name;
        std::vector<Segment> segments;
        long long position;
        int expected; // index into segments, -1 for none
    } cases[] = {
        {"empty table", {}, 0, -1},
        {"end of first", {{0, 100}, {100, 100}}, 99, 0},
        {"start of second", {{0, 100}, {100, 100}}, 100, 1},
        {"past the last", {{0, 100}, {100, 100}}, 200, -1},
        {"before the first", {{0, 100}, {100, 100}}, -1, -1},
        {"open-ended, before", {{50, 0}}, 49, -1},
        {"open-ended, at start", {{50, 0}}, 50, 0},
        {"open-ended, far later", {{50, 0}}, 1LL << 62, 0},
        {"inside a later bounded one", {{0, 0}, {100, 10}}, 105, 1},
        {"after a bounded one, open-ended earlier", {{0, 0}, {100, 10}}, 120, 0},
        {"gap between bounded ones", {{0, 10}, {20, 10}}, 15, -1},
        {"huge duration does not overflow", {{10, 0x7fffffffffffffffLL}}, 0x7ffffffffffffff0LL, 0},
        {"negative duration covers nothing", {{10, -5}}, 10, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexTable table(INDEX_SID, 1);
        std::vector<const IndexTableSegment*> added;
        for (const Segment& s : c.segments) {
            Templates::auto_ptr<IndexTableSegment> seg = segment(s.start, s.duration);
            // The raw pointer is noted first because add() empties the auto_ptr.
            added.push_back(seg.get());
            table.add(seg, false);
        }
        EXPECT_EQ(c.segments.size(), table.size());
        EXPECT_EQ(c.expected < 0 ? nullptr : added[c.expected], table.find(c.position));
    }
    EXPECT_EQ(0, alive);
}

TEST(IndexTable, DuplicatesAreDroppedUnlessAllAreKept)
{
    {
        IndexTable table(INDEX_SID, 1);
        table.add(segment(0, 10), false);
        table.add(segment(0, 10), false);
        EXPECT_EQ(1u, table.size());
        // The second {0, 10} was destroyed at once instead of being held unused.
        EXPECT_EQ(1, alive);
        // An equal start alone does not make a duplicate; the duration differs, so both stay.
        table.add(segment(0, 20), false);
        EXPECT_EQ(2u, table.size());

        Templates::auto_ptr<IndexTableSegment> last = segment(0, 10);
        const IndexTableSegment* lastAdded = last.get();
        table.add(last, true);
        EXPECT_EQ(3u, table.size());
        EXPECT_EQ(nullptr, last.get());
        // Three segments now cover position 5, and the one added last wins.
        EXPECT_EQ(lastAdded, table.find(5));

        table.add(segment(-5, 1), true);
        std::vector<std::pair<long long, long long>> order;
        for (IndexTable::SegmentIterator i = table.segmentIteratorBegin(); i != table.segmentIteratorEnd(); ++i)
            order.push_back({i->first, i->second->indexDuration().value()});
        // Iteration goes by start position, and segments with equal starts keep the order in which
        // they were added.
        EXPECT_EQ((std::vector<std::pair<long long, long long>>{{-5, 1}, {0, 10}, {0, 20}, {0, 10}}), order);
    }
    EXPECT_EQ(0, alive);
}

TEST(IndexTable, RefusesSegmentsOfOtherStreams)
{
    IndexTable table(INDEX_SID, 1);
    EXPECT_EQ(INDEX_SID, table.indexSID());
    EXPECT_EQ(1u, table.bodySID());
    EXPECT_THROW_MESSAGE(table.add(segment(0, 10, 3), false), Exceptions::InvalidID,
                         "Trying to load a IndexTable segment into a IndexTable with different bodySIDs");
    const unsigned int otherIndex = 9;
    EXPECT_THROW_MESSAGE(table.add(segment(0, 10, 1, &otherIndex), false), Exceptions::InvalidID,
                         "Trying to load a IndexTable segment into a IndexTable with different indexSIDs");
    EXPECT_EQ(0u, table.size());
    // The refused segments are destroyed too, although add() left by an exception.
    EXPECT_EQ(0, alive);
    // A segment without an index SID is accepted, whereas one with a different index SID is not.
    table.add(segment(0, 10, 1, nullptr), false);
    EXPECT_EQ(1u, table.size());
}
