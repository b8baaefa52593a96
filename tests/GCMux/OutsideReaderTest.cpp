// Files assembled around what the multiplexer writes, opened by ffprobe,
// ffmpeg and mediainfo: every packet where the test computed it, the PCM
// of each track back byte for byte, the duration.
#include "GCFileAssembler.h"
#include "GCMuxTesting.h"
#include "GCReplay.h"
#include "IndexTables/IndexEntry.h"
#include "IndexTables/IndexTableSegment.h"
#include "OutsideReaders.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

using namespace Velmora;
using namespace GCMuxTesting;
using GCTesting::PCMAnalyzer;
using GCTesting::PictureAnalyzer;
using VelmoraTest::haveTool;
using VelmoraTest::runCommand;
using VelmoraTest::writeFile;

namespace {

// One packet as either side describes it: the stream type, the file offset of its key and the size
// of its value. Equality takes in all three, so a packet listed under the wrong stream fails as
// well.
struct Packet {
    std::string type;
    unsigned long long pos, size;
    bool operator==(const Packet& o) const { return type == o.type && pos == o.pos && size == o.size; }
    // Sorting looks at the position alone, which is enough because two packets of one file do not
    // start at the same byte.
    bool operator<(const Packet& o) const { return pos < o.pos; }
};

// Lets a failed comparison print packets such as video@1024+10000 instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Packet& p)
{
    return os << p.type << "@" << p.pos << "+" << p.size;
}

// Runs ffprobe twice, since the packet listing names only a stream index: the first run maps each
// index to its codec type, the second lists the packets, and the index text joins the two.
std::vector<Packet> ffprobePackets(const std::string& path)
{
    std::map<std::string, std::string> types;
    std::istringstream streams(
        runCommand("ffprobe -v error -show_entries stream=index,codec_type -of csv=p=0 '" + path + "'"));
    for (std::string line; std::getline(streams, line);) {
        const size_t comma = line.find(',');
        if (comma != std::string::npos)
            types[line.substr(0, comma)] = line.substr(comma + 1);
    }
    std::vector<Packet> packets;
    std::istringstream lines(
        runCommand("ffprobe -v error -show_entries packet=stream_index,pos,size -of csv=p=0 '" + path + "'"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        // ffprobe prints the fields in its own order: index, size, pos.
        std::string index, pos, size;
        std::getline(fields, index, ',');
        std::getline(fields, size, ',');
        std::getline(fields, pos, ',');
        // A line short of fields leaves size or pos empty and is dropped here, as std::stoull
        // throws on empty text.
        if (!pos.empty() && !size.empty())
            packets.push_back({types[index], std::stoull(pos), std::stoull(size)});
    }
    // Puts the packets in file order, the order in which the test builds its expected list,
    // whatever order ffprobe reported them in.
    std::sort(packets.begin(), packets.end());
    return packets;
}

TEST(OutsideReaders, PictureAndTwoPCMTracks)
{
    if (!haveTool("ffprobe") || !haveTool("ffmpeg") || !haveTool("mediainfo"))
        GTEST_SKIP() << "ffmpeg or mediainfo missing (.ci/run installs them)";
    // With a KAG of 1 elements follow each other directly; with 512 each starts on a grid line,
    // which changes the expected distances below.
    for (unsigned int kag : {1u, 512u}) {
        SCOPED_TRACE("KAG " + std::to_string(kag));
        const unsigned packages = 10;
        MuxFixture f;
        f.mux->kagSize(kag);
        f.add(new PictureAnalyzer(picture(10000, packages)));
        f.add(new PCMAnalyzer(pcm(packages, 2)));
        f.add(new PCMAnalyzer(pcm(packages, 3)));
        Templates::auto_ptr<GenericContainer::Source> source = f.mux->commit();
        const GCTesting::AssembledFile file =
            GCTesting::assemble(*f.metadata, *source, MXFIO::INDEX_SEGMENT_CHOOSE);
        VelmoraTest::TempDir dir;
        const std::string path = dir.file("mux.mxf");
        writeFile(path, file.bytes);

        // Each element: its key where the package lays it out.
        const unsigned long long picture = kag == 1 ? 10020 : 10240;
        // A distance is the value plus 20 bytes of key and length, rounded up to the grid: 3840 +
        // 20 = 3860, which becomes 8 * 512 = 4096, and 10000 + 20 = 10020, which becomes 20 * 512
        // = 10240.
        const unsigned long long sound = kag == 1 ? 3860 : 4096;
        std::vector<Packet> expected;
        ASSERT_EQ(packages, file.units.size());
        for (unsigned long long unit : file.units) {
            // The grid counts from the start of the body, not from the start of the file.
            EXPECT_EQ(0u, (unit - file.bodyStart) % kag);
            // The position is that of the key while the size is that of the value alone, so the 20
            // bytes between them appear in neither number.
            expected.push_back({"video", unit, 10000});
            expected.push_back({"audio", unit + picture, 3840});
            expected.push_back({"audio", unit + picture + sound, 3840});
        }
        EXPECT_EQ(expected, ffprobePackets(path));

        for (unsigned track : {0u, 1u}) {
            const std::string pcmOut = dir.file(("a" + std::to_string(track) + ".raw").c_str());
            runCommand("ffmpeg -v error -y -i '" + path + "' -map 0:a:" + std::to_string(track) + " -f s16le '" + pcmOut +
                "'");
            // The first argument repeats the 2 and 3 given to pcm() above, so swapped tracks fail
            // here even though their packets have equal sizes.
            EXPECT_EQ(GCTesting::syntheticBytes(2 + track, 0, packages * 3840ULL), VelmoraTest::readFile(pcmOut))
                << "track " << track;
        }
        // The duration is in milliseconds: ten edit units of 40 ms each.
        EXPECT_EQ("400", VelmoraTest::expectOutsideReadersAccept(path).mediainfoValue("General", "Duration"));
    }
}

} // namespace

namespace {

// Hashes the decoded pictures in output order, not the compressed packets, so two files agree only
// if their frames decode alike and come out in the same sequence.
std::vector<std::string> frameHashes(const std::string& path)
{
    std::vector<std::string> hashes;
    for (const VelmoraTest::FramePacket& p :
         VelmoraTest::framemd5Packets(runCommand("ffmpeg -v error -i '" + path + "' -map 0:v -f framemd5 -")))
        hashes.push_back(p.hash);
    return hashes;
}

// The long-GOP pictures of an ffmpeg file multiplexed again: the index
// entries the generator writes equal the file's own, and ffmpeg decodes the
// same frames in the same order.
TEST(OutsideReaders, LongGopPicturesReplayed)
{
    const std::string fixture = "op1a_mpeg2_longgop_bodies.mxf";
    MuxFixture f;
    GCTesting::ReplayPictureAnalyzer* replay = f.add(new GCTesting::ReplayPictureAnalyzer(fixture), false);
    // Pins the number of pictures read from the fixture, so the comparisons below cannot pass on a
    // short or empty replay.
    ASSERT_EQ(263u, replay->pictures.size());
    Templates::auto_ptr<GenericContainer::Source> source = f.mux->commit();
    const GCTesting::AssembledFile file = GCTesting::assemble(*f.metadata, *source, MXFIO::INDEX_SEGMENT_CHOOSE);

    std::vector<GCTesting::FixtureEntry> written;
    // Joins the entries of all index segments into one list, so entry i counts from the start of
    // the file however the index was divided.
    for (const auto& segment : GCTesting::indexSegments(file))
        for (unsigned i = 0; i < segment->indexEntryCount(); ++i) {
            const IndexTables::IndexEntry& e = segment->indexEntry(i);
            written.push_back({e.temporalOffset(), e.keyFrameOffset(), e.flags()});
        }
    // Has to stop the test on a mismatch, because the loop below indexes both lists by the same i.
    ASSERT_EQ(replay->entries.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ(replay->entries[i], written[i]) << "entry " << i;

    // The skip comes after the index comparison, which needs no outside tool and so runs on every
    // machine.
    if (!haveTool("ffmpeg"))
        GTEST_SKIP() << "ffmpeg missing (.ci/run installs it)";
    VelmoraTest::TempDir dir;
    const std::string path = dir.file("replay.mxf");
    writeFile(path, file.bytes);
    VelmoraTest::expectOutsideReadersAccept(path);
    const std::vector<std::string> expected = frameHashes(VelmoraTest::dataFile(fixture));
    // If ffmpeg decoded nothing, both lists would be empty and equal; the fixed count rules that
    // out.
    ASSERT_EQ(263u, expected.size());
    EXPECT_EQ(expected, frameHashes(path));
}

} // namespace
