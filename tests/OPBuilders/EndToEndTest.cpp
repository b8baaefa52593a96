// Files made end to end: a builder's header metadata, the multiplexer's
// content, the push creator on a file sink, then finishWork and the header
// rewritten in place; read back by ffprobe, ffmpeg, mediainfo, the layout
// checker and the project's reader.
#include "GCAnalyzers.h"
#include "GCFileAssembler.h"
#include "GCReplay.h"
#include "MXFLayoutChecker.h"
#include "OPBuilderTesting.h"
#include "OutsideReaders.h"
#include "StandardDictionary.h"
#include "TestSupport.h"

#include "DataIO/File/FileDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "GenericContainer/ClipWrapper/Wrapper.h"
#include "GenericContainer/Multiplexer/Mux.h"
#include "MXFIO/Creator.h"
#include "MXFIO/Partition.h"
#include "MXFIO/Reader.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/Preface.h"
#include "OPBuilders/MaterialPackageProxy.h"
#include "OPBuilders/OPAtomAggregator.h"
#include "Types/ProductVersion.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace Velmora;
using namespace OPBuilderTesting;

namespace {

// Asked by the tests that read with outside programs, which skip without them; the layout checker
// test needs none of the three and runs regardless.
bool haveTools()
{
    return VelmoraTest::haveTool("ffprobe") && VelmoraTest::haveTool("ffmpeg") && VelmoraTest::haveTool("mediainfo");
}

std::string run(const std::string& command) { return VelmoraTest::runCommand(command); }

// "size hash" of every packet of stream 0 in ffmpeg's framemd5 output.
std::vector<std::string> videoPackets(const std::string& framemd5)
{
    // Keeps size and hash and drops the timestamps, so two listings match when the packets' bytes
    // do. Stream "0" is the number in ffmpeg's output, so the video has to be mapped first.
    std::vector<std::string> columns;
    for (const VelmoraTest::FramePacket& p : VelmoraTest::framemd5Packets(framemd5))
        if (p.stream == "0")
            columns.push_back(p.size + " " + p.hash);
    return columns;
}

Metadata::Structural::SourcePackage* onlyFilePackage(Metadata::PartitionMetadata& metadata)
{
    // Takes the first source package in storage order and passes over material packages, which
    // fail the cast. The callers ask after commit(), when the multiplexer or wrapper has put its
    // package into the builder's metadata; with none the result is null.
    Metadata::Structural::ContentStorage* storage = Metadata::Structural::findPreface(metadata)->contentStorage();
    for (unsigned int i = 0; i < storage->packagesCount(); ++i)
        if (auto* p = dynamic_cast<Metadata::Structural::SourcePackage*>(storage->package(i)))
            return p;
    return nullptr;
}

struct Op1a {
    std::string path;
    unsigned long long footer = 0;
    std::vector<unsigned char> bytes;
    std::vector<VelmoraTest::ReportedPack> packs;
};

// Replayed MPEG-2 pictures of the fixture and 10 packages of synthetic PCM.
Op1a writeOp1a(const VelmoraTest::TempDir& dir)
{
    Op1a out;
    const Types::ProductVersion version(1, 2, 3, 4, Types::ProductVersion::VERSION_RELEASED);
    std::unique_ptr<OPBuilders::GenericOPBuilder> builder = genericBuilder(false, false, &version);
    GenericContainer::Multiplexer::Mux mux(builder->metadata(), GCTesting::multipleWrappings(), rate(25));
    mux.addAnalyzer(GCTesting::shared(new GCTesting::ReplayPictureAnalyzer("op1a_mpeg2_pcm.mxf")), false,
                    Templates::Rational<long long>());
    GCTesting::Settings pcm;
    pcm.samplesPerUnit = 1920;
    pcm.units = 10;
    pcm.seed = 2;
    mux.addAnalyzer(GCTesting::shared(new GCTesting::PCMAnalyzer(pcm)), true, Templates::Rational<long long>());
    // The order matters: commit() completes the file package in the builder's metadata, the
    // material package is then given that package's tracks, and update() derives the label and the
    // essence containers from both. The creator comes last because it writes this metadata into
    // the header.
    Templates::auto_ptr<GenericContainer::Source> source = mux.commit();
    builder->createMaterialPackage(startTimecode(), rate(25))
        ->addTracksFrom(0, onlyFilePackage(*builder->metadata()));
    builder->update();

    out.path = dir.file("op1a.mxf");
    DataIO::File::FileDataSink sink(VelmoraTest::W(out.path.c_str()).c_str(), false, 65536);
    MXFIO::Creator creator(builder->metadata(), sink, 4096, 0);
    creator.addEssenceContainer(source, MXFIO::INDEX_NONE, MXFIO::INDEX_ALL_SEGMENTS, false,
                                MXFIO::INDEX_SEGMENT_CHOOSE);
    GCTesting::pushAll(creator, sink);
    // The file package is complete now: the clip durations follow it, in
    // the header and in the footer that outside readers prefer.
    builder->update();
    // The map is keyed by offset, so its last entry is the partition furthest into the file, the
    // footer. There is no run-in here, so the same number serves the sink's seek and
    // updatePartition.
    out.footer = creator.partitionPacks().rbegin()->first;
    for (unsigned long long offset : {0ULL, out.footer}) {
        sink.seek(offset);
        EXPECT_TRUE(creator.updatePartition(offset, true)) << offset;
    }
    // The file is read back while the sink is still open, so buffered bytes must reach it first.
    sink.flush();
    out.bytes = VelmoraTest::readFile(out.path);
    // The packs are copied out because the creator ends with this function. A record pairs the
    // offset the creator keeps with the ThisPartition value inside the pack, so both can be held
    // against the file.
    for (const auto& entry : creator.partitionPacks())
        out.packs.push_back(VelmoraTest::ReportedPack{entry.first, entry.second.pack->thisPartition(),
                                                     entry.second.packByteCount});
    return out;
}

TEST(EndToEnd, Op1aReadByOutsideReaders)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg or mediainfo missing (.ci/run installs them)";
    VelmoraTest::TempDir dir;
    const Op1a file = writeOp1a(dir);
    const std::string quoted = "'" + file.path + "'";

    const std::string probe = run("ffprobe -v error -count_frames -show_entries format=nb_streams:format_tags:"
                                  "stream=codec_type,duration,nb_read_frames -of flat " + quoted);
    EXPECT_NE(std::string::npos, probe.find("format.nb_streams=2")) << probe;
    EXPECT_NE(std::string::npos, probe.find("operational_pattern_ul=\"060e2b34.04010101.0d010201.01010900\""))
        << probe;
    // Ten units at 25 per second are 0.4 s. The figure depends on the second update() and the
    // rewrite of header and footer, since the durations were not final when the header was first
    // written.
    EXPECT_NE(std::string::npos, probe.find("streams.stream.0.duration=\"0.400000\"")) << probe;
    EXPECT_NE(std::string::npos, probe.find("streams.stream.1.duration=\"0.400000\"")) << probe;
    EXPECT_NE(std::string::npos, probe.find("streams.stream.0.nb_read_frames=\"10\"")) << probe;
    EXPECT_NE(std::string::npos, probe.find("company_name=\"Velmora Tests\"")) << probe;
    EXPECT_NE(std::string::npos, probe.find("product_name=\"opbuilders\"")) << probe;
    EXPECT_NE(std::string::npos, probe.find("product_version=\"1.0\"")) << probe;

    std::ifstream expectedFile(VelmoraTest::dataFile("op1a_mpeg2_pcm.framemd5.txt"));
    const std::string expected((std::istreambuf_iterator<char>(expectedFile)), std::istreambuf_iterator<char>());
    const std::vector<std::string> video =
        videoPackets(run("ffmpeg -v error -i " + quoted + " -map 0:v -c copy -fflags +bitexact -f framemd5 -"));
    // Without this check two empty lists, from an unreadable fixture and a failed ffmpeg, would
    // compare equal.
    EXPECT_EQ(10u, video.size());
    EXPECT_EQ(videoPackets(expected), video);

    const std::string pcmOut = dir.file("a.raw");
    run("ffmpeg -v error -y -i " + quoted + " -map 0:a -f s16le '" + pcmOut + "'");
    // One unit is 1920 samples of 2 bytes, 3840 bytes, so ten make 38400. The first argument is
    // the seed given to the PCM analyzer and has to match it.
    EXPECT_EQ(GCTesting::syntheticBytes(2, 0, 10 * 3840ULL), VelmoraTest::readFile(pcmOut));

    // The header's FooterPartition, patched in place, is the footer's offset.
    const std::string trace = run("ffprobe -v trace " + quoted + " 2>&1");
    // The pack with ThisPartition 0x0 is the header's. The scan starts at its line so that a later
    // pack cannot supply the numbers, and PreviousPartition is read just to get to the field after
    // it.
    const std::string marker = "PartitionPack: ThisPartition = 0x0,";
    const size_t at = trace.find(marker);
    ASSERT_NE(std::string::npos, at) << trace.substr(0, 2000);
    unsigned long long previous = 0, footer = 0;
    ASSERT_EQ(2, std::sscanf(trace.c_str() + at,
                             "PartitionPack: ThisPartition = 0x0, PreviousPartition = 0x%llX, FooterPartition = 0x%llX",
                             &previous, &footer));
    EXPECT_EQ(file.footer, footer);

    const VelmoraTest::OutsideReading reading = VelmoraTest::expectOutsideReadersAccept(file.path);
    EXPECT_EQ("OP-1a", reading.mediainfoValue("General", "Format_Profile"));
    EXPECT_EQ("Closed / Complete", reading.mediainfoValue("General", "Format_Settings"));
    EXPECT_EQ("Velmora Tests", reading.mediainfoValue("General", "Encoded_Application_CompanyName"));
    EXPECT_EQ("opbuilders", reading.mediainfoValue("General", "Encoded_Application_Name"));
}

TEST(EndToEnd, Op1aAcceptedByTheLayoutCheckerAndTheReader)
{
    VelmoraTest::TempDir dir;
    const Op1a file = writeOp1a(dir);
    VelmoraTest::LayoutOptions options;
    options.reported = &file.packs;
    const VelmoraTest::Layout layout = VelmoraTest::checkLayout(file.bytes, options);
    EXPECT_TRUE(layout.problems.empty()) << VelmoraTest::problemsText(layout);
    ASSERT_FALSE(layout.packs.empty());
    // Status 4 is closed and complete. It is asked of each pack found, not just of the header and
    // footer that writeOp1a rewrote.
    for (const VelmoraTest::PackRecord& pack : layout.packs)
        EXPECT_EQ(4u, pack.status) << pack.offset << " kind " << pack.kind;
    EXPECT_EQ(file.footer, layout.packs.front().footerPartition);

    DataIO::Memory::MemoryDataSource source(file.bytes.data(), file.bytes.size());
    MXFIO::Reader reader(source, VelmoraDictionary::standardDictionary(), 0);
    unsigned partitions = 0;
    // nextPartition returns null after the last partition. The count must equal the checker's,
    // which found the packs in the bytes without the reader.
    for (MXFIO::Partition* p = reader.headerPartition(); p != nullptr; p = reader.nextPartition(p))
        ++partitions;
    EXPECT_EQ(layout.packs.size(), partitions);
    ASSERT_NE(nullptr, reader.headerPartition()->metadata().get());
    EXPECT_EQ("06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.09.00",
              operationalPattern(*reader.headerPartition()->metadata()));
}

} // namespace

namespace {

// One OP-Atom file of clip-wrapped synthetic PCM.
struct AtomFile {
    // Builder and source wait here between prepareAtom and writeAtom, because the aggregator has
    // to work on both builders after their packages exist and before either header is written.
    std::unique_ptr<OPBuilders::OPAtomBuilder> builder;
    Templates::auto_ptr<GenericContainer::Source> source;
    std::string path;
    unsigned long long samples = 0;
    unsigned int seed = 0;
};

void prepareAtom(AtomFile& file, unsigned int seed, unsigned long long packages)
{
    file.seed = seed;
    // 10 packages give 19200 samples and 12 give 23040. At 2 bytes a sample the decoded sound must
    // be 38400 and 46080 bytes long.
    file.samples = packages * 1920;
    file.builder = opAtomBuilder();
    GenericContainer::ClipWrapper::Wrapper wrapper(file.builder->metadata(), GCTesting::pcmClipWrapped(), rate(25),
                                                   Templates::SharedPtr<DataIO::BufferSliceSource>(), 0);
    GCTesting::Settings pcm;
    pcm.samplesPerUnit = 1920;
    pcm.units = packages;
    pcm.seed = seed;
    pcm.clipWrapped = true;
    wrapper.addAnalyzer(GCTesting::shared(new GCTesting::PCMAnalyzer(pcm)));
    file.source = wrapper.commit();
    Metadata::Structural::SourcePackage* package = onlyFilePackage(*file.builder->metadata());
    file.builder->topLevelFilePackage(*package);
    file.builder->createMaterialPackage(startTimecode(), rate(25))->addTracksFrom(0, package);
    file.builder->update();
}

// Writes the file after a run-in, patches the clip length and rewrites
// header and footer with the completed durations.
void writeAtom(AtomFile& file, const VelmoraTest::TempDir& dir, const char* name, unsigned long long runIn)
{
    file.path = dir.file(name);
    DataIO::File::FileDataSink sink(VelmoraTest::W(file.path.c_str()).c_str(), false, 65536);
    const std::vector<unsigned char> runInBytes(runIn, 0);
    if (runIn != 0)
        sink.write(runInBytes.data(), runIn);
    // The run-in is written before the creator is made, so the creator's partition offsets start
    // behind it.
    MXFIO::Creator creator(file.builder->metadata(), sink, 4096, 0);
    creator.addEssenceContainer(file.source, MXFIO::INDEX_NONE, MXFIO::INDEX_ALL_SEGMENTS, false,
                                MXFIO::INDEX_SEGMENT_CHOOSE);
    GCTesting::pushAll(creator, sink);
    file.builder->update();
    const unsigned long long footer = creator.partitionPacks().rbegin()->first;
    for (unsigned long long offset : {0ULL, footer}) {
        // Partition offsets leave the run-in out, the sink's position includes it. With a run-in
        // of 100 the header is rewritten at 100, though updatePartition is told 0.
        sink.seek(runIn + offset);
        EXPECT_TRUE(creator.updatePartition(offset, true)) << offset;
    }
    sink.flush();
}

std::string field(const std::string& text, const std::string& key)
{
    // The first "key=" in the text wins, so keys are given in full. For "format.nb_streams=2" the
    // key has 17 characters: the value starts at 18, the newline is at 19, and 19 - 0 - 17 - 1
    // leaves one character. Without a closing newline end is npos, the length is huge, and substr
    // takes the rest. String values keep the quotes ffprobe puts round them.
    const size_t at = text.find(key + "=");
    if (at == std::string::npos)
        return "";
    const size_t end = text.find('\n', at);
    return text.substr(at + key.size() + 1, end - at - key.size() - 1);
}

// Two OP-Atom files of one clip joined by the aggregator; the second has a
// run-in of 100 bytes, so its clip length is patched 100 bytes later.
TEST(EndToEnd, OpAtomFilesOfOneClip)
{
    if (!haveTools())
        GTEST_SKIP() << "ffmpeg or mediainfo missing (.ci/run installs them)";
    VelmoraTest::TempDir dir;
    AtomFile files[2];
    // Seeds and lengths differ, so a file holding the other one's sound would fail both the byte
    // comparison and the duration.
    prepareAtom(files[0], 2, 10);
    prepareAtom(files[1], 3, 12);
    OPBuilders::OPAtomAggregator aggregator;
    aggregator.addOPAtomBuilder(files[0].builder.get());
    aggregator.addOPAtomBuilder(files[1].builder.get());
    // This has to come before the files are written: the creators put the builders' metadata into
    // the headers, and a later commit would not be in the first of them.
    aggregator.commit();
    writeAtom(files[0], dir, "a.mxf", 0);
    writeAtom(files[1], dir, "b.mxf", 100);

    std::string umid;
    for (unsigned k = 0; k < 2; ++k) {
        AtomFile& file = files[k];
        SCOPED_TRACE(file.path);
        // Each material package describes the whole clip: ffprobe lists both
        // streams, this file's own as stream k.
        const std::string own = std::to_string(k);
        const std::string quoted = "'" + file.path + "'";
        const std::string probe =
            run("ffprobe -v error -show_entries format=nb_streams,duration:format_tags:stream=duration_ts -of flat " +
                quoted);
        EXPECT_EQ("2", field(probe, "format.nb_streams")) << probe;
        const std::string fileUmid = field(probe, "format.tags.material_package_umid");
        EXPECT_FALSE(fileUmid.empty()) << probe;
        // The first file sets the value and the second is held against it: files of one clip share
        // the UMID of the material package.
        if (umid.empty())
            umid = fileUmid;
        EXPECT_EQ(umid, fileUmid);
        EXPECT_EQ(std::to_string(file.samples), field(probe, "streams.stream." + own + ".duration_ts")) << probe;

        const std::string pcmOut = file.path + ".raw";
        run("ffmpeg -v error -y -i " + quoted + " -map 0:" + own + " -f s16le '" + pcmOut + "'");
        EXPECT_EQ(GCTesting::syntheticBytes(file.seed, 0, file.samples * 2), VelmoraTest::readFile(pcmOut));

        // GStreamer 1.22 takes the partition offsets of a file with a run-in
        // as counted from its first byte, so it finds no index for the clip.
        const VelmoraTest::OutsideReading reading = VelmoraTest::expectOutsideReadersAccept(
            file.path, k == 1 ? "mxfdemux finds no index for a clip after a run-in" : nullptr);
        EXPECT_EQ("OP-Atom", reading.mediainfoValue("General", "Format_Profile"));
    }
}

} // namespace
