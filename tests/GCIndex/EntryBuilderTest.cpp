// The index entry builder with the default generator: slice offsets that
// agree with the delta entries, position-table values, and the key-frame
// and temporal offsets of a container in coded order.
#include "GCIndexTesting.h"

#include "IndexTables/DeltaEntry.h"
#include "IndexTables/IndexEntry.h"
#include "Types/Integers.h"

#include <sstream>

using namespace Velmora;
using namespace GCIndexTesting;
using GenericContainer::DefaultIndexTableGenerator;
using GenericContainer::IndexEntryBuilder;
using Templates::Rational;

namespace {

// One element of the container with its bytes in one package.
struct Piece {
    Element element;
    unsigned int bytes; // key, length and value
    unsigned int fill;  // the fill item after it
};

Element pcm() { return constantElement(3860, 3840, false, true); }
Element forcedPicture()
{
    // Not constant itself but written at its bounded size: its fill varies.
    Element e = constantElement(10240, 10000, true);
    e.constantSize = false;
    return e;
}

std::string offsetsOf(const IndexTables::IndexEntry& entry)
{
    std::ostringstream out;
    for (unsigned char i = 0; i < entry.sliceOffsetCount(); ++i)
        out << (i ? " " : "") << entry.sliceOffset(i);
    return out.str();
}

} // namespace

// Every delta entry, placed by its slice offset, must land on the first byte
// of its element (or of the fill item it stands for).
TEST(IndexEntryBuilder, SliceOffsetsAgreeWithTheDeltaEntries)
{
    struct Case {
        const char* name;
        MXFIO::IndexTableSegmentType layout;
        std::vector<Piece> pieces;
        int sliceCount;
        const char* offsets;
    };
    const MXFIO::IndexTableSegmentType L3 = MXFIO::INDEX_SEGMENT_VARIABLE;
    const MXFIO::IndexTableSegmentType L4 = MXFIO::INDEX_SEGMENT_VARIABLE_WITH_FILL;
    const Case cases[] = {
        // Each 48 kHz track starts a slice after it, as the picture does.
        {"picture and two PCM tracks, layout 3", L3,
         {{variableElement(), 5000, 120}, {pcm(), 3860, 0}, {pcm(), 3860, 0}}, 2, "5120 8980"},
        {"picture and two PCM tracks, layout 4", L4,
         {{variableElement(), 5000, 120}, {pcm(), 3860, 0}, {pcm(), 3860, 0}}, 2, "5120 8980"},
        // The second slice begins at the ANC key, not at the package end.
        {"picture, PCM and ANC, layout 3", L3,
         {{variableElement(), 5000, 120}, {pcm(), 3860, 0}, {variableElement(), 300, 212}}, 2, "5120 8980"},
        // Without a fill slice of its own the next slice begins after the fill.
        {"variable picture, layout 4", L4, {{variableElement(), 5000, 120}, {constantElement(3860, 3840), 3860, 0}},
         1, "5120"},
        // A fill of varying size begins a slice, and the element after it another.
        {"picture at its bounded size, layout 4", L4,
         {{forcedPicture(), 9000, 1240}, {constantElement(3860, 3840), 3860, 0}}, 2, "9000 10240"},
        {"three variable elements", L3,
         {{variableElement(), 1000, 0}, {variableElement(), 2000, 0}, {variableElement(), 3000, 0}}, 2,
         "1000 3000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Element> elements;
        std::vector<PackageElement> package;
        std::vector<bool> extended;
        for (const Piece& p : c.pieces) {
            elements.push_back(p.element);
            package.push_back({p.bytes, p.fill, p.element.entryByteCount == 0});
            extended.push_back(p.element.extendedEntry);
        }
        DefaultIndexTableGenerator generator;
        IndexEntryBuilder builder;
        builder.indexTableGenerator(&generator);
        generator.setupIndexSegments(layoutOf(elements, true));
        generator.indexStrategies(MXFIO::INDEX_ALL_SEGMENTS, MXFIO::INDEX_ALL_SEGMENTS, c.layout);
        unsigned long long offset = 0;
        // Every entry is taken by the segment.
        for (unsigned long long i = 0; i < 2; ++i)
            ASSERT_NO_THROW(feedPackage(builder, generator, i, offset, package, extended));

        Written written = writeSegments(generator, true);
        ASSERT_EQ(1u, written.segments.size());
        const IndexTables::IndexTableSegment& segment = *written.segments[0];
        ASSERT_NE(nullptr, segment.sliceCount());
        EXPECT_EQ(c.sliceCount, segment.sliceCount()->value());
        ASSERT_EQ(2u, segment.indexEntryCount());
        const IndexTables::IndexEntry& entry = segment.indexEntry(1);
        EXPECT_EQ(c.offsets, offsetsOf(entry));

        std::vector<unsigned long long> sliceStart = {0};
        for (unsigned char i = 0; i < entry.sliceOffsetCount(); ++i)
            sliceStart.push_back(entry.sliceOffset(i));
        unsigned int d = 0;
        unsigned long long at = 0;
        for (const Piece& p : c.pieces) {
            ASSERT_LT(d, segment.deltaEntryCount());
            const IndexTables::DeltaEntry element = segment.deltaEntry(d++);
            EXPECT_EQ(at, sliceStart.at(element.slice()) + element.elementDelta()) << "element at " << at;
            if (c.layout == L4 && p.element.fillFollows) {
                const IndexTables::DeltaEntry fill = segment.deltaEntry(d++);
                EXPECT_EQ(at + p.bytes, sliceStart.at(fill.slice()) + fill.elementDelta()) << "fill after " << at;
            }
            at += p.bytes + p.fill;
        }
        EXPECT_EQ(segment.deltaEntryCount(), d);
    }
}

TEST(IndexEntryBuilder, PositionTableValuesInSeconds)
{
    struct Case {
        const char* name;
        Rational<long long> temporalOffset;
        Rational<int> expected;
    };
    const Case cases[] = {
        {"half a package period late", Rational<long long>(1, 50), Rational<int>(1, 50)},
        {"on time", Rational<long long>(0, 1), Rational<int>(0, 1)},
        {"past the gathering limit", Rational<long long>(99, 2500), Rational<int>(0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DefaultIndexTableGenerator generator;
        IndexEntryBuilder builder;
        builder.indexTableGenerator(&generator);
        generator.setupIndexSegments(layoutOf({variableElement(), pcm()}, true));
        generator.indexStrategies(MXFIO::INDEX_ALL_SEGMENTS, MXFIO::INDEX_ALL_SEGMENTS,
                                  MXFIO::INDEX_SEGMENT_CHOOSE);
        const Rational<int> rate(25, 1);
        // Package 3: starts at 3/25 s, gathers up to 4/25 - 1/2500 s.
        const Rational<long long> position(3, 25);
        Rational<long long> limit(4, 25);
        limit -= Rational<long long>(1, 2500);
        builder.prepareNewEntry(0);
        builder.processIndexEntryTemporalOffset(3, false, Rational<long long>(0, 1), position, limit, rate);
        unsigned int running = 5000;
        builder.processAnalyzerIndexEntrySliceOffset(true, 0, running);
        builder.processIndexEntryTemporalOffset(3, true, c.temporalOffset, position, limit, rate);
        running += 3860;
        builder.processAnalyzerIndexEntrySliceOffset(false, 0, running);
        builder.appendIndexEntry();
        Written written = writeSegments(generator, true);
        ASSERT_EQ(1u, written.segments.size());
        const IndexTables::IndexEntry& entry = written.segments[0]->indexEntry(0);
        ASSERT_EQ(1, entry.posTableCount());
        EXPECT_TRUE(entry.posTable(0) == c.expected)
            << entry.posTable(0).numerator() << "/" << entry.posTable(0).denominator();
    }
}

TEST(IndexEntryBuilder, InactiveWithoutAGenericContainerGenerator)
{
    IndexEntryBuilder builder;
    builder.indexTableGenerator(nullptr);
    builder.prepareNewEntry(0);
    unsigned int running = 10;
    builder.processAnalyzerIndexEntrySliceOffset(true, 0, running);
    builder.processAnalyzerIndexEntry(0, true, 0x22, 1);
    builder.appendIndexEntry();
    EXPECT_EQ(10u, running);
}

TEST(IndexSegmentInfo, EntriesByIndexAndDeepCopies)
{
    IndexSegmentInfo info = layoutOf({variableElement(), pcm()}, true);
    IndexSegmentInfo copy(info);
    info.indexEntryData(IndexSegmentInfo::IndexEntryData());
    EXPECT_EQ(3u, info.indexEntryDataCount());
    EXPECT_EQ(2u, copy.indexEntryDataCount());
    ASSERT_NE(nullptr, copy.indexEntryData(1));
    EXPECT_EQ(3860u, copy.indexEntryData(1)->entryByteCount);
    EXPECT_TRUE(copy.indexEntryData(1)->extendedEntry);
    EXPECT_EQ(nullptr, copy.indexEntryData(2));
    EXPECT_EQ(20u, copy.klLength());
    EXPECT_TRUE(copy.extendedTable());
}
