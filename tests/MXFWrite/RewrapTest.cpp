// A real file rewrapped: the header metadata of op1a_mpeg2_pcm.mxf loaded by
// the project's reader, its content packages replayed through a source and
// its index segments served by a generator, pulled through the creator and
// written to a file that ffprobe, ffmpeg, mediainfo and the project's reader
// then read.
#include "WriterTesting.h"

#include "OutsideReaders.h"
#include "StandardDictionary.h"
#include "TestSupport.h"

#include "DataIO/Memory/MemoryDataSource.h"
#include "KLV/Key.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "MXFIO/Partition.h"
#include "MXFIO/Reader.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/EssenceContainerData.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
#include "Metadata/Structural/TrackableMetadataSet.h"
#include "Packs/PartitionPack.h"
#include "Packs/RandomIndexPack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <sstream>

using namespace Velmora;
using namespace WriterTesting;

namespace {

using VelmoraTest::haveTool;

std::string run(const std::string& command) { return VelmoraTest::runCommand(command); }

// The fixture's content packages (system item to the next system item or
// partition) and its footer's index segments, as byte ranges.
struct FixtureContent {
    std::vector<std::pair<unsigned long long, unsigned long long>> packages;
    std::vector<unsigned char> footerSegments;
};

// Walks the file once and sorts packets by the last partition pack seen: kind is byte 13 of that
// pack's key, 3 for a body and 4 for a footer. Ranges are file offsets with an exclusive end, so
// they stay usable on any copy that starts at byte 0.
FixtureContent contentOf(const Bytes& file)
{
    FixtureContent content;
    DataIO::Memory::MemoryDataSource source(file.data(), file.size());
    KLV::Reader reader(source);
    int kind = 0;
    // Set once a body partition has shown its first system item. Packets between the partition
    // pack and that item belong to no package and are passed over, which also keeps back() from
    // being called on an empty vector.
    bool inPackage = false;
    while (!source.endOfStream()) {
        unsigned long long skipped = 0;
        Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
        const KLV::Key& key = packet->key();
        const unsigned long long offset = packet->keyAbsoluteOffset();
        const unsigned long long end = offset + packet->klvLength();
        if (Packs::isPartitionPack(key)) {
            kind = key[13];
            inPackage = false;
        } else if (kind == 3 && key[12] == 0x04 && key[4] == 0x02 && key[5] == 0x05) {
            content.packages.push_back(std::make_pair(offset, end));
            inPackage = true;
        } else if (kind == 3 && inPackage) {
            // Stretches the open package over this packet, so fill and essence elements stay in
            // one contiguous range. A system item at 1000 to 1100 followed by an element ending at
            // 5000 gives the pair (1000, 5000).
            content.packages.back().second = end;
        } else if (kind == 4 && KLV::isIndexTableKlvSegment(key)) {
            // Whole packets are kept, key and length included, and several segments end up back to
            // back in file order.
            content.footerSegments.insert(content.footerSegments.end(), file.begin() + offset, file.begin() + end);
        }
    }
    return content;
}

// Replays byte ranges of one block as frame-wrapped content units.
class ReplaySource : public GenericContainer::Source {
public:
    ReplaySource(DataIO::BlockHolder block, std::vector<std::pair<unsigned long long, unsigned long long>> units,
                 Metadata::Structural::SourcePackage& package, const std::vector<unsigned char>& segments)
        : block_(block), units_(units), package_(package), generator_(new VelmoraTest::ScriptedIndexGenerator(segments)),
          rate_(25, 1)
    {
    }

    // Hands out one content package per call. Once the units run out it returns false and leaves
    // output, splitAllowed and duration as the caller passed them.
    bool next(DataIO::Chain& output, bool& splitAllowed, Templates::SharedPtr<MXFIO::FutureUpdater>& updater,
              Templates::Rational<long long>& duration) override
    {
        updater.reset();
        if (next_ >= units_.size())
            return false;
        const std::pair<unsigned long long, unsigned long long> unit = units_[next_++];
        // The slice wants an offset and a length while the pair holds begin and end, hence the
        // subtraction: (1000, 5000) becomes 4000 bytes from offset 1000. File offsets serve as
        // block offsets because the block holds the file from its first byte.
        output.push_back(Templates::auto_ptr<DataIO::Slice>(
            new DataIO::Slice(block_.block(), unit.first, unit.second - unit.first)));
        splitAllowed = true;
        // One frame at the packageRate of 25. Ten units add up to 10/25, the 0.4 seconds that
        // ffprobe is expected to report.
        duration = Templates::Rational<long long>(1, 25);
        return true;
    }
    // Turns true as soon as the last unit has been handed out, before a call to next has returned
    // false.
    bool done() const override { return next_ >= units_.size(); }
    unsigned int kagSize() const override { return 512; }
    void finalize() override {}
    Metadata::Structural::SourcePackage& sourcePackage() override { return package_; }
    const Types::UniversalLabel& essenceContainerUL() const override { return Metadata::Structural::StructuralMetadataULs::null(); }
    const Templates::Rational<int>& packageRate() const override { return rate_; }
    // Package lengths are taken from the fixture as they come, so no constant size is promised.
    // This goes with the INDEX_SEGMENT_VARIABLE that Rewrap asks for.
    bool isCBE() const override { return false; }
    MXFIO::IndexTableGenerator* indexTableGenerator() override { return generator_.get(); }
    void indexTableGenerator(Templates::auto_ptr<MXFIO::IndexTableGenerator> generator) override
    {
        generator_ = generator;
    }

private:
    DataIO::BlockHolder block_;
    std::vector<std::pair<unsigned long long, unsigned long long>> units_;
    size_t next_ = 0;
    // Only a reference: the package belongs to the header metadata, which has to outlive this
    // source.
    Metadata::Structural::SourcePackage& package_;
    Templates::auto_ptr<MXFIO::IndexTableGenerator> generator_;
    Templates::Rational<int> rate_;
};

// The last two columns (size, hash) of every packet line of a framemd5.
std::vector<std::string> packetColumns(const std::string& framemd5)
{
    std::vector<std::string> columns;
    // The stream number goes into the text too, so packets that swap streams compare unequal even
    // when their sizes and hashes are the same set.
    for (const VelmoraTest::FramePacket& p : VelmoraTest::framemd5Packets(framemd5))
        columns.push_back(p.stream + " " + p.size + " " + p.hash);
    return columns;
}

// Does the whole rewrap on construction, leaving the file bytes in output and the creator's
// reports in listener. The order of the first three members matters: source points into fixture's
// bytes and reader reads from source, and members are initialized in the order they are declared.
struct Rewrap {
    Bytes fixture = VelmoraTest::fixtureBytes("op1a_mpeg2_pcm.mxf");
    DataIO::Memory::MemoryDataSource source{fixture.data(), fixture.size()};
    MXFIO::Reader reader{source, VelmoraDictionary::standardDictionary(), 0};
    RecordingListener listener;
    Bytes output;

    // The checks here are EXPECT because gtest's ASSERT macros return from the function, which a
    // constructor does not permit. A failed check is therefore recorded and the rewrap goes on.
    Rewrap()
    {
        Templates::SharedPtr<Metadata::PartitionMetadata> metadata = reader.headerPartition()->metadata();
        // contentOf opens its own source over the same bytes, so the position of the member source
        // is not disturbed.
        const FixtureContent content = contentOf(fixture);
        EXPECT_EQ(10u, content.packages.size());
        EXPECT_FALSE(content.footerSegments.empty());

        Metadata::Structural::ContentStorage* storage = Metadata::Structural::findPreface(*metadata)->contentStorage();
        Metadata::Structural::SourcePackage* package = dynamic_cast<Metadata::Structural::SourcePackage*>(
            storage->essenceContainerData(0u)->linkedPackage());
        EXPECT_NE(nullptr, package);

        // A block of its own, as large as the fixture, lets each unit be a slice of shared memory
        // instead of a separate copy.
        DataIO::BlockHolder block = DataIO::Memory::MemoryBlockFactory::instance().create(fixture.size());
        std::memcpy(block.block()->data(), fixture.data(), fixture.size());
        MXFIO::PullCreator creator(metadata, 0, 0, 0);
        creator.footerKagAlignSize(512);
        creator.addListener(&listener);
        Templates::auto_ptr<GenericContainer::Source> replay(
            new ReplaySource(block, content.packages, *package, content.footerSegments));
        EXPECT_EQ(1u, creator.addEssenceContainer(replay, MXFIO::INDEX_NEW_SEGMENTS, MXFIO::INDEX_ALL_SEGMENTS,
                                                  false, MXFIO::INDEX_SEGMENT_VARIABLE));
        // The bound ends the loop even if the creator does not reach DONE; the status check after
        // it then fails the test instead of letting it hang.
        for (unsigned calls = 0; calls < 100; ++calls) {
            DataIO::Chain chain;
            const MXFIO::PullCreator::Status state = creator.nextUnit(true, chain);
            // Appended before the state is looked at, so bytes delivered by the call that returns
            // DONE are kept.
            appendChain(chain, output);
            if (state == MXFIO::PullCreator::DONE)
                break;
        }
        EXPECT_EQ(MXFIO::PullCreator::DONE, creator.status());
    }

    // The stream closes when the function returns, so the file is complete before a caller hands
    // the path to another program. The path is good only while dir exists.
    std::string writeTo(const VelmoraTest::TempDir& dir) const
    {
        const std::string path = dir.file("rewrap.mxf");
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(output.data()), static_cast<std::streamsize>(output.size()));
        return path;
    }
};

TEST(Rewrap, LayoutAndTheProjectsReader)
{
    Rewrap rewrap;
    VelmoraTest::LayoutOptions options;
    // Gives the checker the positions and byte counts the listener recorded, to hold against the
    // packs found in the output. The pointer refers into rewrap, which stays alive through the
    // check.
    options.reported = &rewrap.listener.packs;
    const VelmoraTest::Layout layout = VelmoraTest::checkLayout(rewrap.output, options);
    EXPECT_TRUE(layout.problems.empty()) << VelmoraTest::problemsText(layout);
    ASSERT_EQ(2u, layout.packs.size());
    EXPECT_EQ(512u, layout.packs[0].kagSize);
    // Essence sits in the first partition and the index in the second, so two packs are enough
    // although the fixture keeps its packages in body partitions.
    EXPECT_EQ(1u, layout.packs[0].bodySID);
    EXPECT_EQ(2u, layout.packs[1].indexSID);

    // The project's reader walks every partition and finds the RIP.
    DataIO::Memory::MemoryDataSource source(rewrap.output.data(), rewrap.output.size());
    MXFIO::Reader reader(source, VelmoraDictionary::standardDictionary(), 0);
    std::vector<unsigned long long> offsets;
    for (MXFIO::Partition* p = reader.headerPartition(); p != nullptr; p = reader.nextPartition(p))
        offsets.push_back(p->partitionPack().thisPartition());
    ASSERT_TRUE(reader.loadRIP());
    std::vector<unsigned long long> ripOffsets;
    for (Packs::RandomIndexPack::OffsetIterator it = reader.rip()->offsetIndexedBegin();
         it != reader.rip()->offsetIndexedEnd(); ++it)
        ripOffsets.push_back(it->first);
    // Three separate views have to agree: the layout checker's offsets, the reader's walk from
    // partition to partition, and the random index pack. The vectors compare in order, so a
    // missing, extra or swapped entry fails.
    EXPECT_EQ(std::vector<unsigned long long>({0, layout.packs[1].offset}), offsets);
    EXPECT_EQ(offsets, ripOffsets);
    EXPECT_NE(nullptr, reader.headerPartition()->metadata().get());
}

TEST(Rewrap, OutsideReadersAgree)
{
    if (!haveTool("ffprobe") || !haveTool("ffmpeg") || !haveTool("mediainfo"))
        GTEST_SKIP() << "ffmpeg or mediainfo missing (.ci/run installs them)";
    Rewrap rewrap;
    VelmoraTest::TempDir dir;
    const std::string path = rewrap.writeTo(dir);
    const std::string quoted = "'" + path + "'";

    const std::string probe = run("ffprobe -v error -count_frames -show_entries format=nb_streams,duration:stream="
                                  "codec_type,nb_read_frames -of flat " + quoted);
    EXPECT_NE(std::string::npos, probe.find("format.nb_streams=2")) << probe;
    EXPECT_NE(std::string::npos, probe.find("format.duration=\"0.400000\"")) << probe;
    EXPECT_NE(std::string::npos, probe.find("streams.stream.0.nb_read_frames=\"10\"")) << probe;

    // With -c copy the packets are not decoded, so the hashes cover the stored essence bytes and a
    // single changed byte shows up.
    const std::string framemd5 = run("ffmpeg -v error -i " + quoted + " -c copy -fflags +bitexact -f framemd5 -");
    std::ifstream expectedFile(VelmoraTest::dataFile("op1a_mpeg2_pcm.framemd5.txt"));
    const std::string expected((std::istreambuf_iterator<char>(expectedFile)), std::istreambuf_iterator<char>());
    const std::vector<std::string> packets = packetColumns(framemd5);
    // Ten packages with one packet for each of two streams. The count also keeps two empty lists
    // from passing as equal below.
    EXPECT_EQ(20u, packets.size());
    EXPECT_EQ(packetColumns(expected), packets);

    // The packs ffprobe reports are the packs the listener heard of.
    const std::string trace = run("ffprobe -v trace " + quoted + " 2>&1");
    std::vector<std::string> seen, heard;
    const std::string marker = "PartitionPack: ThisPartition = ";
    for (size_t at = trace.find(marker); at != std::string::npos; at = trace.find(marker, at + 1)) {
        unsigned long long thisPartition = 0, previous = 0, footer = 0;
        unsigned indexSID = 0, bodySID = 0;
        // Scanning starts at the marker, and an entry counts only when all five fields convert.
        // The offsets are printed in hex and stored in decimal, so 0x200 becomes "512" and matches
        // the text built from the listener's packs.
        if (std::sscanf(trace.c_str() + at,
                        "PartitionPack: ThisPartition = 0x%llX, PreviousPartition = 0x%llX, FooterPartition = 0x%llX, "
                        "IndexSID = %u, BodySID = %u",
                        &thisPartition, &previous, &footer, &indexSID, &bodySID) == 5)
            seen.push_back(std::to_string(thisPartition) + " " + std::to_string(previous) + " " +
                           std::to_string(footer) + " " + std::to_string(indexSID) + " " + std::to_string(bodySID));
    }
    for (const Templates::SharedPtr<Packs::PartitionPack>& pack : rewrap.listener.packObjects)
        heard.push_back(std::to_string(pack->thisPartition()) + " " + std::to_string(pack->previousPartition()) +
                        " " + std::to_string(pack->footerPartition()) + " " + std::to_string(pack->indexSID()) + " " +
                        std::to_string(pack->bodySID()));
    EXPECT_EQ(heard, seen);

    // Closed and complete, and a header byte count and fill on the 512 grid.
    const VelmoraTest::OutsideReading reading = VelmoraTest::expectOutsideReadersAccept(path);
    EXPECT_EQ("Closed / Complete", reading.mediainfoValue("General", "Format_Settings"));
    const std::string details = run("mediainfo --Details=1 " + quoted);
    const size_t hbc = details.find("HeaderByteCount:");
    ASSERT_NE(std::string::npos, hbc);
    // 16 is the length of "HeaderByteCount:". stoull skips the blanks after it and stops at the
    // first character that is no digit.
    const unsigned long long headerBytes = std::stoull(details.substr(hbc + 16));
    EXPECT_EQ(rewrap.listener.packObjects[0]->headerByteCount(), headerBytes);
    EXPECT_EQ(0u, headerBytes % 512);
    // mediainfo's top-level items: "OFFSET Name (N bytes)" with a hex offset.
    std::vector<unsigned long long> fillEnds;
    std::istringstream lines(details);
    for (std::string line; std::getline(lines, line);) {
        unsigned long long offset = 0, size = 0;
        char name[64] = {};
        // The name stops at the first non-letter, and 63 leaves room for the terminator. A line
        // such as "8C Filler (372 bytes)" gives 140 + 372, a fill ending at 512.
        if (std::sscanf(line.c_str(), "%llx %63[A-Za-z] (%llu bytes)", &offset, name, &size) == 3 &&
            (std::string(name) == "Filler" || std::string(name) == "Padding"))
            fillEnds.push_back(offset + size);
    }
    ASSERT_FALSE(fillEnds.empty());
    // The fill after the pack ends on the grid, the metadata's at its byte count.
    EXPECT_EQ(512u, fillEnds[0]);
    // The header byte count starts after the pack and its fill, hence the added 512: a count of
    // 15872 would need a fill ending at 16384.
    EXPECT_NE(fillEnds.end(), std::find(fillEnds.begin(), fillEnds.end(), 512 + headerBytes));
    EXPECT_EQ(512u, rewrap.listener.packs[0].byteCount);
}

} // namespace
