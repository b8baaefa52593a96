// Index entries without slice offsets or position tables keep no lists of
// their own: every accessor and every serialization behaves as for an entry
// that has them, lists come and go with the offsets added and removed, and
// references into an array stay valid while other entries come and go. Also
// an empty delta entry array keeps the element size it was stored with.
#include "../Packs/PackTesting.h"

#include "IndexTables/DeltaEntryArray.h"
#include "IndexTables/IndexEntry.h"
#include "IndexTables/IndexEntryArray.h"
#include "IndexTables/IndexTableSegment.h"
#include "IndexTables/IndexTableSegmentWithGOPInfo.h"
#include "KLV/Value.h"
#include "Templates/Rational.h"
#include "Types/Integers.h"
#include "Types/Rational.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Velmora;
using namespace PackTesting;
using IndexTables::IndexEntry;
using IndexTables::IndexEntryArray;
using Templates::Rational;

namespace {

// An item is a two-byte tag, a two-byte count of the value's bytes and the value itself. With an
// 8-byte value it comes to 12 bytes, the last of them the value's last byte; the delta entry test
// relies on that to patch a size in place.
Bytes item(unsigned int tag, const Bytes& value)
{
    return be(tag, 2) + be(value.size(), 2) + value;
}

// The fixed part of an entry as stored: three single bytes and an eight-byte stream offset, 11
// bytes in all. Slice offsets and positions, where an entry has them, follow this part, so the
// tests append them to what is built here.
Bytes entryBytes(signed char temporal, signed char keyFrame, unsigned char flags, unsigned long long offset)
{
    return Bytes{static_cast<unsigned char>(temporal), static_cast<unsigned char>(keyFrame), flags} +
           be(offset, 8);
}

// Every field of an entry, through its accessors.
struct Seen {
    // The order of these members matters: seen() fills them by position in one braced list, so a
    // member moved or added here has to be moved or added there as well.
    int temporal, keyFrame, flags;
    unsigned long long offset;
    bool randomAccess, sequenceHeader, forward, backward;
    std::vector<unsigned int> slices;
    std::vector<std::pair<int, int>> positions;
    unsigned short size;
    // The serialized form is compared along with the accessors, so two entries that answer alike
    // but write different bytes still count as different.
    Bytes bytes;
    bool operator==(const Seen& o) const
    {
        return temporal == o.temporal && keyFrame == o.keyFrame && flags == o.flags && offset == o.offset &&
               randomAccess == o.randomAccess && sequenceHeader == o.sequenceHeader && forward == o.forward &&
               backward == o.backward && slices == o.slices && positions == o.positions && size == o.size &&
               bytes == o.bytes;
    }
};

// Takes a snapshot by value, so a later change to the entry doesn't reach it. The copy tests
// depend on this: they take a snapshot first, change a copy or the source, and compare again.
Seen seen(const IndexEntry& e)
{
    Seen s{e.temporalOffset(),
           e.keyFrameOffset(),
           e.flags(),
           e.streamOffset(),
           e.randomAccess(),
           e.sequenceHeader(),
           e.forwardPrediction(),
           e.backwardPrediction(),
           {},
           {},
           e.serializedSize(),
           serialized(e)};
    // The two lists start empty and are filled up to the count the entry reports; an index at the
    // count would throw IndexOutOfBounds. For an entry without lists neither loop runs.
    for (unsigned char i = 0; i < e.sliceOffsetCount(); ++i)
        s.slices.push_back(e.sliceOffset(i));
    for (unsigned char i = 0; i < e.posTableCount(); ++i)
        s.positions.emplace_back(e.posTable(i).numerator(), e.posTable(i).denominator());
    return s;
}

TEST(SmallIndexEntries, EveryConstructorAndAccessor)
{
    struct Case {
        const char* name;
        std::function<IndexEntry()> make;
        Bytes bytes;
    };
    // The flags byte 0x4f sets the sequence header bit and also the low four bits, which none of
    // the four boolean accessors covers. They have to come through reading and writing unchanged.
    const Bytes read = entryBytes(-3, 5, 0x4f, 0x0102030405060708ULL);
    // The expected bytes also pin the flag bits: sequence header and forward prediction together
    // give 0x60, and an entry made from a stream offset alone gets 0x80, which is random access.
    const Case cases[] = {
        {"flags", [] { return IndexEntry(-1, -2, false, true, true, false, 77); },
         entryBytes(-1, -2, 0x60, 77)},
        {"stream offset", [] { return IndexEntry(~0ULL); }, entryBytes(0, 0, 0x80, ~0ULL)},
        {"from a value",
         [&read] {
             ValueOver value(read);
             return IndexEntry(*value, 0, 0);
         },
         read},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexEntry entry = c.make();
        EXPECT_EQ(0, entry.sliceOffsetCount());
        EXPECT_EQ(0, entry.posTableCount());
        EXPECT_EQ(11, entry.serializedSize());
        EXPECT_EQ(c.bytes, serialized(entry));
        EXPECT_THROW(entry.sliceOffset(0), Exceptions::IndexOutOfBounds);
        EXPECT_THROW(entry.posTable(0), Exceptions::IndexOutOfBounds);
        EXPECT_THROW(entry.removeSliceOffset(0), Exceptions::IndexOutOfBounds);
        EXPECT_THROW(entry.removePosTable(0), Exceptions::IndexOutOfBounds);
        // Index 1 is refused because the list is empty and an insertion may go at most at the end,
        // here index 0. The same call with index 0 succeeds further down.
        EXPECT_THROW(entry.addSliceOffset(1, 5), Exceptions::IndexOutOfBounds);
        EXPECT_THROW(entry.addPosTable(1, Rational<int>(1, 2)), Exceptions::IndexOutOfBounds);
        // The refused calls must leave nothing behind: an entry that had already grown a list
        // before throwing would serialize differently here.
        EXPECT_EQ(c.bytes, serialized(entry));

        // Setters on the small entry.
        entry.temporalOffset(7);
        entry.keyFrameOffset(-8);
        // Setting the flags replaces the whole byte, so it comes before the single bits. 0x0f with
        // random access (0x80) and backward prediction (0x10) gives 0x9f, and the sequence header
        // bit of the entry read from 0x4f is gone.
        entry.flags(0x0f);
        entry.randomAccess(true);
        entry.backwardPrediction(true);
        EXPECT_EQ(7, entry.temporalOffset());
        EXPECT_EQ(-8, entry.keyFrameOffset());
        EXPECT_EQ(0x9f, entry.flags());
        EXPECT_TRUE(entry.randomAccess() && entry.backwardPrediction());
        EXPECT_FALSE(entry.sequenceHeader() || entry.forwardPrediction());
        // Kept as the baseline for the steps below: the lists are written after these 11 bytes,
        // and once they are removed the entry must serialize to exactly this again.
        const Bytes small = serialized(entry);
        EXPECT_EQ(entryBytes(7, -8, 0x9f, entry.streamOffset()), small);

        // Lists added, read, written, and taken away again.
        entry.addSliceOffset(0, 0x20);
        // Inserting at index 0 again moves 0x20 to index 1, so the offsets are written as 0x10,
        // 0x20.
        entry.addSliceOffset(0, 0x10);
        entry.addPosTable(0, Rational<int>(-1, 3));
        // 11 fixed bytes, two slice offsets of 4 bytes and one position of 8 make 27.
        EXPECT_EQ(27, entry.serializedSize());
        EXPECT_EQ(small + be(0x10, 4) + be(0x20, 4) + be(static_cast<unsigned int>(-1), 4) + be(3, 4),
                  serialized(entry));
        // The higher index goes first. Removing index 0 first would leave a single offset, and
        // index 1 would then be out of bounds.
        entry.removeSliceOffset(1);
        entry.removeSliceOffset(0);
        entry.removePosTable(0);
        EXPECT_EQ(11, entry.serializedSize());
        EXPECT_EQ(small, serialized(entry));
    }
}

TEST(SmallIndexEntries, CopiesBetweenSmallAndLargeEntriesAreDeep)
{
    IndexEntry small(0x1111);
    IndexEntry large(-1, 2, true, false, true, true, 0x2222);
    large.addSliceOffset(0, 9);
    large.addPosTable(0, Rational<int>(4, 5));
    // Both snapshots are taken before any copy is made, so they show whether a change to a copy
    // reaches its source.
    const Seen smallSeen = seen(small), largeSeen = seen(large);

    IndexEntry copyOfLarge(large);
    IndexEntry copyOfSmall(small);
    EXPECT_TRUE(seen(copyOfLarge) == largeSeen);
    EXPECT_TRUE(seen(copyOfSmall) == smallSeen);
    // The copies are their own.
    copyOfLarge.addSliceOffset(1, 10);
    copyOfSmall.addPosTable(0, Rational<int>(1, 1));
    EXPECT_TRUE(seen(large) == largeSeen);
    EXPECT_TRUE(seen(small) == smallSeen);

    // Assignment both ways, and to itself.
    IndexEntry target(5);
    // The target starts without lists, gains them from large, loses them to small and gains them
    // again, so assignment has to create lists as well as drop them.
    target = large;
    EXPECT_TRUE(seen(target) == largeSeen);
    target = small;
    EXPECT_TRUE(seen(target) == smallSeen);
    target = large;
    IndexEntry& self = target;
    // Both sides are the same object. An assignment that freed its own lists before copying from
    // the source would lose them here.
    target = self;
    EXPECT_TRUE(seen(target) == largeSeen);
    // Takes away the source's only slice offset after the assignment; the target must still have
    // its own.
    large.removeSliceOffset(0);
    EXPECT_TRUE(seen(target) == largeSeen);

    // Entries on the heap go back as they came.
    std::vector<std::unique_ptr<IndexEntry>> many;
    // Every third entry gets a list, so entries with and without one are allocated in between each
    // other.
    for (int i = 0; i < 5000; ++i) {
        many.emplace_back(new IndexEntry(static_cast<unsigned long long>(i)));
        if (i % 3 == 0)
            many.back()->addSliceOffset(0, static_cast<unsigned int>(i));
    }
    // Frees the even entries, some with a list (0, 6) and some without (2, 4), while their odd
    // neighbours stay alive and must keep their values: entry 3 has one slice offset, entry 5
    // none.
    for (int i = 0; i < 5000; i += 2)
        many[static_cast<std::size_t>(i)].reset();
    for (int i = 1; i < 5000; i += 2) {
        EXPECT_EQ(static_cast<unsigned long long>(i), many[static_cast<std::size_t>(i)]->streamOffset());
        EXPECT_EQ(i % 3 == 0 ? 1 : 0, many[static_cast<std::size_t>(i)]->sliceOffsetCount());
    }
}

TEST(SmallIndexEntries, ArraysWriteBackTheBytesTheyRead)
{
    std::mt19937_64 random(5);
    struct Case {
        const char* name;
        unsigned char nsl, npe;
        unsigned int count;
    };
    const Case cases[] = {{"small entries", 0, 0, 3000},
                          {"one slice", 1, 0, 100},
                          {"slices and positions", 2, 1, 50},
                          {"empty", 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stored entry size follows from the two counts: with two slices and one position it
        // is 11 + 8 + 8 = 27. The array is given the same counts, so the size in the header and
        // the counts agree.
        const unsigned int size = 11 + 4u * c.nsl + 8u * c.npe;
        Bytes bytes = be(c.count, 4) + be(size, 4);
        // Random content puts arbitrary values in each field, so a bit dropped or normalized on
        // reading shows up when the array is written back.
        for (unsigned int i = 0; i < c.count * size; ++i)
            bytes.push_back(static_cast<unsigned char>(random()));
        ValueOver value(bytes);
        IndexEntryArray array(*value, c.nsl, c.npe);
        ASSERT_EQ(c.count, array.size());
        EXPECT_EQ(bytes, serialized(array));
        EXPECT_EQ(bytes.size(), array.serializedSize());
        // Each entry read back alone gives its own bytes.
        for (unsigned int i = 0; i < c.count; i += 97) {
            // The 8 bytes skipped are the array's count and entry size. Entry 97 of the small ones
            // begins at 8 + 97 * 11 = 1075.
            const Bytes one(bytes.begin() + 8 + i * size, bytes.begin() + 8 + (i + 1) * size);
            EXPECT_EQ(one, serialized(array.at(i)));
            ValueOver entryValue(one);
            EXPECT_TRUE(seen(IndexEntry(*entryValue, c.nsl, c.npe)) == seen(array.at(i)));
        }
    }
}

// Keeps references to every tenth entry, removes and inserts others around
// them, and finds each kept entry where it was, with its value.
void expectReferencesKept(IndexEntryArray& array)
{
    // The caller must pass 1000 entries whose stream offsets are ten times their index. The 100
    // kept ones then have the offsets 0, 100, 200 and so on, which the check below computes as k *
    // 100.
    std::vector<IndexEntry*> kept;
    for (unsigned int i = 0; i < 1000; i += 10)
        kept.push_back(&array.at(i));
    for (unsigned int i = 0; i < 100; ++i) {
        // Entries at offsets ending in 50 are not kept.
        for (unsigned int j = array.size(); j-- > 0;)
            if (array.at(j).streamOffset() % 100 == 50) {
                // The search runs from the back, so the removals go 9950, 9850 and on down. There
                // are 100 such entries, one for each round, and the loop stops at once because the
                // removal has shifted the indexes behind it.
                array.remove(j);
                break;
            }
        // Each insertion makes up for the removal, so the size is back at 1000. The offset 7
        // matches neither the removal test nor a kept entry.
        array.insertAt(i * 9, IndexEntry(7));
    }
    for (std::size_t k = 0; k < kept.size(); ++k) {
        EXPECT_EQ(k * 100, kept[k]->streamOffset());
        // Writes through the kept pointer; the loop below reads the value back through the array,
        // which proves that both reach the same object.
        kept[k]->temporalOffset(static_cast<signed char>(k));
    }
    unsigned int found = 0;
    for (unsigned int i = 0; i < array.size(); ++i)
        for (std::size_t k = 0; k < kept.size(); ++k)
            if (&array.at(i) == kept[k]) {
                EXPECT_EQ(static_cast<signed char>(k), array.at(i).temporalOffset());
                ++found;
            }
    // Addresses are compared, not values, so an entry that had been moved, even with its content
    // intact, would be missing from the count.
    EXPECT_EQ(kept.size(), found);
    EXPECT_EQ(1000u, array.size());
}

TEST(SmallIndexEntries, ReferencesStayWhileOtherEntriesComeAndGo)
{
    {
        SCOPED_TRACE("appended");
        IndexEntryArray array(0, 0);
        for (unsigned long long i = 0; i < 1000; ++i)
            array.append(IndexEntry(i * 10));
        expectReferencesKept(array);
    }
    {
        SCOPED_TRACE("read");
        Bytes bytes = be(1000, 4) + be(11, 4);
        // The flags 0x80 are what the constructor from a stream offset gives, so these entries
        // equal the appended ones above.
        for (unsigned long long i = 0; i < 1000; ++i)
            bytes = bytes + entryBytes(0, 0, 0x80, i * 10);
        ValueOver value(bytes);
        IndexEntryArray array(*value, 0, 0);
        expectReferencesKept(array);
        // The entries read and the ones inserted write back alike.
        Bytes expected = be(1000, 4) + be(11, 4);
        // The expected bytes are gathered after the changes, as the helper has altered temporal
        // offsets and the order of the entries. The count in the header still holds because
        // removals and insertions balance.
        for (unsigned int i = 0; i < array.size(); ++i)
            expected = expected + serialized(array.at(i));
        EXPECT_EQ(expected, serialized(array));
    }
}

// A segment of edit units [0, duration) at 25 per second, of BodySID 1 and IndexSID 2.
void describe(IndexTables::IndexTableSegment& segment, long long duration)
{
    segment.indexEditRate(Types::Rational(25, 1));
    segment.indexStartPosition(Types::Position(0));
    segment.indexDuration(Types::Length(duration));
    segment.bodySID(Types::UInt32(1));
    segment.indexSID(Types::UInt32(2));
}

TEST(SmallIndexEntries, SegmentsWithGOPRecordsKeepThemInPlace)
{
    // A long-GOP pattern I B B P B B over small entries: the records are
    // derived per entry and a reference to one stays as it was.
    IndexTables::IndexTableSegment written;
    describe(written, 600);
    for (unsigned int i = 0; i < 600; ++i) {
        const unsigned int inGOP = i % 6;
        // The key frame offset counts back to the start of the group: entry 8 is at position 2, so
        // its offset is -2 and leads to entry 6. Positions 1, 2, 4 and 5 predict backward as well;
        // position 3 predicts only forward.
        IndexEntry entry(inGOP == 0 ? 0 : 1, static_cast<signed char>(-static_cast<int>(inGOP)), inGOP == 0,
                         inGOP == 0, inGOP != 0, inGOP % 3 != 0, i * 1000ULL);
        written.addIndexEntry(i, entry);
    }
    const Bytes bytes = serialized(written);
    PacketOf packet(bytes);
    IndexTables::IndexTableSegmentWithGOPInfo segment(*packet, nullptr);
    // The derived records are not part of the stored form, so the segment writes back just what it
    // read.
    EXPECT_EQ(bytes, serialized(segment));
    const IndexTables::GOPInfo& first = segment.gopInfo(0);
    const IndexTables::GOPInfo& last = segment.gopInfo(599);
    EXPECT_EQ(0, first.gopPosition);
    // 599 = 99 * 6 + 5: the last entry is at position 5 of group 99, counted from zero.
    EXPECT_EQ(5, last.gopPosition);
    EXPECT_EQ(99, last.gopIndex);
    EXPECT_THROW(segment.gopInfo(600), Exceptions::IndexOutOfBounds);
    // The segment is passed as its own source. The update must not move the records, as the
    // comparison of addresses checks, nor change the 600 / 6 = 100 groups in the map.
    segment.updateMissingIndex(3, &segment);
    EXPECT_EQ(&first, &segment.gopInfo(0));
    EXPECT_EQ(100u, segment.gopIndex2SizeMap().size());
}

TEST(EmptyDeltaEntryArray, KeepsTheElementSizeItWasStoredWith)
{
    // A segment whose delta entry array is empty, as a mastering tool wrote
    // it: element size 0. Read and written again, it is the same bytes.
    IndexTables::IndexTableSegment written;
    describe(written, 1);
    // Adding an entry and removing it leaves an empty array that is still written, with element
    // size 6, where the search below can find it.
    written.addDeltaEntry(0, IndexTables::DeltaEntry(0, 0, 0));
    written.removeDeltaEntry(0);
    written.addIndexEntry(0, IndexEntry(0));
    Bytes bytes = serialized(written);
    const Bytes storedWithSix = item(0x3f09, be(0, 4) + be(6, 4));
    auto at = std::search(bytes.begin(), bytes.end(), storedWithSix.begin(), storedWithSix.end());
    // Stops here if the item wasn't found, since the lines below write through the iterator.
    ASSERT_NE(bytes.end(), at);
    at[storedWithSix.size() - 1] = 0;
    for (unsigned int declared : {0u, 6u, 40u}) {
        SCOPED_TRACE("element size " + std::to_string(declared));
        // Only the lowest byte of the four-byte element size is changed, which is enough for sizes
        // below 256. The length of the segment stays the same, so nothing else has to be adjusted.
        at[storedWithSix.size() - 1] = static_cast<unsigned char>(declared);
        PacketOf packet(bytes);
        IndexTables::IndexTableSegment read(*packet, nullptr);
        ASSERT_NE(nullptr, read.deltaEntryArray());
        EXPECT_EQ(declared, read.deltaEntryArray()->elementSize());
        EXPECT_EQ(0u, read.deltaEntryArray()->size());
        EXPECT_EQ(bytes, serialized(read));
        EXPECT_EQ(bytes.size(), read.serializedSize());
        // The size kept is the array's: an entry of 6 bytes fits only where 6 was stored.
        if (declared == 6)
            EXPECT_NO_THROW(read.addDeltaEntry(0, IndexTables::DeltaEntry(0, 0, 0)));
        else
            EXPECT_THROW(read.addDeltaEntry(0, IndexTables::DeltaEntry(0, 0, 0)), Exceptions::InvalidElement);
    }
}

} // namespace
