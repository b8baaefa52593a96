// The index of a clip-wrapped container counts content packages: a sound
// analyzer that keeps its finer rate (PCM in samples) is indexed at the
// package rate with the bytes of a whole package period, as the multiplexer
// sizes it; a variable-size clip gets one entry per package; the footer's
// segment states its duration.
#include "GCAnalyzers.h"
#include "GCFileAssembler.h"
#include "GCMuxTesting.h"
#include "GenericContainerTesting.h"
#include "StandardDictionary.h"

#include "GenericContainer/ClipWrapper/Wrapper.h"
#include "IndexTables/IndexEntry.h"
#include "IndexTables/IndexTableSegment.h"
#include "Types/Integers.h"
#include "Types/Rational.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Velmora;
using GCMuxTesting::Rational;
using GCTesting::Settings;

namespace {

Settings sound(unsigned long long samples, unsigned int samplesPerUnit, bool cbe)
{
    Settings s;
    s.samplesPerUnit = samplesPerUnit;
    s.units = samples / samplesPerUnit;
    s.cbe = cbe;
    s.clipWrapped = true;
    s.seed = 9;
    return s;
}

Settings variablePictures()
{
    Settings s = GCMuxTesting::picture(1000, 5);
    s.cbe = false;
    s.sizes = {1000, 1200, 1500};
    return s;
}

TEST(GCClipIndex, CountsPackagesAtThePackageRate)
{
    struct Case {
        const char* name;
        Rational<int> rate;
        bool picture;
        Settings settings;
        // 0: one entry per package.
        unsigned int editUnitByteCount;
        long long packages;
        // Stream offsets of the entries, or empty for a constant size.
        std::vector<unsigned long long> offsets;
    } cases[] = {
        {"PCM in packages of 1920 samples", Rational<int>(25), false, sound(19200, 1920, true), 3840, 10, {}},
        {"PCM one sample at a time", Rational<int>(25), false, sound(19200, 1, true), 3840, 10, {}},
        {"PCM of variable size, 480 samples at a time",
         Rational<int>(25),
         false,
         sound(9600, 480, false),
         0,
         5,
         {0, 3840, 7680, 11520, 15360}},
        {"pictures of variable size",
         Rational<int>(25),
         true,
         variablePictures(),
         0,
         5,
         {0, 1000, 2200, 3700, 4700}},
        // 1,601.6 samples a package: no constant size.
        {"PCM at 30000/1001 packages", Rational<int>(30000, 1001), false, sound(48048, 1, true), 0, 30, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GenericContainerTesting::MetadataPtr metadata =
            GenericContainerTesting::headerMetadata(VelmoraDictionary::standardDictionary());
        GenericContainer::ClipWrapper::Wrapper wrapper(metadata, GCTesting::pcmClipWrapped(), c.rate,
                                                       Templates::SharedPtr<DataIO::BufferSliceSource>(), 0);
        if (c.picture)
            wrapper.addAnalyzer(GCTesting::shared(new GCTesting::PictureAnalyzer(c.settings)));
        else
            wrapper.addAnalyzer(GCTesting::shared(new GCTesting::PCMAnalyzer(c.settings)));
        Templates::auto_ptr<GenericContainer::Source> source = wrapper.commit();
        const GCTesting::AssembledFile file =
            GCTesting::assemble(*metadata, *source, MXFIO::INDEX_SEGMENT_CHOOSE);

        const auto segments = GCTesting::indexSegments(file);
        ASSERT_EQ(1u, segments.size());
        const IndexTables::IndexTableSegment& segment = *segments[0];
        EXPECT_EQ(c.rate.numerator(), segment.indexEditRate().numerator());
        EXPECT_EQ(c.rate.denominator(), segment.indexEditRate().denominator());
        ASSERT_NE(nullptr, segment.editUnitByteCount());
        EXPECT_EQ(c.editUnitByteCount, segment.editUnitByteCount()->value());
        EXPECT_EQ(c.packages, segment.indexDuration().value());
        if (c.editUnitByteCount != 0) {
            EXPECT_EQ(0u, segment.indexEntryCount());
            continue;
        }
        ASSERT_EQ(static_cast<unsigned long long>(c.packages), segment.indexEntryCount());
        std::vector<unsigned long long> offsets;
        for (unsigned int i = 0; i < segment.indexEntryCount(); ++i)
            offsets.push_back(segment.indexEntry(i).streamOffset());
        if (!c.offsets.empty()) {
            EXPECT_EQ(c.offsets, offsets);
            continue;
        }
        // Whole samples of 2 bytes, 1,601 or 1,602 of them a package.
        for (size_t i = 1; i < offsets.size(); ++i) {
            const unsigned long long step = offsets[i] - offsets[i - 1];
            EXPECT_TRUE(step == 3202 || step == 3204) << "entry " << i << ": " << step;
        }
    }
}

} // namespace
