// The index segments of a multiplexed container, parsed back from an
// assembled file: every package on the KAG grid, and every element delta of
// every entry landing on its element's key.
#include "GCFileAssembler.h"
#include "GCMuxTesting.h"
#include "TestSupport.h"

#include "DataIO/Memory/MemoryDataSource.h"
#include "GenericContainer/S436M/ANCPacketsAnalyzer.h"
#include "IndexTables/DeltaEntry.h"
#include "IndexTables/IndexEntry.h"
#include "IndexTables/IndexTableSegment.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

using namespace Velmora;
using namespace GCMuxTesting;
using GCTesting::PCMAnalyzer;
using GCTesting::PictureAnalyzer;

namespace {

// ANC elements whose sizes vary: element i carries i + 1 payload bytes.
Bytes ancStream(unsigned elements)
{
    Bytes bytes;
    for (unsigned i = 0; i < elements; ++i) {
        const Bytes head = VelmoraTest::hex("00 01 00 09 01 04 00 10 00 00 00 00 00 00 00 01");
        Bytes element = head;
        // Byte 11 holds the payload count. Element 0 is 16 + 1 = 17 bytes long and element 11 is
        // 28; the count would wrap after 255 elements.
        element[11] = static_cast<unsigned char>(i + 1);
        for (unsigned b = 0; b <= i; ++b)
            element.push_back(static_cast<unsigned char>(b));
        bytes.insert(bytes.end(), element.begin(), element.end());
    }
    return bytes;
}

// Checks the index both ways for each layout: every delta must point at a KLV key, and every
// essence element must be reached by some delta. The ANC stream changes size from package to
// package, so fixed offsets alone would not pass.
TEST(Index, DeltasLandOnTheElementKeys)
{
    for (MXFIO::IndexTableSegmentType layout : {MXFIO::INDEX_SEGMENT_VARIABLE, MXFIO::INDEX_SEGMENT_VARIABLE_WITH_FILL}) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        const unsigned packages = 12;
        MuxFixture f;
        f.mux->kagSize(512);
        f.add(new GCTesting::SystemAnalyzer(picture(97, packages)));
        f.add(new PictureAnalyzer(picture(10000, packages)));
        f.add(new PCMAnalyzer(pcm(packages, 2)));
        f.add(new PCMAnalyzer(pcm(packages, 3)));
        f.mux->addAnalyzer(GCTesting::shared(new GenericContainer::S436M::ANCPacketsAnalyzer(
                               GCTesting::sliceSource(ancStream(packages)), Rational<int>(25, 1))),
                           false, Rational<long long>());
        Templates::auto_ptr<GenericContainer::Source> source = f.mux->commit();
        GCTesting::AssembledFile file;
        try {
            file = GCTesting::assemble(*f.metadata, *source, layout);
        } catch (const Exceptions::BaseException& e) {
            FAIL() << VelmoraTest::N(e.message());
        }
        ASSERT_EQ(packages, file.units.size());

        // Cut out so that the offsets from walk count from the start of the body, as the stream
        // offsets in the index do.
        const Bytes body(file.bytes.begin() + file.bodyStart, file.bytes.begin() + file.bodyEnd);
        // A delta may point at a fill item, so keys includes them. elementKeys leaves them out
        // because fill need not be indexed.
        std::set<unsigned long long> keys, elementKeys;
        for (const Element& e : walk(body)) {
            keys.insert(e.offset);
            if (!e.fill)
                elementKeys.insert(e.offset);
        }
        for (unsigned long long unit : file.units)
            EXPECT_EQ(0u, (unit - file.bodyStart) % 512);

        const auto segments = GCTesting::indexSegments(file);
        ASSERT_FALSE(segments.empty());
        std::set<unsigned long long> landed;
        // Counts on across segments, since file.units is numbered over the whole container.
        unsigned entries = 0;
        for (const auto& s : segments) {
            for (unsigned i = 0; i < s->indexEntryCount(); ++i, ++entries) {
                const IndexTables::IndexEntry& entry = s->indexEntry(i);
                EXPECT_EQ(file.units[entries] - file.bodyStart, entry.streamOffset());
                unsigned long long previous = 0;
                for (unsigned d = 0; d < s->deltaEntryCount(); ++d) {
                    const IndexTables::DeltaEntry& delta = s->deltaEntry(d);
                    // Slice 0 starts at the package itself and has no stored offset, so slice n is
                    // found at index n - 1: slice 2 uses sliceOffset(1).
                    const unsigned long long slice = delta.slice() == 0 ? 0 : entry.sliceOffset(delta.slice() - 1);
                    const unsigned long long at = entry.streamOffset() + slice + delta.elementDelta();
                    EXPECT_TRUE(keys.count(at)) << "entry " << entries << " delta " << d << " at " << at;
                    // Deltas within an entry must rise strictly. The first has nothing before it
                    // and may be at 0.
                    EXPECT_TRUE(d == 0 || at > previous);
                    previous = at;
                    landed.insert(at);
                }
            }
        }
        EXPECT_EQ(packages, entries);
        // The loop above cannot notice an element that has no delta, so the landed offsets are
        // compared with the element keys here.
        for (unsigned long long key : elementKeys)
            EXPECT_TRUE(landed.count(key)) << "no delta reaches the element at " << key;
    }
}

} // namespace
