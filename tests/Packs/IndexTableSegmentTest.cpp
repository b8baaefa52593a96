/*
 * Checks how an index table segment is read, changed and written, against sets put together item
 * by item. The helpers in the anonymous namespace supply the bytes. The first tests cover a new
 * segment and its optional items, the next ones parsing and the canonical form written afterwards.
 * Others cover the agreement between entries and the slice and position counts, damaged items, the
 * listener and the limits of the length fields. The counts have to be set before the first index
 * entry is added, because they decide the size of each entry.
 */
#include "PackTesting.h"

#include "IndexTables/IndexTableSegment.h"
#include "KLV/Key.h"
#include "KLV/Value.h"
#include "Types/Integers.h"
#include "Types/LocalTag.h"
#include "Types/Rational.h"
#include "Types/UUID.h"
#include "Types/Unknown.h"

using namespace Velmora;
using namespace PackTesting;
using IndexTables::DeltaEntry;
using IndexTables::IndexEntry;
using IndexTables::IndexTableSegment;

namespace {

// The two keys differ in their fifteenth byte. Both are accepted when reading, while writing uses
// this one.
const Bytes KEY = VelmoraTest::hex("06 0e 2b 34 02 53 01 01 0d 01 02 01 01 10 01 00");
const Bytes LEGACY_KEY = VelmoraTest::hex("06 0e 2b 34 02 53 01 01 0d 01 02 01 01 10 00 00");
const Bytes UID = VelmoraTest::hex("01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10");

// A tag of two bytes, a length of two bytes and the value, so an item can state at most 65535
// bytes of value.
Bytes item(unsigned short tag, const Bytes& value) { return be(tag, 2) + be(value.size(), 2) + value; }

// The always-present items of a segment of BodySID 1 from edit unit 10 for 2.
Bytes required(const Bytes& middle = Bytes())
{
    // With an empty middle these five items take 64 bytes: 20 + 12 + 12 + 12 + 8. The middle goes
    // in before 3f07 because the optional items 3f05 and 3f06 are written there.
    return item(0x3c0a, UID) + item(0x3f0b, be(25, 4) + be(1, 4)) + item(0x3f0c, be(10, 8)) +
           item(0x3f0d, be(2, 8)) + middle + item(0x3f07, be(1, 4));
}

Bytes deltaArray() { return be(1, 4) + be(6, 4) + Bytes{0, 0} + be(0, 4); }
Bytes indexArray(unsigned nsl)
{
    // Two entries of 11 bytes plus 4 for each slice offset, at stream offsets 0 and 0x1000.
    Bytes out = be(2, 4) + be(11 + 4 * nsl, 4);
    for (unsigned long long i = 0; i < 2; ++i) {
        out = out + Bytes{0, 0, 0x80} + be(i * 0x1000, 8);
        for (unsigned s = 0; s < nsl; ++s)
            out = out + be(0x200, 4);
    }
    return out;
}

// Notes the tag and length of each item. It leaves the value unread, since the segment still has
// to parse the same value after the call.
class RecordingListener : public IndexTables::IndexTableSegmentListener {
public:
    void localItemRead(const Types::LocalTag& tag, KLV::Value& value) override
    {
        seen.push_back(tag[0] << 8 | tag[1]);
        lengths.push_back(value.remaining());
    }
    std::vector<int> seen;
    std::vector<unsigned long long> lengths;
};

} // namespace

TEST(IndexTableSegment, NewSegmentWritesTheFiveRequiredItems)
{
    IndexTableSegment segment;
    // 16 bytes of key, 4 of length and 64 of items.
    EXPECT_EQ(84u, segment.serializedSize());
    const Bytes bytes = serialized(segment);
    ASSERT_EQ(84u, bytes.size());
    // The UID is generated and cannot be known beforehand, so it is copied from the output: it
    // begins at 16 + 4 + 4 = 24, behind key, length and item header. The comparison below
    // therefore proves nothing about it, and a separate check makes sure it is not all zeros.
    const Bytes uid(bytes.begin() + 24, bytes.begin() + 40);
    EXPECT_EQ(KEY + VelmoraTest::hex("83 00 00 40") + item(0x3c0a, uid) + item(0x3f0b, be(0, 4) + be(1, 4)) +
                  item(0x3f0c, be(0, 8)) + item(0x3f0d, be(0, 8)) + item(0x3f07, be(0, 4)),
              bytes);
    EXPECT_NE(Bytes(16, 0), uid);
    EXPECT_EQ(nullptr, segment.editUnitByteCount());
    EXPECT_EQ(nullptr, segment.indexSID());
    EXPECT_EQ(nullptr, segment.sliceCount());
    EXPECT_EQ(nullptr, segment.deltaEntryArray());
    EXPECT_EQ(0u, segment.indexEntryCount());
}

TEST(IndexTableSegment, OptionalItemsComeAndGo)
{
    IndexTableSegment segment;
    segment.editUnitByteCount(Types::UInt32(0x1000));
    segment.indexSID(Types::UInt32(2));
    EXPECT_EQ(100u, segment.serializedSize());
    Bytes bytes = serialized(segment);
    // 76 is where the optional items begin: 20 bytes of key and length, then 56 for the four items
    // before them.
    EXPECT_EQ(item(0x3f05, be(0x1000, 4)) + item(0x3f06, be(2, 4)) + item(0x3f07, be(0, 4)),
              Bytes(bytes.begin() + 76, bytes.end()));
    // Resetting removes the whole item, header included, which takes 8 bytes off the 100.
    segment.resetIndexSID();
    EXPECT_EQ(nullptr, segment.indexSID());
    EXPECT_EQ(92u, serialized(segment).size());
    segment.indexSID(Types::UInt32(3));
    EXPECT_EQ(3u, segment.indexSID()->value());
}

TEST(IndexTableSegment, ParsesAndWritesBackInCanonicalForm)
{
    // Items out of their written order, an unknown item, and the older key.
    const Bytes value = item(0x3f0a, indexArray(1)) + item(0x7f01, Bytes{9, 9, 9}) + item(0x3f09, deltaArray()) +
                        item(0x3f08, Bytes{1}) + required(item(0x3f06, be(2, 4)));
    PacketOf packet(klv(LEGACY_KEY, value));
    // The index array comes before item 3f08 in this value, yet its entries can be split up only
    // with the slice count from there. Parsing must not depend on the order of the items.
    IndexTableSegment segment(*packet, nullptr);

    EXPECT_EQ(0, memcmp(UID.data(), segment.instanceUID().rawBuffer(), 16));
    EXPECT_EQ(25, segment.indexEditRate().numerator());
    EXPECT_EQ(10, segment.indexStartPosition().value());
    EXPECT_EQ(2, segment.indexDuration().value());
    EXPECT_EQ(1u, segment.bodySID().value());
    EXPECT_EQ(2u, segment.indexSID()->value());
    EXPECT_EQ(1, segment.sliceCount()->value());
    ASSERT_EQ(2u, segment.indexEntryCount());
    EXPECT_EQ(0x200u, segment.indexEntry(1).sliceOffset(0));
    EXPECT_EQ(0x1000u, segment.indexEntry(1).streamOffset());
    ASSERT_EQ(1u, segment.unknownElements().size());
    EXPECT_EQ(3, segment.unknownElements()[0].value->serializedSize());

    // The unknown item is missing here: the segment keeps it for the caller but does not write it.
    const Bytes canonical = klv(KEY, required(item(0x3f06, be(2, 4))) + item(0x3f08, Bytes{1}) +
                                         item(0x3f09, deltaArray()) + item(0x3f0a, indexArray(1)));
    EXPECT_EQ(canonical.size(), segment.serializedSize());
    EXPECT_EQ(canonical, serialized(segment));

    PacketOf again(canonical);
    // Reading the canonical form and writing it again changes nothing.
    EXPECT_EQ(canonical, serialized(IndexTableSegment(*again, nullptr)));
}

TEST(IndexTableSegment, KeepsItsBerLengthSize)
{
    // The last argument asks for a length field of one byte, which is enough for the 64 bytes of
    // items.
    PacketOf packet(klv(KEY, required(), 1));
    IndexTableSegment segment(*packet, nullptr);
    EXPECT_EQ(1, segment.berLength());
    EXPECT_EQ(klv(KEY, required(), 1), serialized(segment));

    // Grown past what one byte holds: refused before writing, until raised.
    segment.addDeltaEntry(0, DeltaEntry(0, 0, 0));
    segment.addDeltaEntry(1, DeltaEntry(0, 0, 1));
    segment.addIndexEntry(0, IndexEntry(0));
    segment.addIndexEntry(1, IndexEntry(1));
    segment.addIndexEntry(2, IndexEntry(2)); // 64 + 24 + 45 = 133 > 127
    DataIO::Memory::MemoryDataSink sink;
    EXPECT_THROW(segment.serialize(sink), Exceptions::InvalidIndexSegment);
    // The size has to be checked before the key goes out, or the sink would be left with part of a
    // segment.
    EXPECT_EQ(0u, sink.serializedSize());
    // A length field of two bytes has one byte for the number itself, up to 255, which is enough
    // for 133.
    segment.berLength(2);
    EXPECT_EQ(segment.serializedSize(), serialized(segment).size());
}

TEST(IndexTableSegment, EntriesAndTheirCounts)
{
    IndexTableSegment segment;
    segment.addDeltaEntry(0, DeltaEntry(0, 0, 0));
    segment.addIndexEntry(0, IndexEntry(0));
    // The 105 are 64 for the required items, 4 + 8 + 6 for the delta array and 4 + 8 + 11 for the
    // index array.
    EXPECT_EQ(16u + 4 + 105, segment.serializedSize());

    IndexTableSegment sliced;
    // Set before the entry is added, so that an entry with one slice offset matches the segment.
    sliced.sliceCount(Types::UInt8(1));
    IndexEntry one(0);
    one.addSliceOffset(0, 0x40);
    sliced.addIndexEntry(0, one);
    EXPECT_EQ(15u, sliced.indexEntryArray()->elementSize());
    // The array stays in place with no entries in it, and that alone still blocks a change of
    // either count.
    sliced.removeIndexEntry(0);
    EXPECT_THROW_MESSAGE(
        sliced.sliceCount(Types::UInt8(2)), Exceptions::InvalidIndexSegment,
        "IndexEntryArray still contains value. Please empty IndexEntryArray before setting sliceCount");
    EXPECT_THROW_MESSAGE(
        sliced.posTableCount(Types::UInt8(1)), Exceptions::InvalidIndexSegment,
        "IndexEntryArray still contains value. Please empty IndexEntryArray before setting posTableCount");
    // Drops the array and both counts with it, after which a new slice count is accepted.
    sliced.resetIndexEntryArray();
    EXPECT_EQ(nullptr, sliced.sliceCount());
    EXPECT_EQ(nullptr, sliced.posTableCount());
    sliced.sliceCount(Types::UInt8(2));
    EXPECT_EQ(2, sliced.sliceCount()->value());

    IndexTableSegment plain;
    // The message names both counts although just the slice count disagrees.
    EXPECT_THROW_MESSAGE(plain.addIndexEntry(0, one), Exceptions::InvalidElement,
                         "Error: NSL in segment has value: 0 while IndexEntry has NSL: 1\n"
                         "Error: NPE in segment has value: 0 while IndexEntry has NPE: 0");
    // A refused first entry must not leave an empty array behind, as that would block the counts.
    // The same holds for the bad position below.
    EXPECT_EQ(nullptr, plain.indexEntryArray());
    EXPECT_THROW(plain.addIndexEntry(1, IndexEntry(0)), Exceptions::IndexOutOfBounds);
    EXPECT_EQ(nullptr, plain.indexEntryArray());

    EXPECT_THROW_MESSAGE(plain.removeDeltaEntry(0), Exceptions::IndexOutOfBounds,
                         "Trying to remove element from empty deltaEntryArray.");
    EXPECT_THROW_MESSAGE(plain.removeIndexEntry(0), Exceptions::IndexOutOfBounds,
                         "Trying to remove element from empty indexEntryArray.");
    EXPECT_THROW_MESSAGE(plain.deltaEntry(0), Exceptions::IndexOutOfBounds,
                         "IndexTableSegment::deltaEntry IndexOutOfBounds");
    EXPECT_THROW_MESSAGE(plain.indexEntry(0), Exceptions::IndexOutOfBounds,
                         "IndexTableSegment::indexEntry IndexOutOfBounds");
    // One valid entry exists now, so the next line tests the position itself and not the missing
    // array.
    plain.addDeltaEntry(0, DeltaEntry(1, 0, 0));
    EXPECT_THROW(plain.deltaEntry(1), Exceptions::IndexOutOfBounds);
    plain.resetDeltaEntryArray();
    EXPECT_EQ(0u, plain.deltaEntryCount());
}

TEST(IndexTableSegment, ReportsDamagedItems)
{
    struct Case {
        const char* name;
        Bytes key;
        Bytes value;
        int code;
        const char* message;
        // For an item that is too long, these are the bytes left over: aa bb when four of six were
        // read. For one that is too short, it is the item as far as it was read, with its tag and
        // length.
        Bytes payload;
    } cases[] = {
        {"other key", VelmoraTest::hex("06 0e 2b 34 02 53 01 01 0d 01 02 01 01 10 02 00"), required(),
         Exceptions::InvalidIndexSegment::CODE, "Trying to load a Index Segment with an invalid key", Bytes()},
        {"UInt32 item of 6 bytes", KEY, item(0x3f07, be(1, 4) + Bytes{0xaa, 0xbb}), Exceptions::InvalidLength::CODE,
         "Invalid data size in Local Value. Value still contains data to be read.", Bytes{0xaa, 0xbb}},
        {"UInt32 item of 2 bytes", KEY, item(0x3f07, Bytes{0xaa, 0xbb}), Exceptions::InvalidLength::CODE,
         "Invalid data size in Value in the IndexTable Segment", VelmoraTest::hex("3f 07 00 02 aa bb")},
        {"length cut", KEY, Bytes{0x3f, 0x07, 0x00}, Exceptions::InvalidLength::CODE,
         "Invalid data size in Value in the IndexTable Segment", VelmoraTest::hex("3f 07 00")},
        {"item longer than the set", KEY, Bytes{0x3f, 0x07, 0x00, 0x08, 1, 2, 3, 4}, Exceptions::InvalidLength::CODE,
         "Invalid data size in Local Value. Value still contains data to be read.", Bytes()},
        {"index array cut", KEY, item(0x3f0a, be(2, 4) + be(11, 4) + Bytes(11, 0)), Exceptions::InvalidLength::CODE,
         "Invalid data size in Value in the IndexTable Segment",
         VelmoraTest::hex("3f 0a 00 13") + be(2, 4) + be(11, 4)},
        {"array with surplus bytes", KEY, item(0x3f09, deltaArray() + Bytes{7}), Exceptions::InvalidLength::CODE,
         "Invalid data size in Local Value. Value still contains data to be read.", Bytes{7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            PacketOf packet(klv(c.key, c.value));
            IndexTableSegment segment(*packet, nullptr);
            ADD_FAILURE() << "accepted";
        } catch (const Exceptions::InvalidLength& e) {
            EXPECT_EQ(c.code, e.errorCode());
            EXPECT_EQ(c.message, messageOf(e));
            EXPECT_EQ(c.payload, payloadOf(e));
        } catch (const Exceptions::BaseException& e) {
            EXPECT_EQ(c.code, e.errorCode());
            EXPECT_EQ(c.message, messageOf(e));
        }
    }
}

TEST(IndexTableSegment, ListenerSeesEveryItemFirst)
{
    RecordingListener listener;
    // Item 7f01 is unknown to the segment, and the listener still has to see it in its place.
    PacketOf packet(klv(KEY, required(item(0x7f01, Bytes{1, 2})) + item(0x3f09, deltaArray())));
    IndexTableSegment segment(*packet, &listener);
    EXPECT_EQ((std::vector<int>{0x3c0a, 0x3f0b, 0x3f0c, 0x3f0d, 0x7f01, 0x3f07, 0x3f09}), listener.seen);
    // The lengths are those of the whole values, 14 for the delta array of 8 + 6 bytes, so the
    // listener was called before anything was read from them.
    EXPECT_EQ((std::vector<unsigned long long>{16, 8, 8, 8, 2, 4, 14}), listener.lengths);
    EXPECT_EQ(1u, segment.deltaEntryCount());
}

TEST(IndexTableSegment, WithoutInstanceUidGetsAFreshOne)
{
    const Bytes value = item(0x3f07, be(4, 4));
    PacketOf first(klv(KEY, value));
    PacketOf second(klv(KEY, value));
    IndexTableSegment a(*first, nullptr);
    IndexTableSegment b(*second, nullptr);
    // Both segments come from the same bytes, so a fixed or derived UID would make them equal.
    EXPECT_FALSE(a.instanceUID() == b.instanceUID());
    EXPECT_EQ(4u, a.bodySID().value());
}

TEST(IndexTableSegment, RefusesAnArrayTheItemLengthCannotHold)
{
    IndexTableSegment segment;
    for (unsigned i = 0; i < 10921; ++i) // 8 + 10921 * 6 = 65534
        segment.addDeltaEntry(i, DeltaEntry(0, 0, i));
    EXPECT_EQ(16u + 4 + 64 + 4 + 65534, serialized(segment).size());
    // One more entry makes the value 65540 bytes, above the 65535 that the two length bytes of an
    // item can state.
    segment.addDeltaEntry(0, DeltaEntry(0, 0, 0));
    DataIO::Memory::MemoryDataSink sink;
    EXPECT_THROW(segment.serialize(sink), Exceptions::InvalidIndexSegment);
    // As with the length of the set, the refusal comes before the first byte is written.
    EXPECT_EQ(0u, sink.serializedSize());
}
