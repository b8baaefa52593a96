// The Seeker's stream offsets and index facts on small crafted files: a
// constant edit-unit byte count, index entries, the estimate without an
// index, and segments whose values are out of the ordinary.
#include "CraftedFiles.h"
#include "SeekTesting.h"

#include "Exceptions/Exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace Velmora;
using namespace SeekTesting;

namespace {

using Templates::Rational;
using Templates::SharedPtr;
using IndexTables::DeltaEntry;
using IndexTables::IndexEntry;

// The first byte, 0x15, is one of the item types that isPictureItem accepts.
const unsigned int PICTURE = 0x15010500;

// Header, one body partition of BodySID 1 with the segments in its index
// area and a few packages, footer and RIP.
Bytes indexedFile(const std::vector<SegmentPlan>& segments, unsigned int packages = 3)
{
    // The header and footer have no segments here, so the body's index area is the only place
    // where an index can be found.
    PartitionPlan header;
    header.kind = 2;
    PartitionPlan body;
    body.bodySID = 1;
    body.indexSID = 2;
    for (const SegmentPlan& s : segments)
        body.segments.push_back(segmentBytes(s));
    for (unsigned int i = 0; i < packages; ++i) {
        Bytes k = klv(elementKey(PICTURE), 80);
        body.body.insert(body.body.end(), k.begin(), k.end());
    }
    PartitionPlan footer;
    footer.kind = 4;
    return craftFile({header, body, footer});
}

// Offsets go up by 100 and start again at 0 in every segment. Duration and entry count are
// separate, so that a test can ask for a segment whose duration is 0 or far larger than its number
// of entries.
SegmentPlan entries(long long start, long long duration, unsigned int count)
{
    SegmentPlan s;
    s.start = start;
    s.duration = duration;
    for (unsigned int i = 0; i < count; ++i)
        s.entries.push_back(IndexEntry(100ULL * i));
    return s;
}

// Opens the bytes with a Reader2 and puts a Seeker for BodySID 1 on top. opened must stay declared
// before seeker, because the Seeker is built on its reader. An indexSID of 0 gives a Seeker
// without an index.
struct Seeking {
    explicit Seeking(const Bytes& bytes, unsigned int indexSID = 2)
        : opened(bytes, true), seeker(*opened.reader, true, 1, indexSID, false, SharedPtr<MXFIO::ContentStorageProfile>())
    {
        // Away from 0, so that a call that moves the source shows.
        opened.source.seek(7);
    }
    unsigned long long offset(long long editUnit)
    {
        // Starts at a value no test expects, so a call that succeeds without setting the offset
        // still fails the comparison.
        unsigned long long o = ~0ULL;
        EXPECT_TRUE(seeker.editUnitToStreamOffset(editUnit, o)) << "edit unit " << editUnit;
        return o;
    }
    bool found(long long editUnit)
    {
        unsigned long long o = 0;
        return seeker.editUnitToStreamOffset(editUnit, o);
    }
    Opened opened;
    MXFIO::Seeker seeker;
};

TEST(SeekerIndex, ConstantByteCountAnswersWithoutTheIndex)
{
    SegmentPlan s;
    s.editUnitByteCount = 4096;
    s.duration = 3;
    Seeking f(indexedFile({s}));
    EXPECT_EQ(4096u, f.seeker.editUnitByteCount());
    EXPECT_EQ(Rational<int>(25, 1), f.seeker.indexEditRate());
    // Edit unit 10 lies past the duration of 3, yet has an offset: a constant byte count is
    // multiplied out, 10 * 4096 = 40960, with no regard to where the segment ends.
    EXPECT_EQ(40960u, f.offset(10));
    EXPECT_EQ(4096u * 1000000ULL, f.offset(1000000));
    // A product past 64 bits and a negative edit unit have no offset.
    EXPECT_FALSE(f.found(std::numeric_limits<long long>::max()));
    EXPECT_FALSE(f.found(-1));
    EXPECT_EQ(7u, f.opened.source.absoluteOffset());
}

TEST(SeekerIndex, IndexEntriesAndTheEndOfTheIndex)
{
    // Two segments; the index stops at edit unit 99.
    Seeking f(indexedFile({entries(0, 50, 50), entries(50, 50, 50)}));
    EXPECT_EQ(0u, f.seeker.editUnitByteCount());
    EXPECT_EQ(4900u, f.offset(49));
    // Edit unit 51 is entry 1 of the second segment, and offsets restart there, hence 100 and not
    // 5100.
    EXPECT_EQ(100u, f.offset(51));
    EXPECT_FALSE(f.found(100));
    // Also with an estimate: past the index is not estimated.
    f.seeker.setBytesPerEditUnit(1000, Rational<long long>(4));
    EXPECT_FALSE(f.found(100));
    EXPECT_TRUE(f.seeker.hasIndexTable());
    EXPECT_EQ(100, f.seeker.indexedDuration());
    EXPECT_EQ(7u, f.opened.source.absoluteOffset());
}

TEST(SeekerIndex, IndexSeenSoFar)
{
    // Two index partitions and a footer index: without a RIP only what was
    // read to find edit unit 0, with one the footer's from the start.
    PartitionPlan header;
    header.kind = 2;
    auto body = [](long long start) {
        PartitionPlan p;
        p.bodySID = 1;
        p.indexSID = 2;
        // Matches the entries, which advance 100 bytes per edit unit: the body starting at edit
        // unit 10 begins at stream offset 1000.
        p.bodyOffset = static_cast<unsigned long long>(start) * 100;
        p.segments = {segmentBytes(entries(start, 10, 10))};
        p.body = klv(elementKey(PICTURE), 980);
        return p;
    };
    PartitionPlan footer;
    footer.kind = 4;
    footer.indexSID = 2;
    footer.segments = {segmentBytes(entries(20, 10, 10))};
    for (bool rip : {false, true}) {
        SCOPED_TRACE(rip);
        Seeking f(craftFile({header, body(0), body(10), footer}, rip));
        // The footer segment covers 20 to 29, so knowing it gives 30 at once. Without the RIP only
        // the first body's segment, 0 to 9, has been read.
        EXPECT_EQ(rip ? 30 : 10, f.seeker.indexedDuration());
        // Looking up 15 makes the Seeker read the second body's segment, which moves the end from
        // 10 to 20. With the RIP the end is already 30 and stays there.
        EXPECT_TRUE(f.found(15));
        EXPECT_EQ(rip ? 30 : 20, f.seeker.indexedDuration());
    }
}

TEST(SeekerIndex, ByteCountSegmentThatDoesNotHoldEditUnitZero)
{
    SegmentPlan first = entries(0, 10, 10);
    SegmentPlan later;
    later.start = 10;
    later.duration = 10;
    later.editUnitByteCount = 500;
    Seeking f(indexedFile({first, later}));
    // The byte count holds for the whole stream only if its segment covers edit unit 0. This one
    // starts at 10, so none is reported, and edit unit 12 gets no offset instead of 12 * 500.
    EXPECT_EQ(0u, f.seeker.editUnitByteCount());
    EXPECT_FALSE(f.found(12));
}

TEST(SeekerIndex, EstimateWithoutAnIndex)
{
    // IndexSID 0: no partition's index is walked with success.
    Seeking f(indexedFile({entries(0, 3, 3)}), 0);
    EXPECT_FALSE(f.seeker.hasIndexTable());
    EXPECT_EQ(-1, f.seeker.indexedDuration());
    // With neither index nor estimate the lookup still succeeds and answers 0, the start of the
    // stream.
    EXPECT_EQ(0u, f.offset(5));
    f.seeker.setBytesPerEditUnit(1000, Rational<long long>(4));
    EXPECT_EQ(Rational<long long>(250), f.seeker.bytesPerEditUnit());
    EXPECT_EQ(750u, f.offset(3));
    // The first estimate stands: a second call does not replace 1000 / 4 = 250, so edit unit 3
    // remains at 750.
    f.seeker.setBytesPerEditUnit(9999, Rational<long long>(1));
    EXPECT_EQ(750u, f.offset(3));
    // Recorded positions replace the estimate.
    f.seeker.recordStreamOffset(2, 1000);
    // Edit unit 1 lies before the one already recorded, so it changes nothing: the estimate stays
    // 1000 / 2 = 500 and does not become 400.
    f.seeker.recordStreamOffset(1, 400);
    EXPECT_EQ(Rational<long long>(500), f.seeker.bytesPerEditUnit());
    EXPECT_EQ(1500u, f.offset(3));
    EXPECT_EQ(7u, f.opened.source.absoluteOffset());
}

TEST(SeekerIndex, CallerValuesThatWouldDivideByZeroAreIgnored)
{
    // Each case makes one call on a fresh Seeker without an index and names the estimate that must
    // result. An estimate of -1 means that there is none, so the call was ignored. Offset 0 at
    // edit unit 3 is a legal record and gives 0 / 3 = 0.
    struct Case {
        const char* name;
        std::function<void(MXFIO::Seeker&)> call;
        Rational<long long> estimate;
    };
    const Case cases[] = {
        {"duration 0", [](MXFIO::Seeker& s) { s.setBytesPerEditUnit(1000, Rational<long long>(0)); }, {-1, 1}},
        {"negative duration", [](MXFIO::Seeker& s) { s.setBytesPerEditUnit(1000, Rational<long long>(-4)); }, {-1, 1}},
        {"edit unit 0", [](MXFIO::Seeker& s) { s.recordStreamOffset(0, 1000); }, {-1, 1}},
        {"offset 0", [](MXFIO::Seeker& s) { s.recordStreamOffset(3, 0); }, {0, 1}},
        {"fractional", [](MXFIO::Seeker& s) { s.setBytesPerEditUnit(10, Rational<long long>(4)); }, {5, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seeking f(indexedFile({entries(0, 3, 3)}), 0);
        c.call(f.seeker);
        EXPECT_EQ(c.estimate, f.seeker.bytesPerEditUnit());
        unsigned long long o = 0;
        EXPECT_TRUE(f.seeker.editUnitToStreamOffset(3, o));
        // Multiplying before dividing keeps the fraction: 3 * 5 / 2 is 7, while rounding 5 / 2
        // first would give 6. Without an estimate the offset is 0.
        EXPECT_EQ(c.estimate.numerator() < 0 ? 0 : 3 * c.estimate.numerator() / c.estimate.denominator(), o);
    }
}

TEST(SeekerIndex, TemporalAndKeyFrameOffsets)
{
    SegmentPlan s = entries(0, 8, 8);
    // Edit unit 5 is stored at 3, whose key frame is 3 back.
    s.entries[5].temporalOffset(-2);
    s.entries[3].keyFrameOffset(-3);
    Seeking f(indexedFile({s}));
    long long stored = 0, key = 0;
    // Edit unit 5 plus its temporal offset of -2 is 3. The key frame lookup goes through that
    // stored position and adds the offset found there, 3 - 3 = 0.
    ASSERT_TRUE(f.seeker.storedEditUnit(5, stored));
    EXPECT_EQ(3, stored);
    ASSERT_TRUE(f.seeker.keyFrameEditUnit(5, key));
    EXPECT_EQ(0, key);
    EXPECT_FALSE(f.seeker.storedEditUnit(8, stored));
    EXPECT_FALSE(f.seeker.keyFrameEditUnit(8, key));
    EXPECT_EQ(7u, f.opened.source.absoluteOffset());
}

TEST(SeekerIndex, OpenEndedSegmentStartingAt100)
{
    // Duration 0 leaves the end open, so the five entries set it: 100 to 104 are found, 102 being
    // entry 2 at offset 200, and 105 is not.
    Seeking f(indexedFile({entries(100, 0, 5)}));
    EXPECT_EQ(200u, f.offset(102));
    EXPECT_FALSE(f.found(105));
    // Before its start the segment has no entry for the edit unit.
    long long stored = 0;
    unsigned long long o = 0;
    // Before the start the lookup throws, whereas past the end it returns false; callers have to
    // expect both.
    EXPECT_THROW(f.seeker.editUnitToStreamOffset(50, o), Exceptions::IndexOutOfBounds);
    EXPECT_THROW(f.seeker.storedEditUnit(50, stored), Exceptions::IndexOutOfBounds);
    EXPECT_EQ(7u, f.opened.source.absoluteOffset());
    signed char to = 0, kfo = 0;
    unsigned char flags = 0, gopOffset = 0, closed = 0;
    short reordered = 0;
    EXPECT_TRUE(f.seeker.gopInfo(101, to, flags, kfo, gopOffset, reordered, closed));
    EXPECT_EQ(0x80, flags);
    // The open end adds nothing to the duration reported, which is just the start, 100.
    EXPECT_EQ(0, f.seeker.indexedDuration() - 100);
}

TEST(SeekerIndex, SumsOfFileValuesDoNotWrap)
{
    const long long max = std::numeric_limits<long long>::max();
    // Start plus duration, max - 5 + max, does not fit into 64 bits, so the end of the segment has
    // to be capped at max.
    SegmentPlan s = entries(max - 5, max, 3);
    s.deltas = {DeltaEntry(0, 0, 0)};
    SegmentPlan byteCount;
    byteCount.start = 0;
    byteCount.duration = max;
    byteCount.editUnitByteCount = 100;
    byteCount.deltas = {DeltaEntry(0, 0, 0)};
    {
        Seeking f(indexedFile({byteCount, s}));
        // Element sizes are looked up by track, so the element map has to exist first.
        f.seeker.buildElementMap(firstBody(*f.opened.reader, 1), 4096, false);
        EXPECT_EQ(max, f.seeker.indexedDuration());
        EXPECT_EQ(100u, f.seeker.elementSize(PICTURE, max));
    }
    {
        Seeking f(indexedFile({s}));
        // max - 4 is entry 1 of the segment, at offset 100.
        EXPECT_EQ(100u, f.offset(max - 4));
        EXPECT_EQ(max, f.seeker.indexedDuration());
        long long stored = 0;
        // max - 3 is entry 2, the last of the three; max itself would be entry 5 and is refused
        // although the duration seems to cover it.
        EXPECT_TRUE(f.seeker.storedEditUnit(max - 3, stored));
        EXPECT_FALSE(f.seeker.storedEditUnit(max, stored));
    }
}

} // namespace
