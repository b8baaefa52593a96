/*
 * Checks index and delta entries and the arrays that hold them, by comparing what they write with
 * bytes put together by hand. The single entry comes first, with its fields, flag bits and list
 * limits, then the arrays with their insertions, removals and refusals. The last two tests read
 * stored arrays: elements may be stored wider than needed and are written back at their true size,
 * and damaged values have to report the bytes already consumed. An entry does not store the
 * lengths of its own lists, so each reader has to be given them.
 */
#include "PackTesting.h"
#include "../Types/DamagedSources.h"

#include "IndexTables/DeltaEntryArray.h"
#include "IndexTables/IndexEntryArray.h"
#include "KLV/Value.h"

using namespace Velmora;
using namespace PackTesting;
using IndexTables::DeltaEntry;
using IndexTables::DeltaEntryArray;
using IndexTables::IndexEntry;
using IndexTables::IndexEntryArray;

namespace {

// The stored form of an entry with offsets -1 and -2 and the two upper flag bits set. With two
// slice offsets and one position it takes 3 + 8 + 2 * 4 + 8 = 27 bytes.
Bytes indexEntryBytes(unsigned long long offset, unsigned nsl = 0, unsigned npe = 0)
{
    Bytes out = Bytes{0xff, 0xfe, 0xc0} + be(offset, 8);
    for (unsigned i = 0; i < nsl; ++i)
        out = out + be(0x100 * (i + 1), 4);
    // Stored as 2/4 and not reduced, so a reader that normalised the fraction would write
    // different bytes.
    for (unsigned i = 0; i < npe; ++i)
        out = out + be(2, 4) + be(4, 4);
    return out;
}

} // namespace

TEST(IndexEntry, SerializesItsFieldsInOrder)
{
    IndexEntry entry(-1, -2, true, true, false, false, 0x1234);
    entry.addSliceOffset(0, 0x200);
    // Inserting at 0 again moves 0x200 to position 1, so 0x100 is expected first in the output.
    entry.addSliceOffset(0, 0x100);
    entry.addPosTable(0, Templates::Rational<int>(1, 2));
    EXPECT_EQ(27, entry.serializedSize());
    const Bytes expected = Bytes{0xff, 0xfe, 0xc0} + be(0x1234, 8) + be(0x100, 4) + be(0x200, 4) + be(1, 4) + be(2, 4);
    EXPECT_EQ(expected, serialized(entry));

    // Read back; a position-table entry keeps the bytes it was read from.
    ValueOver value(indexEntryBytes(0x1234, 2, 1));
    // The counts 2 and 1 are passed in because the bytes of the entry do not contain them.
    IndexEntry read(*value, 2, 1);
    EXPECT_EQ(indexEntryBytes(0x1234, 2, 1), serialized(read));
    EXPECT_EQ(0x200u, read.sliceOffset(1));
    // Compares equal to 1/2 by value, although the entry still writes the 2/4 it was read from.
    EXPECT_EQ(Templates::Rational<int>(1, 2), read.posTable(0));
    EXPECT_EQ(-2, read.keyFrameOffset());
    EXPECT_TRUE(read.randomAccess() && read.sequenceHeader() && !read.forwardPrediction());
}

TEST(IndexEntry, FlagBitsChangeOneAtATime)
{
    IndexEntry entry(0x10);
    // An entry made from just a stream offset starts with the random access bit, 0x80, set.
    EXPECT_EQ(0x80, entry.flags());
    entry.randomAccess(false);
    EXPECT_EQ(0x00, entry.flags());
    // Setting the low four bits first shows that the setters leave them alone: 0x0f with 0x20 and
    // 0x10 added is 0x3f, and clearing 0x20 gives 0x1f.
    entry.flags(0x0f);
    entry.forwardPrediction(true);
    entry.backwardPrediction(true);
    EXPECT_EQ(0x3f, entry.flags());
    EXPECT_EQ(0x3f, serialized(entry)[2]);
    entry.forwardPrediction(false);
    EXPECT_EQ(0x1f, entry.flags());
}

// With one element in each list, position 1 is already refused for reading and removing, but would
// be valid for inserting. The insertions therefore use 2.
TEST(IndexEntry, RefusesPositionsOutsideItsLists)
{
    IndexEntry entry(0);
    entry.addSliceOffset(0, 7);
    entry.addPosTable(0, Templates::Rational<int>(1, 3));
    const char* beyond = "Trying to access a element beyond the end of data";
    EXPECT_THROW_MESSAGE(entry.sliceOffset(1), Exceptions::IndexOutOfBounds,
                         "Trying to access a element beyond the end of data.");
    EXPECT_THROW_MESSAGE(entry.posTable(1), Exceptions::IndexOutOfBounds, beyond);
    EXPECT_THROW_MESSAGE(entry.addSliceOffset(2, 1), Exceptions::IndexOutOfBounds, beyond);
    EXPECT_THROW_MESSAGE(entry.addPosTable(2, Templates::Rational<int>(1)), Exceptions::IndexOutOfBounds, beyond);
    EXPECT_THROW_MESSAGE(entry.removeSliceOffset(1), Exceptions::IndexOutOfBounds, beyond);
    EXPECT_THROW_MESSAGE(entry.removePosTable(1), Exceptions::IndexOutOfBounds, beyond);
    entry.removeSliceOffset(0);
    entry.removePosTable(0);
    // Back to the fixed part: three single bytes and the eight of the stream offset.
    EXPECT_EQ(11, entry.serializedSize());

    // The counts are one byte each: the 256th slice offset is refused.
    for (int i = 0; i < 255; ++i)
        entry.addSliceOffset(0, i);
    // Position 255 is the end of the list and so a valid place to insert; it is the count that
    // refuses it.
    EXPECT_THROW(entry.addSliceOffset(255, 1), Exceptions::IndexOutOfBounds);
    EXPECT_EQ(255, entry.sliceOffsetCount());
}

TEST(EntryArrays, AddAndRemoveWithTheirChecks)
{
    DeltaEntryArray deltas;
    // An empty array still writes its element size, 6, behind the count of 0.
    EXPECT_EQ(VelmoraTest::hex("00 00 00 00 00 00 00 06"), serialized(deltas));
    EXPECT_EQ(8u, deltas.serializedSize());
    deltas.insertAt(0, DeltaEntry(0, 0, 0));
    deltas.insertAt(1, DeltaEntry(-1, 1, 0x10));
    // This goes in front of the other two, so the element deltas now read 0x20, 0, 0x10.
    deltas.insertAt(0, DeltaEntry(2, 0, 0x20));
    EXPECT_EQ(3u, deltas.size());
    EXPECT_EQ(0x20u, deltas.at(0).elementDelta());
    EXPECT_EQ(-1, deltas.at(2).posTableIndex());
    const Bytes expected = be(3, 4) + be(6, 4) + Bytes{2, 0} + be(0x20, 4) + Bytes{0, 0} + be(0, 4) +
                           Bytes{0xff, 1} + be(0x10, 4);
    EXPECT_EQ(expected, serialized(deltas));
    // Removing an earlier element must not move the later ones in memory: the element at 2 becomes
    // the one at 1 and keeps its address.
    const DeltaEntry& kept = deltas.at(2);
    deltas.remove(0);
    EXPECT_EQ(&kept, &deltas.at(1));

    const char* beyond = "Trying to access a element beyond the end of data";
    // Two elements are left, so 2 would still be a valid place to insert and 3 is the first that
    // is not, while remove and at already refuse 2.
    EXPECT_THROW_MESSAGE(deltas.insertAt(3, DeltaEntry(0, 0, 0)), Exceptions::IndexOutOfBounds, beyond);
    EXPECT_THROW_MESSAGE(deltas.remove(2), Exceptions::IndexOutOfBounds, beyond);
    EXPECT_THROW_MESSAGE(deltas.at(2), Exceptions::IndexOutOfBounds, beyond);
    EXPECT_THROW_MESSAGE(static_cast<const DeltaEntryArray&>(deltas).at(2), Exceptions::IndexOutOfBounds, beyond);

    IndexEntryArray entries(0, 0);
    EXPECT_EQ(11u, entries.elementSize());
    IndexEntry sliced(0);
    sliced.addSliceOffset(0, 1);
    // The array was made for entries without slice offsets, 11 bytes each. This one needs 15 and
    // is refused by append and insertAt, with nothing stored.
    EXPECT_THROW_MESSAGE(entries.append(sliced), Exceptions::InvalidElement, "Trying to append an invalid element");
    EXPECT_THROW_MESSAGE(entries.insertAt(0, sliced), Exceptions::InvalidElement,
                         "TRying to insert an invalid element");
    EXPECT_EQ(0u, entries.size());
    entries.append(IndexEntry(5));
    entries.insertAt(1, IndexEntry(6));
    EXPECT_EQ(6u, entries.at(1).streamOffset());
    EXPECT_THROW_MESSAGE(entries.insertAt(3, IndexEntry(0)), Exceptions::IndexOutOfBounds,
                         "Trying to insert an element beyond the end of the data");
    EXPECT_THROW_MESSAGE(entries.remove(2), Exceptions::IndexOutOfBounds,
                         "Trying to remove an element beyond the end of the data");
    EXPECT_THROW_MESSAGE(entries.at(2), Exceptions::IndexOutOfBounds,
                         "Trying to access an element beyond the end of the data");
    EXPECT_THROW_MESSAGE(static_cast<const IndexEntryArray&>(entries).at(2), Exceptions::IndexOutOfBounds,
                         "IndexEntryArray::at() IndexOutOfBonds");
    EXPECT_EQ(8u + 2 * 11, entries.serializedSize());

    IndexEntryArray wide(2, 1);
    // 11 fixed bytes, two slice offsets of 4 and one position of 8.
    EXPECT_EQ(27u, wide.elementSize());
}

TEST(EntryArrays, ReadAtTheDeclaredElementSizeAndWriteTheTrueOne)
{
    // Delta entries stored 20 bytes apart: 6 bytes each are read, the
    // surplus skipped, and the array writes 6 again.
    const Bytes delta1 = Bytes{1, 0} + be(0x11, 4);
    const Bytes delta2 = Bytes{2, 1} + be(0x22, 4);
    // Each element is 6 bytes followed by 14 of filler. A reader that stepped by 6 would take
    // filler for the second element.
    ValueOver wide(be(2, 4) + be(20, 4) + delta1 + Bytes(14, 0xee) + delta2 + Bytes(14, 0xee));
    DeltaEntryArray deltas(*wide);
    EXPECT_EQ(0u, (*wide).remaining());
    EXPECT_EQ(6u, deltas.elementSize());
    EXPECT_EQ(be(2, 4) + be(6, 4) + delta1 + delta2, serialized(deltas));
    deltas.append(DeltaEntry(0, 0, 0));
    EXPECT_EQ(3u, deltas.size());

    // An empty array keeps the size it was stored with.
    ValueOver empty(be(0, 4) + be(0, 4));
    EXPECT_EQ(VelmoraTest::hex("00 00 00 00 00 00 00 00"), serialized(DeltaEntryArray(*empty)));

    // The declared 19 bytes are 15 for an entry with one slice offset and 4 surplus, and 15 is
    // written back.
    ValueOver entries(be(1, 4) + be(19, 4) + indexEntryBytes(7, 1) + Bytes(4, 0));
    IndexEntryArray read(*entries, 1, 0);
    EXPECT_EQ(be(1, 4) + be(15, 4) + indexEntryBytes(7, 1), serialized(read));
}

TEST(EntryArrays, ReportDamagedValuesWithTheBytesConsumed)
{
    const Bytes firstEntry = indexEntryBytes(9, 1);
    struct Case {
        const char* name;
        Bytes bytes;
        // The length the value claims to have. In the "entry cut" row it is 38 bytes, which
        // satisfies the announced 2 * 15 after the header, while the source ends after 26.
        unsigned long long window;
        // Selects the array to build; index entries are read with one slice offset each and so
        // need 15 bytes.
        bool indexEntries;
        // In the row with element size 0, count times size is 0 and would agree with the empty
        // rest of the value, so the size of a single element has to be checked as well.
        const char* message;
        // The bytes the exception has to carry. Where fewer bytes exist than announced, these are
        // just the 8 of the header, since the sizes are compared before an element is read.
        Bytes payload;
    } cases[] = {
        {"count cut", Bytes{0, 0, 3}, ~0ull, false, "Invalid data size in Value", Bytes{0, 0, 3}},
        {"element size cut", Bytes{0, 0, 0, 3, 0, 0}, ~0ull, false,
         "Invalid data size in the Index Table collection. Not enough data to read element entry size",
         Bytes{0, 0, 0, 3, 0, 0}},
        {"fewer bytes than announced", be(3, 4) + be(6, 4) + Bytes(12, 1), ~0ull, false,
         "Number of expected values differ from the size of the local KLV value field. Index Table Segment",
         be(3, 4) + be(6, 4)},
        {"huge count, element size 0", be(0xFFFFFFFF, 4) + be(0, 4), ~0ull, false,
         "Element size of the Index Table collection is smaller than its entries: 0 bytes declared, 6 needed",
         be(0xFFFFFFFF, 4) + be(0, 4)},
        {"element size below the slice offsets", be(2, 4) + be(11, 4) + Bytes(22, 0), ~0ull, true,
         "Element size of the Index Table collection is smaller than its entries: 11 bytes declared, 15 needed",
         be(2, 4) + be(11, 4)},
        // The window claims more than the source holds: the second entry is cut.
        {"entry cut", be(2, 4) + be(15, 4) + firstEntry + Bytes{1, 2, 3}, 8 + 30, true,
         "Invalid data size in Value to create an element in the Index Table collections.",
         be(2, 4) + be(15, 4) + firstEntry + Bytes{1, 2, 3}},
        // A window promising a 256 MiB surplus that the source does not hold.
        {"surplus cut", be(1, 4) + be(6 + (256u << 20), 4) + Bytes{1, 0} + be(0x11, 4) + Bytes{1, 2, 3},
         8 + 6 + (256ull << 20), false,
         "Invalid data size in Value to create an element in the Index Table collections.",
         be(1, 4) + be(6 + (256u << 20), 4) + Bytes{1, 2, 3}},
    };
    // Created after the table, so the memory of the cases themselves is not counted.
    const VelmoraTest::PeakMemoryGrowth growth;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ValueOver value(c.bytes, c.window);
        try {
            if (c.indexEntries)
                IndexEntryArray array(*value, 1, 0);
            else
                DeltaEntryArray array(*value);
            ADD_FAILURE() << "accepted";
        } catch (const Exceptions::InvalidLength& e) {
            EXPECT_EQ(c.message, messageOf(e));
            EXPECT_EQ(c.payload, payloadOf(e));
        }
    }
    // The last row declares a surplus of 256 MiB, so a buffer allocated by the declared size would
    // exceed this limit.
    EXPECT_LT(growth.bytes(), 64ull << 20) << "memory follows the bytes that exist, not the declared size";
}
