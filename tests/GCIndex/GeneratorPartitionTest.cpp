// The index generator as the writers use it: segments per partition by the
// two strategies, byte counts that match the bytes written, segments rolling
// over past 64,512 bytes, and the refusals.
#include "GCIndexTesting.h"

#include "IndexTables/IndexEntry.h"
#include "Types/Integers.h"

#include <sstream>

using namespace Velmora;
using namespace GCIndexTesting;
using GenericContainer::DefaultIndexTableGenerator;
using GenericContainer::IndexEntryBuilder;

namespace {

// A variable picture and a constant sound element: one slice offset per entry.
std::vector<Element> variableContainer() { return {variableElement(), constantElement(3860, 3840)}; }

// Renders each segment as its start, a plus sign and its duration, with a space between segments,
// so a whole partition compares as one string: segments at 0 and 5 of five units each give "0+5
// 5+5". A duration of 0 shows as "+0".
std::string starts(const Written& written)
{
    std::ostringstream out;
    for (size_t i = 0; i < written.segments.size(); ++i)
        out << (i ? " " : "") << written.segments[i]->indexStartPosition().value() << "+"
            << written.segments[i]->indexDuration().value();
    return out.str();
}

// Plays the essence side of a writer. The count and the offset live as long as the object, so one
// instance has to serve all partitions of a generator: a second feed(5) delivers packages 5 to 9,
// not 0 to 4 again.
class Packages {
public:
    explicit Packages(DefaultIndexTableGenerator& generator) : generator_(generator)
    {
        // The builder gets its generator once, before the first feed; every later package goes
        // through this pair.
        builder_.indexTableGenerator(&generator);
    }
    void feed(unsigned int n)
    {
        // Package n has a picture of 4000 + n bytes and 3860 bytes of sound, so no two packages
        // are the same size: package 0 takes 7860 bytes and package 1 takes 7861. A wrong or
        // repeated stream offset therefore can't hide behind an even spacing.
        for (unsigned int i = 0; i < n; ++i, ++count_)
            feedPackage(builder_, generator_, count_, offset_, {{4000 + static_cast<unsigned int>(count_), 0, true}, {3860, 0, false}});
    }

private:
    DefaultIndexTableGenerator& generator_;
    IndexEntryBuilder builder_;
    unsigned long long count_ = 0;
    unsigned long long offset_ = 0;
};

// As a writer: the byte count, asked twice, then a write only after a count
// that is not zero; the bytes written must be the count.
std::string partition(DefaultIndexTableGenerator& generator, bool final)
{
    const unsigned int count = generator.rawIndexByteCount(final);
    // Counting must leave the generator's state alone. If a count marked segments as written, the
    // second answer would differ under the new-segments strategy.
    EXPECT_EQ(count, generator.rawIndexByteCount(final)) << "asked again without a write";
    // The dash stands for a partition without index bytes. Returning here also means that the
    // generator sees no write for that partition.
    if (count == 0)
        return "-";
    Written written = writeSegments(generator, final);
    EXPECT_EQ(count, written.bytes);
    return starts(written);
}

} // namespace

TEST(IndexTableGenerator, PartitionsByStrategy)
{
    struct Case {
        MXFIO::IndexTableGeneration body;
        MXFIO::IndexTableGeneration final;
        MXFIO::IndexTableSegmentType layout;
        // Segments written (start+duration) in two body partitions and the
        // footer, which knows the duration of the segment still open; a
        // frame-wrapped constant-size one keeps 0 there too.
        const char* expected[3];
        // Frame wrapping is the default, so only the rows that need clip wrapping name it.
        IndexSegmentInfo::ContentWrapKind wrap = IndexSegmentInfo::FRAME_WRAP;
    };
    const MXFIO::IndexTableSegmentType VARIABLE = MXFIO::INDEX_SEGMENT_VARIABLE;
    const MXFIO::IndexTableSegmentType CONSTANT = MXFIO::INDEX_SEGMENT_CONSTANT;
    // Each partition receives five packages, so the variable rows start segments at 0, 5 and 10.
    // With no index in the body, the footer still lists all three segments, so they pile up even
    // when nothing is written. In the clip-wrapped rows the footer's 15 is three partitions of
    // five packages.
    const Case cases[] = {
        {MXFIO::INDEX_NEW_SEGMENTS, MXFIO::INDEX_NEW_SEGMENTS, VARIABLE, {"0+5", "5+5", "10+5"}},
        {MXFIO::INDEX_ALL_SEGMENTS, MXFIO::INDEX_ALL_SEGMENTS, VARIABLE, {"0+5", "0+5 5+5", "0+5 5+5 10+5"}},
        {MXFIO::INDEX_NONE, MXFIO::INDEX_ALL_SEGMENTS, VARIABLE, {"-", "-", "0+5 5+5 10+5"}},
        {MXFIO::INDEX_NEW_SEGMENTS, MXFIO::INDEX_NONE, VARIABLE, {"0+5", "5+5", "-"}},
        // One constant segment: written once in the body under strategy 1.
        {MXFIO::INDEX_NEW_SEGMENTS, MXFIO::INDEX_NEW_SEGMENTS, CONSTANT, {"0+0", "-", "0+0"}},
        {MXFIO::INDEX_ALL_SEGMENTS, MXFIO::INDEX_ALL_SEGMENTS, CONSTANT, {"0+0", "0+0", "0+0"}},
        {MXFIO::INDEX_NONE, MXFIO::INDEX_ALL_SEGMENTS, CONSTANT, {"-", "-", "0+0"}},
        {MXFIO::INDEX_NEW_SEGMENTS, MXFIO::INDEX_NONE, CONSTANT, {"0+0", "-", "-"}},
        {MXFIO::INDEX_NEW_SEGMENTS, MXFIO::INDEX_NEW_SEGMENTS, CONSTANT, {"0+0", "-", "0+15"},
         IndexSegmentInfo::CLIP_WRAP},
        {MXFIO::INDEX_ALL_SEGMENTS, MXFIO::INDEX_ALL_SEGMENTS, CONSTANT, {"0+0", "0+0", "0+15"},
         IndexSegmentInfo::CLIP_WRAP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.body) + "," + std::to_string(c.final) + " layout " + std::to_string(c.layout) +
                     (c.wrap == IndexSegmentInfo::CLIP_WRAP ? " clip" : ""));
        DefaultIndexTableGenerator generator;
        // The clip-wrapped rows use a single element, because a layout with several clip-wrapped
        // elements is refused when its segment type is worked out (see Refusals). Frame-wrapped
        // constant rows can carry two.
        const std::vector<Element> elements =
            c.layout == VARIABLE                      ? variableContainer()
            : c.wrap == IndexSegmentInfo::CLIP_WRAP ? std::vector<Element>{constantElement(3840, 3840)}
                                                    : std::vector<Element>{constantElement(10020, 10000),
                                                                           constantElement(3860, 3840)};
        generator.setupIndexSegments(layoutOf(elements, false, c.wrap));
        generator.indexSID(1);
        generator.bodySID(2);
        generator.indexStrategies(c.body, c.final, c.layout);
        // Created outside the partition loop so that edit units run on from 0 to 14 across the
        // three partitions.
        Packages packages(generator);
        for (int p = 0; p < 3; ++p) {
            packages.feed(5);
            // Closes the segment that the five packages went into, which gives it its duration
            // before it is counted. Without this step a variable segment written in a body
            // partition shows 0, as in "0+0" in the next test.
            generator.updateIndex();
            // Only the third partition passes true, so the body strategy governs the first two and
            // the final strategy the last.
            EXPECT_EQ(c.expected[p], partition(generator, p == 2)) << "partition " << p;
        }
    }
}

// Three packages are written while their segment is still open, hence "0+0". After that nothing is
// pending, and updating the index without new packages must not produce an empty segment. The
// fourth package then opens a new segment at 3 instead of growing the one already written.
TEST(IndexTableGenerator, NewSegmentsOnlyCountsWhatIsNotWritten)
{
    DefaultIndexTableGenerator generator;
    generator.setupIndexSegments(layoutOf(variableContainer(), false));
    generator.indexStrategies(MXFIO::INDEX_NEW_SEGMENTS, MXFIO::INDEX_NEW_SEGMENTS, MXFIO::INDEX_SEGMENT_CHOOSE);
    Packages packages(generator);
    packages.feed(3);
    EXPECT_EQ("0+0", partition(generator, false));
    EXPECT_EQ(0u, generator.rawIndexByteCount(false));
    generator.updateIndex();
    EXPECT_EQ(0u, generator.rawIndexByteCount(false));
    packages.feed(1);
    EXPECT_EQ("3+0", partition(generator, false));
    EXPECT_TRUE(generator.indexesAfterEndOfEssence());
}

TEST(IndexTableGenerator, SegmentRollsOverPast64512Bytes)
{
    DefaultIndexTableGenerator generator;
    generator.setupIndexSegments(layoutOf(variableContainer(), false));
    generator.indexStrategies(MXFIO::INDEX_ALL_SEGMENTS, MXFIO::INDEX_ALL_SEGMENTS, MXFIO::INDEX_SEGMENT_CHOOSE);
    Packages packages(generator);
    // Entries of 15 bytes: about 4,300 fill a segment.
    const unsigned int PACKAGES = 5000;
    // No index update happens in between, so the split comes from size alone. 5000 entries of 15
    // bytes are 75,000 bytes: more than one segment holds and less than two, which makes exactly
    // two segments.
    packages.feed(PACKAGES);
    Written written = writeSegments(generator, true);
    // Fatal on a mismatch, since both segments are accessed by position below.
    ASSERT_EQ(2u, written.segments.size());
    const IndexTables::IndexTableSegment& first = *written.segments[0];
    const IndexTables::IndexTableSegment& second = *written.segments[1];
    // The mark is tested before an entry goes in: one entry may pass it.
    EXPECT_GT(first.serializedSize(), 0xFC00u);
    // Taking the last entry away must bring the segment back to the mark or under it, which limits
    // the overshoot to one entry: the size lies between 64,513 and 64,527 bytes.
    EXPECT_LE(first.serializedSize() - 15, 0xFC00u);
    EXPECT_EQ(0, first.indexStartPosition().value());
    EXPECT_EQ(static_cast<long long>(first.indexEntryCount()), first.indexDuration().value());
    EXPECT_EQ(static_cast<long long>(first.indexEntryCount()), second.indexStartPosition().value());
    // Written in the final partition, the open segment has its duration.
    EXPECT_EQ(static_cast<long long>(second.indexEntryCount()), second.indexDuration().value());
    // Together with the start positions above, this shows that no entry is lost or doubled where
    // the segments meet.
    EXPECT_EQ(PACKAGES, first.indexEntryCount() + second.indexEntryCount());
    // Stream offsets go on across the segments.
    EXPECT_EQ(first.indexEntry(first.indexEntryCount() - 1).streamOffset() + 4000 + first.indexEntryCount() - 1 +
                  3860,
              second.indexEntry(0).streamOffset());
}

TEST(IndexTableGenerator, Refusals)
{
    {
        DefaultIndexTableGenerator generator;
        generator.setupIndexSegments(layoutOf(variableContainer(), false));
        // Even an identical layout is refused the second time; the layout can be set once per
        // generator.
        EXPECT_THROW_MESSAGE(generator.setupIndexSegments(layoutOf(variableContainer(), false)),
                             Exceptions::InvalidState,
                             "indexSegmentInfo_.get () == 0: DefaultIndexTableGenerator was already configured.");
    }
    {
        // Used before its layout is known: refused, and usable once it is.
        DefaultIndexTableGenerator generator;
        // Strategies may arrive before the layout. They are kept, and the choice of segment type
        // is settled once the layout is there, as the last check of this block shows.
        generator.indexStrategies(MXFIO::INDEX_ALL_SEGMENTS, MXFIO::INDEX_ALL_SEGMENTS,
                                  MXFIO::INDEX_SEGMENT_CHOOSE);
        const char* text =
            "indexSegmentInfo_.get () != 0: Default implementation of IndexTableGenerator was already configured.";
        EXPECT_THROW_MESSAGE(generator.rawIndexByteCount(false), Exceptions::InvalidState, text);
        EXPECT_THROW_MESSAGE(generator.updateIndex(), Exceptions::InvalidState, text);
        generator.setupIndexSegments(layoutOf(variableContainer(), false));
        EXPECT_EQ(MXFIO::INDEX_SEGMENT_VARIABLE, generator.indexSegmentType());
    }
    {
        DefaultIndexTableGenerator generator;
        // Both the layout and the strategies are accepted here. The refusal comes only when the
        // segment type is asked for, because that is when it has to be chosen.
        generator.setupIndexSegments(layoutOf({variableElement(), variableElement()}, false,
                                              IndexSegmentInfo::CLIP_WRAP));
        generator.indexStrategies(MXFIO::INDEX_ALL_SEGMENTS, MXFIO::INDEX_ALL_SEGMENTS,
                                  MXFIO::INDEX_SEGMENT_CHOOSE);
        EXPECT_THROW_MESSAGE(generator.indexSegmentType(), Exceptions::NotImplemented,
                             "Cannot generate IndexTables for more then one Clip wrapped element. Please use OP1b or "
                             "higher or discard indexTables.");
    }
}

// Strategies that arrive after the generator was first used still get their
// segments.
TEST(IndexTableGenerator, StrategiesAfterFirstUse)
{
    DefaultIndexTableGenerator generator;
    generator.setupIndexSegments(layoutOf(variableContainer(), false));
    // This query is the first use. It comes before any strategies, when no slice is reported yet,
    // and must not fix the generator in that state.
    EXPECT_EQ(0u, generator.sliceCount());
    generator.indexStrategies(MXFIO::INDEX_ALL_SEGMENTS, MXFIO::INDEX_ALL_SEGMENTS, MXFIO::INDEX_SEGMENT_VARIABLE);
    IndexTables::IndexEntry entry(0ull);
    // The entry is made by hand, without the builder, so it must bring the one slice offset that
    // this layout has per entry.
    entry.addSliceOffset(0, 4000);
    generator.writeIndexEntry(entry);
    Written written = writeSegments(generator, true);
    ASSERT_EQ(1u, written.segments.size());
    EXPECT_EQ(1u, written.segments[0]->indexEntryCount());
}

// The body strategy is the same in every row, so the answer depends on the final strategy and the
// layout alone. For the value 3 the layout decides: true for variable elements, false for constant
// ones.
TEST(IndexTableGenerator, SegmentsAfterTheEndOfEssence)
{
    struct Case {
        int final;
        bool variable;
        bool expected;
    };
    const Case cases[] = {
        {0, true, false}, {1, true, true}, {2, false, true}, {3, true, true}, {3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.final) + (c.variable ? " variable" : " constant"));
        DefaultIndexTableGenerator generator;
        generator.setupIndexSegments(layoutOf(c.variable ? variableContainer()
                                                         : std::vector<Element>{constantElement(10020, 10000),
                                                                                constantElement(3860, 3840)},
                                              false));
        generator.indexStrategies(MXFIO::INDEX_NEW_SEGMENTS, static_cast<MXFIO::IndexTableGeneration>(c.final),
                                  MXFIO::INDEX_SEGMENT_CHOOSE);
        EXPECT_EQ(c.expected, generator.indexesAfterEndOfEssence());
    }
}
