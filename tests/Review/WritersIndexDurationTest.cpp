// Files pushed to a file sink with their constant-size index segment in the
// header and the footer. A clip's segment written after its last package
// (the footer's) states its duration, which GStreamer multiplies
// EditUnitByteCount by; the header's copy, written before the duration was
// known, gets it when the push creator finishes its work. A frame-wrapped
// segment keeps 0, as ffmpeg's own files do: given a duration, ffmpeg finds
// no size for the last edit unit. ffmpeg, GStreamer and mediainfo read
// every file.
#include "GCAnalyzers.h"
#include "GCFileAssembler.h"
#include "GCMuxTesting.h"
#include "GenericContainerTesting.h"
#include "OutsideReaders.h"
#include "StandardDictionary.h"
#include "TestSupport.h"

#include "DataIO/File/FileDataSink.h"
#include "GenericContainer/ClipWrapper/Wrapper.h"
#include "IndexTables/IndexTableSegment.h"
#include "MXFIO/Creator.h"
#include "Types/Integers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Velmora;
using GCMuxTesting::Rational;
using GCTesting::Settings;

namespace {

using Commit =
    std::function<Templates::auto_ptr<GenericContainer::Source>(GenericContainerTesting::MetadataPtr)>;

Settings clipWrappedPCM()
{
    Settings s = GCMuxTesting::pcm(10, 5);
    s.clipWrapped = true;
    return s;
}

TEST(WritersIndexDuration, FooterSegmentStatesItsDuration)
{
    struct Case {
        const char* name;
        Commit commit;
        // EditUnitByteCount of the one constant-size segment.
        unsigned int editUnitByteCount;
        // IndexDuration of its header and footer copies.
        long long duration;
    } cases[] = {
        {"clip-wrapped PCM",
         [](GenericContainerTesting::MetadataPtr metadata) {
             GenericContainer::ClipWrapper::Wrapper wrapper(
                 metadata, GCTesting::pcmClipWrapped(), Rational<int>(25),
                 Templates::SharedPtr<DataIO::BufferSliceSource>(), 0);
             wrapper.addAnalyzer(GCTesting::shared(new GCTesting::PCMAnalyzer(clipWrappedPCM())));
             return wrapper.commit();
         },
         3840, 10},
        {"frame-wrapped pictures of constant size",
         [](GenericContainerTesting::MetadataPtr metadata) {
             GenericContainer::Multiplexer::Mux mux(metadata, GCTesting::mpeg2FrameWrapped(),
                                                    Rational<int>(25));
             mux.addAnalyzer(
                 GCTesting::shared(new GCTesting::PictureAnalyzer(GCMuxTesting::picture(1000, 10))), true,
                 Rational<long long>());
             return mux.commit();
         },
         1020, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GenericContainerTesting::MetadataPtr metadata =
            GenericContainerTesting::headerMetadata(VelmoraDictionary::standardDictionary());
        Templates::auto_ptr<GenericContainer::Source> source = c.commit(metadata);
        GCTesting::addMaterialPackage(*metadata, {&source->sourcePackage()}, source->essenceContainerUL());

        VelmoraTest::TempDir dir;
        const std::string path = dir.file("pushed.mxf");
        {
            DataIO::File::FileDataSink sink(VelmoraTest::W(path.c_str()).c_str(), false, 65536);
            MXFIO::Creator creator(metadata, sink, 0, 0);
            creator.addEssenceContainer(source, MXFIO::INDEX_ALL_SEGMENTS, MXFIO::INDEX_ALL_SEGMENTS, false,
                                        MXFIO::INDEX_SEGMENT_CHOOSE);
            GCTesting::pushAll(creator, sink);
            sink.flush();
        }
        const std::vector<unsigned char> bytes = VelmoraTest::readFile(path);
        const auto segments = GCTesting::indexSegments(bytes.data(), bytes.size());
        ASSERT_EQ(2u, segments.size());
        for (const auto& segment : segments) {
            ASSERT_NE(nullptr, segment->editUnitByteCount());
            EXPECT_EQ(c.editUnitByteCount, segment->editUnitByteCount()->value());
        }
        EXPECT_EQ(c.duration, segments.front()->indexDuration().value()) << "header";
        EXPECT_EQ(c.duration, segments.back()->indexDuration().value()) << "footer";

        const VelmoraTest::OutsideReading reading = VelmoraTest::expectOutsideReadersAccept(path);
        EXPECT_EQ("400", reading.mediainfoValue("General", "Duration"));
    }
}

} // namespace
