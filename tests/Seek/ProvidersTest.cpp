// The index table cache as a table of cases, the index providers' reading
// of partitions, and the partition providers on crafted layouts.
#include "CraftedFiles.h"
#include "SeekTesting.h"

#include "ImmediatePollProfile.h"

#include "Exceptions/Exceptions.h"
#include "IndexTables/IndexTableSegment.h"
#include "MXFIO/IndexTableProvider.h"
#include "MXFIO/PartitionProvider.h"
#include "Types/Integers.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Velmora;
using namespace SeekTesting;

namespace {

using MXFIO::SegmentPtr;
using Templates::SharedPtr;

// A start near this value plus a long duration goes beyond the range of long long, which the
// lookups must survive.
const long long MAX = std::numeric_limits<long long>::max();

// A segment known by its tag, kept in EditUnitByteCount.
SegmentPtr tagged(long long start, long long duration, unsigned int tag, unsigned int bodySID = 1)
{
    // IndexSID is left unset on purpose, so the cache has only the BodySID to check unless a test
    // sets the other.
    IndexTables::IndexTableSegment* s = new IndexTables::IndexTableSegment;
    s->indexStartPosition(Types::Position(start));
    s->indexDuration(Types::Length(duration));
    s->editUnitByteCount(Types::UInt32(tag));
    s->bodySID(Types::UInt32(bodySID));
    return SegmentPtr(s, true);
}

// A null segment gives 0, which is why the tags in use start at 1.
unsigned int tagOf(const SegmentPtr& s) { return s.get() == nullptr ? 0 : s->editUnitByteCount()->value(); }

TEST(IndexTableCache, Lookups)
{
    struct Seg {
        long long start, duration;
        unsigned int tag;
    };
    struct Case {
        const char* name;
        std::vector<Seg> segments;
        long long editUnit;
        unsigned int expected; // 0: none
    };
    // A segment covers its start up to, but not including, start + duration: with 0 to 10 and 10
    // to 20 cached, 9 belongs to the first, 10 to the second and 20 to none. A duration of 0 means
    // open-ended. In the open-ended earlier case the segment at 10 ends at 20, so 25 falls back to
    // the one at 0. A range too large for the type counts as reaching the end: MAX - 1 is found in
    // the segment that starts at MAX - 5.
    const Case cases[] = {
        {"empty", {}, 0, 0},
        {"inside", {{0, 10, 1}, {10, 10, 2}}, 10, 2},
        {"last of the first", {{0, 10, 1}, {10, 10, 2}}, 9, 1},
        {"past the end", {{0, 10, 1}, {10, 10, 2}}, 20, 0},
        {"same start and duration: the first stays", {{0, 10, 1}, {0, 10, 2}}, 5, 1},
        {"same start, other duration: the last added first", {{0, 10, 1}, {0, 20, 2}}, 5, 2},
        {"same start, longer one reaches further", {{0, 20, 1}, {0, 10, 2}}, 15, 1},
        {"open-ended first segment before its start", {{100, 0, 1}}, 50, 1},
        {"closed first segment before its start", {{100, 10, 1}}, 50, 0},
        {"open-ended earlier segment", {{0, 0, 1}, {10, 10, 2}}, 25, 1},
        {"negative edit unit", {{0, 10, 1}}, -1, 0},
        {"range that does not fit", {{MAX - 5, MAX, 1}}, MAX - 1, 1},
        {"range that does not fit, before it", {{MAX - 5, MAX, 1}}, 3, 0},
        {"negative start", {{-10, 5, 1}, {0, 5, 2}}, -7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the IndexSID, then the BodySID. A new cache for each case keeps the order of
        // adding, which decides between segments of equal start, free of earlier rows.
        MXFIO::IndexTableCompleteCache cache(2, 1);
        for (const Seg& s : c.segments)
            cache.add(tagged(s.start, s.duration, s.tag));
        EXPECT_EQ(c.expected, tagOf(cache.segment(c.editUnit)));
    }
}

TEST(IndexTableCache, LastSegmentAndRefusals)
{
    MXFIO::IndexTableCompleteCache cache(2, 1);
    EXPECT_EQ(nullptr, cache.lastSegment().get());
    // A null segment is accepted without an exception and leaves the cache as it was, as the final
    // count shows.
    cache.add(SegmentPtr());
    cache.add(tagged(10, 5, 1));
    cache.add(tagged(0, 5, 2));
    cache.add(tagged(10, 7, 3));
    // The last segment goes by start and not by time of adding alone: tag 2 was added after tag 1
    // but starts at 0.
    EXPECT_EQ(3u, tagOf(cache.lastSegment()));
    EXPECT_THROW_MESSAGE(cache.add(tagged(20, 5, 4, 9)), Exceptions::InvalidID,
                         "Trying to cache an IndexTableSegment with different bodySID");
    SegmentPtr other = tagged(20, 5, 5);
    other->indexSID(Types::UInt32(3));
    EXPECT_THROW_MESSAGE(cache.add(other), Exceptions::InvalidID,
                         "Trying to cache an IndexTableSegment with different indexSID");
    // Without an IndexSID a segment fits any cache.
    cache.add(tagged(20, 5, 6));
    // Tags 1, 2, 3 and 6 are held. The null segment and the two refused ones are not counted.
    EXPECT_EQ(4u, cache.size());
}

// Gives the segment one index entry for each edit unit, 10 bytes apart, so it is usable without an
// EditUnitByteCount. For a duration of 3 the stream offsets are 0, 10 and 20.
SegmentPlan entrySegment(long long start, long long duration, unsigned int bodySID = 1)
{
    SegmentPlan s;
    s.start = start;
    s.duration = duration;
    s.bodySID = bodySID;
    for (long long i = 0; i < duration; ++i)
        s.entries.push_back(IndexTables::IndexEntry(static_cast<unsigned long long>(i) * 10));
    return s;
}

PartitionPlan header()
{
    PartitionPlan p;
    p.kind = 2;
    return p;
}

PartitionPlan footer(std::vector<Bytes> segments = {})
{
    PartitionPlan p;
    p.kind = 4;
    // A partition without segments must carry IndexSID 0, or it would announce an index that it
    // does not hold. body follows the same rule.
    p.indexSID = segments.empty() ? 0 : 2;
    p.segments = std::move(segments);
    return p;
}

PartitionPlan body(unsigned long long bodyOffset, unsigned long long bodyBytes, std::vector<Bytes> segments = {})
{
    PartitionPlan p;
    p.bodySID = 1;
    p.indexSID = segments.empty() ? 0 : 2;
    p.bodyOffset = bodyOffset;
    p.segments = std::move(segments);
    // bodyBytes is the size of the whole KLV, of which key and length take 20: 100 leaves 80 bytes
    // of value. Anything below 20 gives an empty body.
    if (bodyBytes >= 20)
        p.body = klv(elementKey(0x15010500), bodyBytes - 20);
    return p;
}

// IndexSID 2 and BodySID 1 match what the helpers above write, so their segments are accepted
// unless a test picks another BodySID.
SharedPtr<MXFIO::IndexTableCache> newCache()
{
    return SharedPtr<MXFIO::IndexTableCache>(new MXFIO::IndexTableCompleteCache(2, 1), true);
}

TEST(IndexProviders, ReadingAPartitionStopsAtARefusedSegment)
{
    // Has neither entries nor an EditUnitByteCount, so it can't locate anything. It is passed over
    // and reading goes on, whereas a segment refused by the cache ends the reading.
    SegmentPlan unusable;
    unusable.start = 30;
    unusable.duration = 5;
    Opened opened(craftFile({header(),
                             body(0, 100,
                                  {segmentBytes(unusable), segmentBytes(entrySegment(0, 10)),
                                   segmentBytes(entrySegment(10, 10, 9)), segmentBytes(entrySegment(20, 10))}),
                             footer()}),
                  true);
    SharedPtr<MXFIO::IndexTableCache> cache = newCache();
    MXFIO::Partition* partition = firstBody(*opened.reader, 1);
    const Templates::vector<SegmentPtr> read =
        MXFIO::IndexTableProviderBase::readPartitionSegments(partition, 2, *cache);
    // Of the four segments the first is passed over, the one from 0 is kept, and the one with
    // BodySID 9 is refused. The one from 20 comes after the refusal and is therefore not cached.
    ASSERT_EQ(1u, read.size());
    EXPECT_EQ(0, read[0]->indexStartPosition().value());
    EXPECT_EQ(nullptr, cache->segment(20).get());
    // An IndexSID that the partition does not carry and a null partition both give an empty list
    // and no exception.
    EXPECT_EQ(0u, MXFIO::IndexTableProviderBase::readPartitionSegments(partition, 3, *cache).size());
    EXPECT_EQ(0u, MXFIO::IndexTableProviderBase::readPartitionSegments(nullptr, 2, *cache).size());
}

TEST(IndexProviders, ParseOnRequestEndsOnce)
{
    Opened opened(craftFile({header(), body(0, 100, {segmentBytes(entrySegment(0, 10))}),
                             body(100, 100, {segmentBytes(entrySegment(10, 10))}), footer()}),
                  true);
    MXFIO::IndexTableParseOnRequestProvider provider(newCache(), *opened.reader, 2);
    // No segment reaches edit unit 50, so the search runs through all partitions and caches both
    // segments on its way.
    EXPECT_EQ(nullptr, provider.segment(50).get());
    // The walk has ended: every later load answers empty, the cache still answers.
    EXPECT_EQ(nullptr, provider.loadSegment(15).get());
    EXPECT_EQ(10, provider.segment(15)->indexStartPosition().value());
    EXPECT_EQ(10, provider.lastSegment()->indexStartPosition().value());
}

TEST(IndexProviders, ParseOnRequestStopsAtTheFirstPartitionThatHolds)
{
    Opened opened(craftFile({header(), body(0, 100, {segmentBytes(entrySegment(0, 10))}),
                             body(100, 100, {segmentBytes(entrySegment(10, 10))}), footer()}),
                  true);
    MXFIO::IndexTableParseOnRequestProvider provider(newCache(), *opened.reader, 2);
    EXPECT_EQ(0, provider.segment(3)->indexStartPosition().value());
    // The first request was met by the first body, so the second body's segment is not in the
    // cache yet. Asking for 12 next makes the provider read on from there.
    EXPECT_EQ(0, provider.lastSegment()->indexStartPosition().value());
    EXPECT_EQ(10, provider.segment(12)->indexStartPosition().value());
}

TEST(IndexProviders, PositionEstimate)
{
    struct Case {
        const char* name;
        long long footerStart, footerDuration;
        unsigned long long firstEditUnit, count, estimate;
        // Tells whether the two numbers given to the provider agree with the footer's segment. In
        // the last two rows they don't, which forces the estimate to 0.
        bool consistent;
    };
    // Three body partitions: the edit units before the footer's first spread
    // over two of them; a footer index from 0 gives its count. An estimate
    // of 0 counts as 1.
    const Case cases[] = {
        {"footer after the bodies", 30, 5, 30, 5, 15, true},
        {"footer from edit unit 0", 0, 35, 0, 35, 35, true},
        {"estimate 0 from the start", 30, 5, 0, 0, 1, false},
        {"estimate 0 from a first edit unit", 30, 5, 1, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opened opened(craftFile({header(), body(0, 100, {segmentBytes(entrySegment(0, 10))}),
                                 body(100, 100, {segmentBytes(entrySegment(10, 10))}),
                                 body(200, 100, {segmentBytes(entrySegment(20, 10))}),
                                 footer({segmentBytes(entrySegment(c.footerStart, c.footerDuration))})}),
                      true);
        // Readers cast to Reader2 in these tests come from an Opened built with true. The RIP has
        // to be loaded before a provider that depends on it is built.
        MXFIO::Reader2& reader = static_cast<MXFIO::Reader2&>(*opened.reader);
        ASSERT_TRUE(reader.loadRIP());
        MXFIO::IndexTablePositionEstimateProvider provider(newCache(), reader, 2, 1, c.firstEditUnit, c.count,
                                                           reader.footerPartition());
        EXPECT_EQ(c.estimate, provider.partitionEstimate());
        // The edit units jump back and forth on one provider, so some answers need a partition not
        // read yet and others come from the cache.
        for (long long editUnit : {0LL, 25LL, 12LL, 29LL, 3LL, 40LL, -1LL}) {
            SegmentPtr found = provider.segment(editUnit);
            // With wrong numbers a miss inside the bodies is allowed, so nothing is checked there.
            // Outside them every row must answer null: 40 lies beyond the footer's last edit unit,
            // 34.
            if (c.consistent && editUnit >= 0 && editUnit < 30) {
                ASSERT_NE(nullptr, found.get()) << editUnit;
                // Whole-number division finds the segment's start: 25 / 10 * 10 = 20.
                EXPECT_EQ(editUnit / 10 * 10, found->indexStartPosition().value());
            } else if (editUnit < 0 || editUnit >= 30) {
                EXPECT_EQ(nullptr, found.get()) << editUnit;
            }
        }
    }
}

TEST(IndexProviders, PositionEstimateWithOneBodyPartition)
{
    // One body partition of the BodySID in the RIP, the footer's index starting later.
    Opened opened(craftFile({header(), body(0, 100, {segmentBytes(entrySegment(0, 10))}),
                             footer({segmentBytes(entrySegment(10, 5))})}),
                  true);
    MXFIO::Reader2& reader = static_cast<MXFIO::Reader2&>(*opened.reader);
    ASSERT_TRUE(reader.loadRIP());
    MXFIO::IndexTablePositionEstimateProvider provider(newCache(), reader, 2, 1, 10, 5, reader.footerPartition());
    // With a single body there is nothing to spread over, so it gets all 10 edit units before the
    // footer's first.
    EXPECT_EQ(10u, provider.partitionEstimate());
    EXPECT_EQ(0, provider.segment(7)->indexStartPosition().value());
}

TEST(IndexProviders, FullFileAndNull)
{
    Opened opened(craftFile({header(), body(0, 100, {segmentBytes(entrySegment(0, 10))}),
                             footer({segmentBytes(entrySegment(10, 5))})}),
                  true);
    SharedPtr<MXFIO::IndexTableCache> cache = newCache();
    MXFIO::IndexTableFullFileParseProvider full(cache, *opened.reader, 2);
    // The constructor has already read the body's and the footer's segments. Loading has nothing
    // left to add, so it answers null even for edit unit 3, which is cached.
    EXPECT_EQ(2u, static_cast<MXFIO::IndexTableCompleteCache&>(*cache).size());
    EXPECT_EQ(nullptr, full.loadSegment(3).get());
    // Reads nothing itself and answers from the cache filled above. That cache ends at edit unit
    // 14, so 20 gives null.
    MXFIO::IndexTableNullProvider null(cache, 2);
    EXPECT_EQ(10, null.segment(12)->indexStartPosition().value());
    EXPECT_EQ(nullptr, null.segment(20).get());
    // With IndexSID 0 no segment is taken, although the file has two.
    MXFIO::IndexTableFullFileParseProvider none(newCache(), *opened.reader, 0);
    EXPECT_EQ(nullptr, none.lastSegment().get());
}

// Partition providers. Bodies of 100 bytes at stream offsets 0, 100, 200.
Bytes threeBodies() { return craftFile({header(), body(0, 100), body(100, 100), body(200, 100), footer()}); }

TEST(PartitionProviders, EveryProviderFindsEveryBody)
{
    const Bytes file = threeBodies();
    const Bytes noRIP = craftFile({header(), body(0, 100), body(100, 100), body(200, 100), footer()}, false);
    Opened withRIP(file, true);
    MXFIO::Reader2& reader = static_cast<MXFIO::Reader2&>(*withRIP.reader);
    ASSERT_TRUE(reader.loadRIP());
    VelmoraTest::ImmediatePollProfile* profile = new VelmoraTest::ImmediatePollProfile;
    // One edit unit per partition fits the loop below, which passes offset / 100 as the edit unit:
    // 0, 1 and 2 for the three bodies.
    profile->editUnits = 1;
    SharedPtr<MXFIO::ContentStorageProfile> shared(profile, true);
    // The basic providers get files without a RIP, so they have to find the bodies through the
    // partitions themselves. The two readers differ in the flag given to Opened.
    Opened plain(noRIP, false);
    Opened backward(noRIP, true);
    Opened streaming(file, true);
    // The streaming provider knows what its reader has loaded.
    static_cast<MXFIO::Reader2&>(*streaming.reader).lastPartition();
    struct Provider {
        const char* name;
        std::unique_ptr<MXFIO::PartitionProvider> provider;
        // The reader behind the provider, kept so that containerSize is checked on the same reader
        // after the lookups.
        Opened* opened;
    };
    Provider providers[] = {
        {"estimate", std::make_unique<MXFIO::EstimatePartitionProvider>(reader, *reader.rip(), 1), &withRIP},
        {"fixed", std::make_unique<MXFIO::FixedEditUnitCountPartitionProvider>(reader, *reader.rip(), 1, shared),
         &withRIP},
        {"basic forward", std::make_unique<MXFIO::BasicPartitionProvider>(*plain.reader, 1, false), &plain},
        {"basic backward", std::make_unique<MXFIO::BasicPartitionProvider>(*backward.reader, 1, false), &backward},
        {"streaming", std::make_unique<MXFIO::StreamingPartitionProvider>(*streaming.reader, 1), &streaming},
    };
    for (Provider& p : providers) {
        SCOPED_TRACE(p.name);
        // The offsets are out of order, so a provider has to go back as well as forward, and they
        // include both sides of each border: 99 and 100, 199 and 200.
        for (unsigned long long offset : {250ULL, 0ULL, 99ULL, 100ULL, 199ULL, 200ULL, 299ULL, 150ULL}) {
            MXFIO::Partition* found = p.provider->partitionFor(offset, static_cast<long long>(offset / 100));
            ASSERT_NE(nullptr, found) << offset;
            EXPECT_EQ(offset / 100 * 100, found->partitionPack().bodyOffset());
        }
        // 300 is the first offset after the last body, which ends at 299.
        EXPECT_EQ(nullptr, p.provider->partitionFor(300, 3));
        EXPECT_EQ(300u, MXFIO::containerSize(*p.opened->reader, 1));
    }
}

TEST(PartitionProviders, EmptyBodiesAndEdgeLayouts)
{
    // Every body empty: the estimate's mean is 0 and counts as 1.
    Opened empty(craftFile({header(), body(0, 0), body(0, 0), body(0, 0), footer()}), true);
    MXFIO::Reader2& reader = static_cast<MXFIO::Reader2&>(*empty.reader);
    ASSERT_TRUE(reader.loadRIP());
    MXFIO::EstimatePartitionProvider estimate(reader, *reader.rip(), 1);
    EXPECT_EQ(0u, estimate.meanBodySize());
    EXPECT_EQ(nullptr, estimate.partitionFor(5, 0));
    // The largest offset must also end in null, although dividing it by a mean of 1 gives an
    // estimate far beyond the number of partitions.
    EXPECT_EQ(nullptr, estimate.partitionFor(~0ULL, 0));
    // The body whose BodyOffset is the offset, also when it is empty.
    Opened plain(craftFile({header(), body(0, 0), body(0, 100), footer()}), false);
    MXFIO::Partition* found = MXFIO::partitionContainingRelativeOffset(*plain.reader, 1, 0);
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(firstBody(*plain.reader, 1), found);

    // A stream that starts at 100 holds nothing before it.
    Opened late(craftFile({header(), body(100, 100), footer()}), false);
    EXPECT_EQ(nullptr, MXFIO::partitionContainingRelativeOffset(*late.reader, 1, 50));
    EXPECT_NE(nullptr, MXFIO::partitionContainingRelativeOffset(*late.reader, 1, 150));

    // One body in the RIP: the mean is its size.
    Opened one(craftFile({header(), body(0, 100), footer()}), true);
    MXFIO::Reader2& oneReader = static_cast<MXFIO::Reader2&>(*one.reader);
    ASSERT_TRUE(oneReader.loadRIP());
    EXPECT_EQ(100u, MXFIO::EstimatePartitionProvider(oneReader, *oneReader.rip(), 1).meanBodySize());

    // BodySID 7 is not in the RIP, and the constructor throws instead of leaving a provider that
    // finds nothing.
    EXPECT_THROW_MESSAGE(MXFIO::EstimatePartitionProvider(oneReader, *oneReader.rip(), 7), Exceptions::InvalidFormat,
                         "partitionOffsets_.size () > 1: No partition for this bodySID was found in RIP.");
    // Its editUnits is not set here, so the profile answers 0, which the provider refuses because
    // it can't derive a partition from it.
    VelmoraTest::ImmediatePollProfile* zero = new VelmoraTest::ImmediatePollProfile;
    EXPECT_THROW_MESSAGE(MXFIO::FixedEditUnitCountPartitionProvider(oneReader, *oneReader.rip(), 1,
                                                                    SharedPtr<MXFIO::ContentStorageProfile>(zero, true)),
                         Exceptions::InvalidValue,
                         "editUnitsPerPartition_ != 0: ContentStorageProfile indicates '0' as the "
                         "editUnitsPerPartition value.");
}

TEST(PartitionProviders, BodyOffsetsNearTheLargestOffset)
{
    // Adding the body's 100 bytes passes the largest value: the sum wraps around to 89. A plain
    // comparison with that end would miss high + 5 and could take 5 for an offset inside the body.
    const unsigned long long high = ~0ULL - 10;
    Opened opened(craftFile({header(), body(high, 100), footer()}), true);
    MXFIO::Reader2& reader = static_cast<MXFIO::Reader2&>(*opened.reader);
    ASSERT_TRUE(reader.loadRIP());
    MXFIO::EstimatePartitionProvider estimate(reader, *reader.rip(), 1);
    MXFIO::BasicPartitionProvider basic(reader, 1, false);
    // The casts give both list elements the same type, which the loop needs to deduce one.
    for (MXFIO::PartitionProvider* p : {static_cast<MXFIO::PartitionProvider*>(&estimate),
                                        static_cast<MXFIO::PartitionProvider*>(&basic)}) {
        EXPECT_NE(nullptr, p->partitionFor(high + 5, 0));
        EXPECT_EQ(nullptr, p->partitionFor(5, 0));
    }
    // The size stops at the largest value and does not wrap to 89.
    EXPECT_EQ(~0ULL, MXFIO::containerSize(reader, 1));
}

TEST(PartitionProviders, ContainerSizeWithoutTheExpectedPartitions)
{
    // No partition of the BodySID: nothing, on either reader.
    const Bytes file = threeBodies();
    Opened plain(file, false), full(file, true);
    // An unknown BodySID gives 0 and no exception.
    EXPECT_EQ(0u, MXFIO::containerSize(*plain.reader, 5));
    EXPECT_EQ(0u, MXFIO::containerSize(static_cast<MXFIO::Reader2&>(*full.reader), 5));
    // A file that ends in its last body: measured to the end of the source.
    Bytes cut = craftFile({header(), body(0, 100), body(100, 100)}, false);
    Opened open(cut, true);
    // Just the header is asked for here, so the bodies are still to be found when the size is
    // requested.
    open.reader->headerPartition();
    // The last body starts at stream offset 100 and has 100 bytes up to the end of the source,
    // which gives 200. The other reader must agree.
    EXPECT_EQ(200u, MXFIO::containerSize(static_cast<MXFIO::Reader2&>(*open.reader), 1));
    Opened walk(cut, false);
    EXPECT_EQ(200u, MXFIO::containerSize(*walk.reader, 1));
}

} // namespace
