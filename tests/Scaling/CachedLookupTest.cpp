// The Seeker's warm lookups read the index cache's table of segments, not
// the segments: its answers stay those of the segments as they are, while
// partitions are read in any order (segments added before, between and after
// those cached) and after a cached segment's entries or start change (entries
// inserted, removed, replaced by a new array, the start moved). An entry of a
// segment that only the provider's answer holds stays valid while it is used.
#include "CraftedFiles.h"
#include "SeekTesting.h"

#include "Exceptions/Exceptions.h"
#include "IndexTables/IndexTableSegment.h"
#include "Types/Integers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace Velmora;
using namespace SeekTesting;

namespace {

using IndexTables::IndexEntry;
using Templates::SharedPtr;

const unsigned int PICTURE = 0x15010500;
const long long PER_SEGMENT = 10;
const long long SEGMENTS = 6;

// Distinct for every edit unit, and a temporal offset that varies.
IndexEntry entryOf(long long editUnit, unsigned long long base = 0)
{
    return IndexEntry(static_cast<signed char>(editUnit % 3 - 1), 0, true, false, false, false,
                      base + 1000 + 64 * static_cast<unsigned long long>(editUnit));
}

// A header, bodies body partitions of one segment of PER_SEGMENT entries
// each (the one at repeated with its segment twice), a footer with the
// segment after theirs, and a RIP: the Seeker reads the bodies as its edit
// units ask for them.
Bytes segmentedFile(long long bodies, long long repeated = -1)
{
    PartitionPlan header;
    header.kind = 2;
    std::vector<PartitionPlan> plans = {header};
    for (long long s = 0; s <= bodies; ++s) {
        SegmentPlan segment;
        segment.start = s * PER_SEGMENT;
        segment.duration = PER_SEGMENT;
        for (long long e = segment.start; e < segment.start + PER_SEGMENT; ++e)
            segment.entries.push_back(entryOf(e));
        const bool footer = s == bodies;
        PartitionPlan p;
        p.kind = footer ? 4 : 3;
        p.bodySID = footer ? 0 : 1;
        p.indexSID = 2;
        p.bodyOffset = 64 * static_cast<unsigned long long>(segment.start);
        p.segments.push_back(segmentBytes(segment));
        if (s == repeated)
            p.segments.push_back(segmentBytes(segment));
        if (!footer)
            p.body = klv(elementKey(PICTURE), 64 * PER_SEGMENT - 20);
        plans.push_back(p);
    }
    return craftFile(plans);
}

struct Seeking {
    Seeking()
        : opened(segmentedFile(SEGMENTS - 1), true),
          seeker(*opened.reader, true, 1, 2, false, SharedPtr<MXFIO::ContentStorageProfile>())
    {
    }
    Opened opened;
    MXFIO::Seeker seeker;
};

// What the Seeker answers for an edit unit, and what the cached segment
// that the provider returns says it must answer.
struct Answer {
    bool found = false;
    bool throws = false;
    unsigned long long offset = 0;
    long long stored = 0;
};

std::string describe(const Answer& a)
{
    return a.throws ? "throws" : !a.found ? "none" : std::to_string(a.offset) + "/" + std::to_string(a.stored);
}

Answer asked(MXFIO::Seeker& seeker, long long editUnit)
{
    Answer a;
    try {
        a.found = seeker.editUnitToStreamOffset(editUnit, a.offset);
        long long stored = 0;
        const bool storedFound = seeker.storedEditUnit(editUnit, stored);
        EXPECT_EQ(a.found, storedFound) << "edit unit " << editUnit;
        a.stored = storedFound ? stored : 0;
        if (!a.found)
            a.offset = 0;
    } catch (const Exceptions::IndexOutOfBounds&) {
        a = Answer();
        a.throws = true;
    }
    return a;
}

Answer fromSegment(MXFIO::Seeker& seeker, long long editUnit)
{
    Answer a;
    MXFIO::SegmentPtr segment = seeker.indexTableProvider().segment(editUnit);
    if (segment.get() == nullptr)
        return a;
    const long long rel = editUnit - segment->indexStartPosition().value();
    if (rel < 0) {
        a.throws = true;
        return a;
    }
    if (rel >= segment->indexEntryCount())
        return a;
    const IndexEntry& entry = segment->indexEntry(static_cast<unsigned int>(rel));
    a.found = true;
    a.offset = entry.streamOffset();
    a.stored = editUnit + entry.temporalOffset();
    return a;
}

TEST(CachedLookup, SegmentsReadInAnyOrder)
{
    for (unsigned int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Seeking f;
        std::vector<long long> units;
        for (long long e = 0; e < SEGMENTS * PER_SEGMENT; ++e)
            units.push_back(e);
        std::mt19937 random(round);
        std::shuffle(units.begin(), units.end(), random);
        // Each answer right when first asked, and again once all is read.
        for (int pass = 0; pass < 2; ++pass)
            for (long long e : units) {
                Answer expected;
                expected.found = true;
                expected.offset = entryOf(e).streamOffset();
                expected.stored = e + entryOf(e).temporalOffset();
                ASSERT_EQ(describe(expected), describe(asked(f.seeker, e))) << "edit unit " << e;
            }
        unsigned long long offset = 0;
        EXPECT_FALSE(f.seeker.editUnitToStreamOffset(SEGMENTS * PER_SEGMENT, offset));
    }
}

TEST(CachedLookup, ChangedSegmentsAnswerAsTheyAreNow)
{
    using Change = std::function<void(IndexTables::IndexTableSegment&)>;
    const auto refill = [](IndexTables::IndexTableSegment& s, unsigned int count, unsigned long long base) {
        s.resetIndexEntryArray();
        for (unsigned int i = 0; i < count; ++i)
            s.addIndexEntry(i, entryOf(20 + i, base));
    };
    struct Case {
        const char* name;
        Change change;
    };
    const Case cases[] = {
        {"first entry removed", [](IndexTables::IndexTableSegment& s) { s.removeIndexEntry(0); }},
        {"entry inserted", [](IndexTables::IndexTableSegment& s) { s.addIndexEntry(3, entryOf(99, 5)); }},
        {"array replaced", [&](IndexTables::IndexTableSegment& s) { refill(s, PER_SEGMENT, 7); }},
        {"array replaced by a shorter one", [&](IndexTables::IndexTableSegment& s) { refill(s, 4, 9); }},
        {"array removed", [](IndexTables::IndexTableSegment& s) { s.resetIndexEntryArray(); }},
        {"start moved later", [](IndexTables::IndexTableSegment& s) { s.indexStartPosition(Types::Position(23)); }},
        {"start moved earlier", [](IndexTables::IndexTableSegment& s) { s.indexStartPosition(Types::Position(17)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seeking f;
        // Every segment cached and every row read once.
        for (long long e = 0; e < SEGMENTS * PER_SEGMENT; ++e)
            ASSERT_TRUE(asked(f.seeker, e).found) << e;
        MXFIO::SegmentPtr third = f.seeker.indexTableProvider().segment(2 * PER_SEGMENT);
        ASSERT_NE(nullptr, third.get());
        c.change(*third);
        for (long long e = 0; e < SEGMENTS * PER_SEGMENT + 2; ++e)
            ASSERT_EQ(describe(fromSegment(f.seeker, e)), describe(asked(f.seeker, e))) << "edit unit " << e;
        // And when the change is undone, as it was.
        third->resetIndexEntryArray();
        third->indexStartPosition(Types::Position(2 * PER_SEGMENT));
        for (long long e = 2 * PER_SEGMENT; e < 3 * PER_SEGMENT; ++e)
            third->addIndexEntry(static_cast<unsigned int>(e - 2 * PER_SEGMENT), entryOf(e));
        for (long long e = 0; e < SEGMENTS * PER_SEGMENT; ++e)
            ASSERT_EQ(entryOf(e).streamOffset(), asked(f.seeker, e).offset) << "edit unit " << e;
    }
}

// A body partition repeats its segment: the cache keeps the first copy and
// the provider may answer with the second, which nothing else holds.
TEST(CachedLookup, EntriesOfARepeatedSegment)
{
    // Four bodies and the footer; the Seeker reads the first two as it is
    // made, and the fourth repeats its segment.
    const Bytes file = segmentedFile(4, 3);
    struct Case {
        const char* name;
        std::function<long long(MXFIO::Seeker&, long long)> ask;
    };
    const Case cases[] = {
        {"stored edit unit",
         [](MXFIO::Seeker& s, long long e) {
             long long stored = -1;
             EXPECT_TRUE(s.storedEditUnit(e, stored));
             return stored;
         }},
        {"key frame",
         [](MXFIO::Seeker& s, long long e) {
             long long key = -1;
             EXPECT_TRUE(s.keyFrameEditUnit(e, key));
             return key - entryOf(e + entryOf(e).temporalOffset()).keyFrameOffset();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opened opened(file, true);
        MXFIO::Seeker seeker(*opened.reader, true, 1, 2, false, SharedPtr<MXFIO::ContentStorageProfile>());
        for (long long e = 3 * PER_SEGMENT; e < 4 * PER_SEGMENT; ++e)
            EXPECT_EQ(e + entryOf(e).temporalOffset(), c.ask(seeker, e)) << "edit unit " << e;
    }
}

} // namespace
