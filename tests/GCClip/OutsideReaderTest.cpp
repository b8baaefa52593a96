// A clip-wrapped PCM file, its length patched through the updater, opened by
// ffmpeg and mediainfo: the samples back byte for byte, the duration and the
// clip wrapping.
#include "GenericContainer/ClipWrapper/Wrapper.h"

#include "MXFIO/FutureUpdater.h"
#include "MXFIO/IndexTableGenerator.h"
#include "Metadata/Structural/GenericDescriptor.h"

#include "GCAnalyzers.h"
#include "GCClipTesting.h"
#include "GCFileAssembler.h"
#include "GenericContainerTesting.h"
#include "OutsideReaders.h"
#include "StandardDictionary.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Velmora;
using Templates::Rational;
using Templates::SharedPtr;
using VelmoraTest::haveTool;
using VelmoraTest::runCommand;

namespace {

// Hands the wrapper's content on and keeps each updater with the stream
// offset of its unit, as a writer does.
class RecordingSource : public GenericContainer::Source {
public:
    // Keeps a reference, so the wrapped source must outlive this object.
    explicit RecordingSource(GenericContainer::Source& inner) : inner_(inner) {}
    bool next(DataIO::Chain& output, bool& splitAllowed, SharedPtr<MXFIO::FutureUpdater>& updater,
              Rational<long long>& duration) override
    {
        // The chain may already hold data when it comes in, so the unit's size is taken from the
        // growth, not from the total.
        const unsigned long long before = output.data_size();
        const bool more = inner_.next(output, splitAllowed, updater, duration);
        // Recorded before offset_ moves on, so the offset is the start of the unit. An updater
        // that comes with the first unit gets offset 0.
        if (updater.get())
            updates.push_back({updater, offset_});
        offset_ += output.data_size() - before;
        return more;
    }
    // The remaining calls pass straight through, so the file assembler sees the wrapped source's
    // own properties and index table generator.
    bool done() const override { return inner_.done(); }
    unsigned int kagSize() const override { return inner_.kagSize(); }
    void finalize() override { inner_.finalize(); }
    Metadata::Structural::SourcePackage& sourcePackage() override { return inner_.sourcePackage(); }
    const Types::UniversalLabel& essenceContainerUL() const override { return inner_.essenceContainerUL(); }
    const Rational<int>& packageRate() const override { return inner_.packageRate(); }
    bool isCBE() const override { return inner_.isCBE(); }
    MXFIO::IndexTableGenerator* indexTableGenerator() override { return inner_.indexTableGenerator(); }
    void indexTableGenerator(Templates::auto_ptr<MXFIO::IndexTableGenerator> generator) override
    {
        inner_.indexTableGenerator(generator);
    }

    // offset counts from the start of the essence stream. The file position of the body has to be
    // added before the updater can use it.
    struct Update {
        SharedPtr<MXFIO::FutureUpdater> updater;
        unsigned long long offset;
    };
    std::vector<Update> updates;

private:
    GenericContainer::Source& inner_;
    unsigned long long offset_ = 0;
};

// Sends synthetic samples through wrapper, recorder and assembler, patches the finished file in
// memory, and then lets outside programs judge the result. Both kagSize values must give the same
// samples and duration.
TEST(OutsideReaders, PatchedPCMClip)
{
    // Without the two programs there is nothing to compare with, so the test is skipped, not
    // failed.
    if (!haveTool("ffmpeg") || !haveTool("mediainfo"))
        GTEST_SKIP() << "ffmpeg or mediainfo missing (.ci/run installs them)";
    for (unsigned int kag : {1u, 512u}) {
        SCOPED_TRACE("KAG " + std::to_string(kag));
        const unsigned packages = 10;
        GenericContainerTesting::MetadataPtr metadata =
            GenericContainerTesting::headerMetadata(VelmoraDictionary::standardDictionary());
        GenericContainer::ClipWrapper::Wrapper wrapper(metadata, GCTesting::pcmClipWrapped(), Rational<int>(25),
                                                       SharedPtr<DataIO::BufferSliceSource>(), 0);
        // The grid size and the analyzer are set before commit, which returns the source to read
        // from.
        wrapper.kagSize(kag);
        GCTesting::Settings s;
        // Ten units of 1920 samples at 25 units per second are 19,200 samples in 0.4 seconds, a
        // rate of 48 kHz.
        s.units = packages;
        s.samplesPerUnit = 1920;
        s.seed = 4;
        s.clipWrapped = true;
        GCTesting::PCMAnalyzer* pcm = new GCTesting::PCMAnalyzer(s);
        wrapper.addAnalyzer(GCTesting::shared(pcm));
        Templates::auto_ptr<GenericContainer::Source> source = wrapper.commit();

        RecordingSource recording(*source);
        GCTesting::AssembledFile file = GCTesting::assemble(*metadata, recording, MXFIO::INDEX_SEGMENT_CHOOSE);
        // Assembling has drained the source by now, so the list is complete. A clip is one element
        // whose length is known only at its end, hence a single updater.
        ASSERT_EQ(1u, recording.updates.size());
        DataIO::Chain patch;
        unsigned long long at = 0;
        // The updater is told where its unit lies in the file and answers with the replacement
        // bytes and, in at, the position they belong to.
        recording.updates[0].updater->update(file.bodyStart + recording.updates[0].offset, at, patch);
        const std::vector<unsigned char> bytes = VelmoraTest::bytesOf(patch);
        ASSERT_EQ(24u, bytes.size());
        // at is a position in the whole file and indexes file.bytes directly. The patch overwrites
        // bytes in place, so nothing behind it moves and the offsets in the file stay valid.
        std::copy(bytes.begin(), bytes.end(), file.bytes.begin() + static_cast<long>(at));

        // One constant-size segment: 3,840 bytes per edit unit.
        const auto segments = GCTesting::indexSegments(file);
        ASSERT_EQ(1u, segments.size());
        ASSERT_TRUE(segments[0]->editUnitByteCount());
        // 1920 samples of two bytes each.
        EXPECT_EQ(3840u, segments[0]->editUnitByteCount()->value());

        VelmoraTest::TempDir dir;
        const std::string path = dir.file("clip.mxf");
        VelmoraTest::writeFile(path, file.bytes);
        const std::string raw = dir.file("clip.raw");
        // Takes the first audio stream as headerless 16-bit little-endian samples, so the output
        // can be compared directly with the generated bytes.
        runCommand("ffmpeg -v error -y -i '" + path + "' -map 0:a:0 -f s16le '" + raw + "'");
        // The seed 4 must equal s.seed above, or other samples would be generated. The length is
        // 10 * 3840 = 38,400 bytes.
        EXPECT_EQ(GCTesting::syntheticBytes(4, 0, packages * 3840ULL), VelmoraTest::readFile(raw));
        const VelmoraTest::OutsideReading reading = VelmoraTest::expectOutsideReadersAccept(path);
        // mediainfo gives the duration in milliseconds: 10 units / 25 per second = 0.4 s.
        EXPECT_EQ("400", reading.mediainfoValue("General", "Duration"));
        EXPECT_EQ("Clip (BWF)", reading.mediainfoValue("Audio", "Format_Settings_Wrapping"));
    }
}

} // namespace
