// The layouts of the generic-container index generator, written and parsed
// back with IndexTableSegment: delta entries, SliceCount, PosTableCount,
// EditUnitByteCount and index entries per layout, element sizes, position
// tables and wrapping.
#include "GCIndexTesting.h"

#include "IndexTables/DeltaEntry.h"
#include "IndexTables/IndexEntry.h"
#include "Types/Integers.h"
#include "Types/Rational.h"

#include <sstream>

using namespace Velmora;
using namespace GCIndexTesting;
using GenericContainer::DefaultIndexTableGenerator;
using GenericContainer::IndexEntryBuilder;

namespace {

// Whether the picture has a constant size; the sound element is constant in both sets.
enum Set { CONSTANT, VARIABLE };
const IndexSegmentInfo::ContentWrapKind FRAME = IndexSegmentInfo::FRAME_WRAP;
const IndexSegmentInfo::ContentWrapKind CLIP = IndexSegmentInfo::CLIP_WRAP;

// Frame wrapping: a picture (constant 10,240 bytes with a fill item after
// its 10,000-byte value, or variable) and a constant 3,860-byte sound
// element, which has position-table entries in an extended table. Clip
// wrapping: the picture alone, constant 10,024 bytes or variable.
std::vector<Element> elementsOf(IndexSegmentInfo::ContentWrapKind wrap, Set set, bool extended)
{
    // A clip holds a single element, so the position-table flag goes to the picture here and to
    // the sound in frame wrapping.
    if (wrap == CLIP) {
        Element e = set == CONSTANT ? constantElement(10024, 10000) : variableElement();
        e.extendedEntry = extended;
        return {e};
    }
    return {set == CONSTANT ? constantElement(10240, 10000, true) : variableElement(),
            constantElement(3860, 3840, false, extended)};
}

// The picture's bytes in package i of a variable container.
unsigned int pictureBytes(unsigned long long i) { return 5000 + 100 * static_cast<unsigned int>(i); }

std::string deltas(const IndexTables::IndexTableSegment& segment)
{
    std::ostringstream out;
    for (unsigned int i = 0; i < segment.deltaEntryCount(); ++i) {
        const IndexTables::DeltaEntry& d = segment.deltaEntry(i);
        // Gives "posTableIndex,slice,elementDelta" for each entry, separated by blanks. The int
        // conversions make char-sized values print as numbers.
        out << (i ? " " : "") << int(d.posTableIndex()) << "," << int(d.slice()) << "," << d.elementDelta();
    }
    return out.str();
}

// What a resolved layout holds; "p" in the delta entries is the sound's (or
// the clip element's) PosTableIndex: 1 in an extended table, else 0.
struct Content {
    IndexSegmentInfo::ContentWrapKind wrap;
    Set set;
    int layout;
    // In the format of deltas(); an empty string means that the segment has no delta entries.
    const char* deltas;
    int sliceCount; // -1: absent
    // Size of one package when it is constant, 10,240 + 3,860 = 14,100 with frame wrapping; 0 for
    // a variable container.
    unsigned int editUnitByteCount;
};

// One row for each wrapping, set and resolved layout from 0 to 4. In the constant frame rows the
// fill entry is at 10,020, after 20 bytes of key and length and the 10,000-byte value, and the
// sound at 10,240. After a variable picture the sound cannot have a fixed delta, so it opens slice
// 1 at delta 0. Layouts 2 and 4 add nothing there, because that picture has no fill item.
const Content CONTENTS[] = {
    {FRAME, CONSTANT, 0, "", -1, 14100},
    {FRAME, CONSTANT, 1, "0,0,0 p,0,10240", 0, 14100},
    {FRAME, CONSTANT, 2, "0,0,0 0,0,10020 p,0,10240", 0, 14100},
    {FRAME, CONSTANT, 3, "0,0,0 p,0,10240", 0, 14100},
    {FRAME, CONSTANT, 4, "0,0,0 0,0,10020 p,0,10240", 0, 14100},
    {FRAME, VARIABLE, 0, "", -1, 0},
    {FRAME, VARIABLE, 1, "0,0,0 p,1,0", 1, 0},
    {FRAME, VARIABLE, 2, "0,0,0 p,1,0", 1, 0},
    {FRAME, VARIABLE, 3, "0,0,0 p,1,0", 1, 0},
    {FRAME, VARIABLE, 4, "0,0,0 p,1,0", 1, 0},
    {CLIP, CONSTANT, 0, "", -1, 10024},
    {CLIP, CONSTANT, 1, "p,0,0", 0, 10024},
    {CLIP, CONSTANT, 2, "p,0,0", 0, 10024},
    {CLIP, CONSTANT, 3, "p,0,0", 0, 10024},
    {CLIP, CONSTANT, 4, "p,0,0", 0, 10024},
    {CLIP, VARIABLE, 0, "", -1, 0},
    {CLIP, VARIABLE, 1, "p,0,0", 0, 0},
    {CLIP, VARIABLE, 2, "p,0,0", 0, 0},
    {CLIP, VARIABLE, 3, "p,0,0", 0, 0},
    {CLIP, VARIABLE, 4, "p,0,0", 0, 0},
};

const Content& contentOf(IndexSegmentInfo::ContentWrapKind wrap, Set set, int layout)
{
    for (const Content& c : CONTENTS)
        if (c.wrap == wrap && c.set == set && c.layout == layout)
            return c;
    // A resolved layout without a row is a mistake in the tables, so it ends the test instead of
    // passing unnoticed.
    throw std::logic_error("no content row");
}

struct Resolution {
    IndexSegmentInfo::ContentWrapKind wrap;
    Set set;
    // Passed to the generator as its segment type, so these numbers must match the values of that
    // enumeration.
    int requested;
    int plain;    // resolved without an extended table
    int extended; // resolved with one
};

// Four groups of seven requests. The choosing requests differ in the fill: 5 ends in layout 1 or
// 3, and 6 in 2 or 4, except for the constant clip without an extended table, where both give 0.
const Resolution RESOLUTIONS[] = {
    // Layouts 0 to 4 stay; 5 and 6 choose by the element sizes, an extended
    // table takes the variable form, and one constant element needs no
    // delta entries.
    {FRAME, CONSTANT, 0, 0, 0}, {FRAME, CONSTANT, 1, 1, 1}, {FRAME, CONSTANT, 2, 2, 2},
    {FRAME, CONSTANT, 3, 3, 3}, {FRAME, CONSTANT, 4, 4, 4}, {FRAME, CONSTANT, 5, 1, 3},
    {FRAME, CONSTANT, 6, 2, 4}, {FRAME, VARIABLE, 0, 0, 0}, {FRAME, VARIABLE, 1, 1, 1},
    {FRAME, VARIABLE, 2, 2, 2}, {FRAME, VARIABLE, 3, 3, 3}, {FRAME, VARIABLE, 4, 4, 4},
    {FRAME, VARIABLE, 5, 3, 3}, {FRAME, VARIABLE, 6, 4, 4}, {CLIP, CONSTANT, 0, 0, 0},
    {CLIP, CONSTANT, 1, 1, 1},  {CLIP, CONSTANT, 2, 2, 2},  {CLIP, CONSTANT, 3, 3, 3},
    {CLIP, CONSTANT, 4, 4, 4},  {CLIP, CONSTANT, 5, 0, 3},  {CLIP, CONSTANT, 6, 0, 4},
    {CLIP, VARIABLE, 0, 0, 0},  {CLIP, VARIABLE, 1, 1, 1},  {CLIP, VARIABLE, 2, 2, 2},
    {CLIP, VARIABLE, 3, 3, 3},  {CLIP, VARIABLE, 4, 4, 4},  {CLIP, VARIABLE, 5, 3, 3},
    {CLIP, VARIABLE, 6, 4, 4},
};

std::string replaceP(std::string text, bool extended)
{
    // Works on its own copy, so the shared table row keeps its placeholder for the next case.
    for (char& c : text)
        if (c == 'p')
            c = extended ? '1' : '0';
    return text;
}

} // namespace

// Runs each request with and without an extended table through the full path: set up the layout,
// feed three packages, write the segment, parse it back and compare it with the content row of the
// resolved layout.
TEST(IndexTableGenerator, LayoutsWrittenAndParsedBack)
{
    const unsigned long long PACKAGES = 3;
    for (const Resolution& r : RESOLUTIONS) {
        for (bool extended : {false, true}) {
            std::ostringstream name;
            name << (r.wrap == FRAME ? "frame" : "clip") << (r.set == CONSTANT ? " constant" : " variable")
                 << " layout " << r.requested << (extended ? " extended" : "");
            SCOPED_TRACE(name.str());
            const int layout = extended ? r.extended : r.plain;
            const Content& content = contentOf(r.wrap, r.set, layout);
            // Layouts 3 and 4 store an entry per package; the lower ones describe the container by
            // delta entries or the byte count alone.
            const bool entries = layout >= 3;

            DefaultIndexTableGenerator generator;
            IndexEntryBuilder builder;
            builder.indexTableGenerator(&generator);
            // The layout goes in before the strategies, because requests 5 and 6 are resolved from
            // the element sizes.
            generator.setupIndexSegments(layoutOf(elementsOf(r.wrap, r.set, extended), extended, r.wrap));
            generator.indexSID(2);
            generator.bodySID(1);
            generator.indexStrategies(MXFIO::INDEX_ALL_SEGMENTS, MXFIO::INDEX_ALL_SEGMENTS,
                                      static_cast<MXFIO::IndexTableSegmentType>(r.requested));
            // Checked ahead of the written bytes, so that a wrong choice shows up as such and not
            // just as a wrong segment.
            EXPECT_EQ(layout, generator.indexSegmentType());

            unsigned long long offset = 0;
            for (unsigned long long i = 0; i < PACKAGES; ++i) {
                // The constant 10,240 bytes already include the fill, so the fill is given as 0.
                std::vector<PackageElement> package = {{r.set == CONSTANT ? 10240 : pictureBytes(i), 0,
                                                        r.set == VARIABLE}};
                if (r.wrap == FRAME)
                    package.push_back({3860, 0, false});
                // Two flags, for picture and sound. In a clip the second has no element to apply
                // to and is not read.
                feedPackage(builder, generator, i, offset, package, {r.wrap == CLIP && extended, extended});
            }

            // Asked for before writing, as a prediction that the size of the written output must
            // then meet.
            const unsigned int count = generator.rawIndexByteCount(true);
            Written written = writeSegments(generator, true);
            EXPECT_EQ(count, written.bytes);
            ASSERT_EQ(1u, written.segments.size());
            const IndexTables::IndexTableSegment& segment = *written.segments[0];
            EXPECT_EQ(1u, segment.bodySID().value());
            ASSERT_NE(nullptr, segment.indexSID());
            EXPECT_EQ(2u, segment.indexSID()->value());
            EXPECT_EQ(0, segment.indexStartPosition().value());
            EXPECT_EQ(replaceP(content.deltas, extended), deltas(segment));
            // A count of -1 in the table means that the property must be absent, which is
            // different from present with the value 0.
            if (content.sliceCount < 0) {
                EXPECT_EQ(nullptr, segment.sliceCount());
            } else {
                ASSERT_NE(nullptr, segment.sliceCount());
                EXPECT_EQ(content.sliceCount, segment.sliceCount()->value());
            }
            // Position tables live in the index entries, so layouts 0 to 2 have no count even when
            // the table is extended.
            const int posTables = entries && extended ? 1 : 0;
            if (posTables == 0) {
                EXPECT_EQ(nullptr, segment.posTableCount());
            } else {
                ASSERT_NE(nullptr, segment.posTableCount());
                EXPECT_EQ(posTables, segment.posTableCount()->value());
            }
            ASSERT_NE(nullptr, segment.editUnitByteCount());
            EXPECT_EQ(content.editUnitByteCount, segment.editUnitByteCount()->value());

            // Three packages were fed in either case; the layouts without entries must not store
            // them. Fatal, since the loop below reads as many entries as the segment has.
            ASSERT_EQ(entries ? PACKAGES : 0u, segment.indexEntryCount());
            // Adds up the package sizes independently of the builder. With a variable picture the
            // frame packages start at 0, 8,860 (5,000 + 3,860) and 17,820 (8,860 + 5,100 + 3,860).
            unsigned long long stream = 0;
            for (unsigned int i = 0; i < segment.indexEntryCount(); ++i) {
                const IndexTables::IndexEntry& entry = segment.indexEntry(i);
                EXPECT_EQ(stream, entry.streamOffset());
                EXPECT_EQ(0x80, entry.flags());
                EXPECT_EQ(0, entry.temporalOffset());
                EXPECT_EQ(0, entry.keyFrameOffset());
                const unsigned int picture = r.set == CONSTANT ? 10240 : pictureBytes(i);
                // With one slice, its offset is the start of the sound, which is the number of
                // picture bytes before it.
                if (content.sliceCount == 1) {
                    EXPECT_EQ(picture, entry.sliceOffset(0));
                }
                if (posTables) {
                    // The packages were fed with a temporal offset of 0, so the sound is on time.
                    EXPECT_TRUE(entry.posTable(0) == Templates::Rational<int>(0, 1));
                }
                stream += picture + (r.wrap == FRAME ? 3860 : 0);
            }
        }
    }
}

TEST(IndexTableGenerator, OneConstantElementNeedsOnlyTheByteCount)
{
    DefaultIndexTableGenerator generator;
    generator.setupIndexSegments(layoutOf({constantElement(10240, 10000)}, false));
    generator.indexStrategies(MXFIO::INDEX_ALL_SEGMENTS, MXFIO::INDEX_ALL_SEGMENTS, MXFIO::INDEX_SEGMENT_CHOOSE);
    EXPECT_EQ(MXFIO::INDEX_SEGMENT_EDIT_UNIT_BYTE_COUNT, generator.indexSegmentType());
    // An entry is offered all the same, and must not turn up in the written segment.
    generator.writeIndexEntry(IndexTables::IndexEntry(0ull));
    Written written = writeSegments(generator, true);
    ASSERT_EQ(1u, written.segments.size());
    EXPECT_EQ(0u, written.segments[0]->deltaEntryCount());
    EXPECT_EQ(0u, written.segments[0]->indexEntryCount());
    EXPECT_EQ(10240u, written.segments[0]->editUnitByteCount()->value());
}

// Padded items and packages give the byte count of the padding.
TEST(IndexTableGenerator, PaddedPackagesAndItems)
{
    struct Case {
        const char* name;
        std::vector<Element> elements;
        // 0 when the package as a whole is not padded.
        unsigned int paddedSize;
        const char* deltas;
        unsigned int editUnitByteCount;
    };
    // The 4,020 bytes are key, length and value without the fill, which is why the fill's delta
    // entry is at 4,020. With the item stretched to 8,192 bytes, the package comes to 8,192 +
    // 3,860 = 12,052.
    Element paddedPicture = constantElement(4020, 4000, true);
    paddedPicture.padded = true;
    paddedPicture.itemPadSize = 8192;
    // Has no size of its own, yet the edit unit byte count is still known, because the padded
    // package always ends at 16,384. The element starts at 3,860, right after the sound.
    Element paddedVariable = variableElement();
    paddedVariable.fillFollows = true;
    paddedVariable.padded = true;
    const Case cases[] = {
        // The picture item padded to 8,192 bytes: the sound follows there,
        // and the fill item after the picture's value is a delta entry.
        {"item", {paddedPicture, constantElement(3860, 3840)}, 0, "0,0,0 0,0,4020 0,0,8192", 12052},
        // A variable element closing a package padded to 16,384 bytes: its
        // fill starts a slice of its own.
        {"package", {constantElement(3860, 3840), paddedVariable}, 16384, "0,0,0 0,0,3860 0,1,0", 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DefaultIndexTableGenerator generator;
        generator.setupIndexSegments(layoutOf(c.elements, false, FRAME, c.paddedSize));
        generator.indexStrategies(MXFIO::INDEX_ALL_SEGMENTS, MXFIO::INDEX_ALL_SEGMENTS,
                                  MXFIO::INDEX_SEGMENT_CONSTANT_WITH_FILL);
        // No package was fed: the delta entries and the byte count come from the layout alone.
        Written written = writeSegments(generator, true);
        ASSERT_EQ(1u, written.segments.size());
        EXPECT_EQ(c.deltas, deltas(*written.segments[0]));
        EXPECT_EQ(c.editUnitByteCount, written.segments[0]->editUnitByteCount()->value());
    }
}
