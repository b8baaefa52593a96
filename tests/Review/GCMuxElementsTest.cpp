// What the elements of each content package hold: sound delivered one
// sample at a time fills whole package periods, and a temporal offset on an
// element that is not reordered moves its essence against the packages
// (whole packages: packages without it; a fraction: position-table entries;
// before the container's start: more essence in the first package).
#include "GCAnalyzers.h"
#include "GCFileAssembler.h"
#include "GCMuxTesting.h"

#include "IndexTables/IndexEntry.h"
#include "IndexTables/IndexTableSegment.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Velmora;
using namespace GCMuxTesting;
using GCTesting::PCMAnalyzer;
using GCTesting::PictureAnalyzer;

namespace {

// The value size of the element of that item type in every content unit
// (0: none in it).
std::vector<unsigned long long> elementSizes(const GCTesting::AssembledFile& file, unsigned char itemType)
{
    std::vector<unsigned long long> sizes;
    for (size_t u = 0; u < file.units.size(); ++u) {
        const unsigned long long end = u + 1 < file.units.size() ? file.units[u + 1] : file.bodyEnd;
        const Bytes unit(file.bytes.begin() + static_cast<long>(file.units[u]),
                         file.bytes.begin() + static_cast<long>(end));
        unsigned long long size = 0;
        for (const Element& e : walk(unit))
            if (e.key[12] == itemType)
                size = e.length;
        sizes.push_back(size);
    }
    return sizes;
}

TEST(GCMuxElements, SoundInSamplesFillsWholePackages)
{
    for (unsigned int samplesPerUnit : {1920u, 480u, 1u}) {
        SCOPED_TRACE(std::to_string(samplesPerUnit) + " samples at a time");
        MuxFixture f;
        f.add(new PictureAnalyzer(picture(1000, 5)));
        PCMAnalyzer* sound = f.add(new PCMAnalyzer(pcm(5, 2, samplesPerUnit)));
        Templates::auto_ptr<GenericContainer::Source> source = f.mux->commit();
        const GCTesting::AssembledFile file =
            GCTesting::assemble(*f.metadata, *source, MXFIO::INDEX_SEGMENT_CHOOSE);
        EXPECT_EQ(std::vector<unsigned long long>(5, 3840), elementSizes(file, 0x16));
        EXPECT_EQ(5 * 3840ULL, sound->bytesDelivered);
    }
}

TEST(GCMuxElements, TemporalOffsetOfAnElementNotReordered)
{
    struct Case {
        const char* name;
        Rational<long long> offset;
        std::vector<unsigned long long> dataSizes;
        // The position-table value of every index entry; 0/1: no table.
        Rational<int> position;
    } cases[] = {
        {"half a package later",
         Rational<long long>(1, 50),
         {500, 500, 500, 500, 500, 500},
         Rational<int>(1, 50)},
        {"two packages later", Rational<long long>(2, 25), {0, 0, 500, 500, 500, 500}, Rational<int>()},
        {"one package earlier",
         Rational<long long>(-1, 25),
         {1000, 500, 500, 500, 500, 500},
         Rational<int>()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MuxFixture f;
        f.add(new PictureAnalyzer(picture(1000, 6)));
        // At the package rate, so that only the offset can ask for a position table.
        GCTesting::Settings data = picture(500, 8, 3);
        data.itemType = 0x17;
        f.add(new GCTesting::DataAnalyzer(data), true, c.offset);
        Templates::auto_ptr<GenericContainer::Source> source = f.mux->commit();
        const GCTesting::AssembledFile file =
            GCTesting::assemble(*f.metadata, *source, MXFIO::INDEX_SEGMENT_CHOOSE);
        EXPECT_EQ(c.dataSizes, elementSizes(file, 0x17));

        const auto segments = GCTesting::indexSegments(file);
        ASSERT_EQ(1u, segments.size());
        const IndexTables::IndexTableSegment& segment = *segments[0];
        if (c.position.numerator() == 0) {
            for (unsigned int i = 0; i < segment.indexEntryCount(); ++i)
                EXPECT_EQ(0u, segment.indexEntry(i).posTableCount()) << "entry " << i;
            continue;
        }
        ASSERT_EQ(6u, segment.indexEntryCount());
        for (unsigned int i = 0; i < segment.indexEntryCount(); ++i) {
            const IndexTables::IndexEntry& entry = segment.indexEntry(i);
            ASSERT_EQ(1u, entry.posTableCount()) << "entry " << i;
            EXPECT_EQ(c.position, entry.posTable(0)) << "entry " << i;
        }
    }
}

} // namespace
