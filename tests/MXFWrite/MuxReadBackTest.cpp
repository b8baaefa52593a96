// Files of multiplexed containers written by the pull creator, saved to a
// file and read back through the index with the Seeker: every element's
// value equals what its analyzer delivered, and no index segment that a
// generator kept is missing from the file.
#include "GCAnalyzers.h"
#include "GCFileAssembler.h"
#include "MXFLayoutChecker.h"
#include "OutsideReaders.h"
#include "StandardDictionary.h"
#include "TestSupport.h"
#include "WriterTesting.h"

#include "DataIO/File/FileDataSource.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "GenericContainer/Multiplexer/Mux.h"
#include "GenericContainer/Source.h"
#include "IndexTables/IndexEntry.h"
#include "IndexTables/IndexTableSegment.h"
#include "KLV/Key.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "KLV/Value.h"
#include "MXFIO/Partition.h"
#include "MXFIO/PullCreator.h"
#include "MXFIO/Reader2.h"
#include "MXFIO/Seeker.h"
#include "Utils/Test/DeterministicScope.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>

using namespace Velmora;
using WriterTesting::Bytes;

namespace {

const unsigned PACKAGES = 10;
// Variable picture sizes, so that every package has an index entry.
const std::vector<unsigned int> PICTURE_SIZES = {9000, 4000, 6500, 1200, 8100};

unsigned int trackNumber(const KLV::Key& key)
{
    const unsigned char* k = key.rawBuffer();
    return (static_cast<unsigned int>(k[12]) << 24) | (static_cast<unsigned int>(k[13]) << 16) |
           (static_cast<unsigned int>(k[14]) << 8) | k[15];
}

// One container: a variable-size picture and one PCM track, with its own seeds.
struct Container {
    Templates::auto_ptr<GenericContainer::Source> source;
    GCTesting::PictureAnalyzer* picture = nullptr;
    GCTesting::PCMAnalyzer* sound = nullptr;
    unsigned int bodySID = 0;
};

Container mux(const Templates::SharedPtr<Metadata::PartitionMetadata>& metadata, unsigned int seed, unsigned int kag)
{
    Container c;
    GenericContainer::Multiplexer::Mux m(metadata, GCTesting::multipleWrappings(), Templates::Rational<int>(25, 1));
    m.kagSize(kag);
    GCTesting::Settings picture;
    picture.cbe = false;
    picture.sizes = PICTURE_SIZES;
    picture.bounded = 9000;
    picture.units = PACKAGES;
    picture.seed = seed;
    c.picture = new GCTesting::PictureAnalyzer(picture);
    m.addAnalyzer(GCTesting::shared(c.picture), false, Templates::Rational<long long>());
    GCTesting::Settings pcm;
    pcm.samplesPerUnit = 1920;
    pcm.units = PACKAGES;
    pcm.seed = seed + 1;
    c.sound = new GCTesting::PCMAnalyzer(pcm);
    m.addAnalyzer(GCTesting::shared(c.sound), true, Templates::Rational<long long>());
    c.source = m.commit();
    return c;
}

// What one element of an edit unit must hold: its analyzer's stream bytes.
struct Expected {
    unsigned int seed;
    std::vector<unsigned long long> sizes; // per edit unit
};

Expected pictureBytes(unsigned int seed)
{
    Expected e{seed, {}};
    for (unsigned n = 0; n < PACKAGES; ++n)
        e.sizes.push_back(PICTURE_SIZES[n % PICTURE_SIZES.size()]);
    return e;
}

Expected soundBytes(unsigned int seed)
{
    return Expected{seed, std::vector<unsigned long long>(PACKAGES, 3840)};
}

// Saved, read by the outside readers (GStreamer unless `gstreamerUnsupported`
// says why it cannot read the file), and loaded again.
Bytes saveAndLoad(const Bytes& bytes, const char* gstreamerUnsupported = nullptr)
{
    VelmoraTest::TempDir dir;
    const std::string path = dir.file("readback.mxf");
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    VelmoraTest::expectOutsideReadersAccept(path, gstreamerUnsupported);
    DataIO::File::FileDataSource file(VelmoraTest::W(path.c_str()).c_str(), 65536);
    Bytes loaded(bytes.size());
    if (!loaded.empty())
        file.read(loaded.data(), loaded.size());
    return loaded;
}

// Through the index, every edit unit of every element of the container:
// the first element of the track at the located offset holds the bytes the
// analyzer delivered for that edit unit.
void expectReadBack(MXFIO::Reader& reader, unsigned int bodySID, unsigned int indexSID,
                    const std::vector<Expected>& elements)
{
    MXFIO::Seeker seeker(reader, true, bodySID, indexSID, false, Templates::SharedPtr<MXFIO::ContentStorageProfile>());
    MXFIO::Partition* first = reader.headerPartition();
    if (first->partitionPack().bodySID() != bodySID)
        first = reader.nextPartition(first, bodySID);
    ASSERT_NE(nullptr, first);
    seeker.buildElementMap(first, 4096, false);
    const Templates::vector<unsigned int> tracks = seeker.elementTrackNumbers();
    ASSERT_EQ(elements.size(), tracks.size());
    for (size_t t = 0; t < tracks.size(); ++t) {
        const Expected& e = elements[t];
        unsigned long long streamBytes = 0;
        for (long long n = 0; n < static_cast<long long>(PACKAGES); ++n) {
            SCOPED_TRACE("BodySID " + std::to_string(bodySID) + " track " + std::to_string(t) + " edit unit " +
                         std::to_string(n));
            unsigned long long offset = 0;
            if (!seeker.elementStreamOffset(n, tracks[t], offset)) {
                ASSERT_TRUE(seeker.editUnitToStreamOffset(n, offset));
            }
            MXFIO::Partition* partition = seeker.partitionForStreamOffset(offset, n);
            ASSERT_NE(nullptr, partition);
            partition->gotoBodyRelativePosition(offset);
            Templates::auto_ptr<KLV::Packet> packet;
            for (;;) {
                packet = partition->nextBodyKLV(4096);
                ASSERT_NE(nullptr, packet.get());
                // The element map leaves out the element count (key byte 13).
                if (KLV::isEssence(packet->key()) && (trackNumber(packet->key()) & 0xFF00FFFFu) == tracks[t])
                    break;
                packet->value().discard();
            }
            ASSERT_EQ(e.sizes[static_cast<size_t>(n)], packet->length());
            Bytes value(static_cast<size_t>(packet->length()));
            packet->value().read(value.data(), value.size());
            EXPECT_EQ(GCTesting::syntheticBytes(e.seed, streamBytes, value.size()), value);
            streamBytes += value.size();
        }
    }
}

TEST(MuxReadBack, EveryEditUnitThroughTheIndexWithABodyPartitionEvery4)
{
    for (unsigned int kag : {1u, 512u}) {
        SCOPED_TRACE("KAG " + std::to_string(kag));
        Utils::Test::DeterministicScope deterministic;
        Templates::SharedPtr<Metadata::PartitionMetadata> metadata = WriterTesting::writerMetadata(0).metadata;
        Container c = mux(metadata, 10, kag);
        GCTesting::addMaterialPackage(*metadata, {&c.source->sourcePackage()}, GCTesting::multipleWrappings());
        MXFIO::PullCreator creator(metadata, 0, 0, 0);
        creator.masterEditUnitsPerPartition(4);
        const unsigned int bodySID = creator.addEssenceContainer(
            c.source, MXFIO::INDEX_NEW_SEGMENTS, MXFIO::INDEX_ALL_SEGMENTS, false, MXFIO::INDEX_SEGMENT_CHOOSE);
        const WriterTesting::PullResult pulled = WriterTesting::pullAll(creator);
        ASSERT_EQ(MXFIO::PullCreator::DONE, pulled.states.back());

        const Bytes file = saveAndLoad(pulled.bytes);
        ASSERT_EQ(pulled.bytes, file);
        const VelmoraTest::Layout layout = VelmoraTest::checkLayout(file);
        EXPECT_TRUE(layout.problems.empty()) << VelmoraTest::problemsText(layout);
        // The header and two body partitions carry essence: 4 + 4 + 2.
        unsigned essencePartitions = 0;
        unsigned int indexSID = 0;
        for (const VelmoraTest::PackRecord& pack : layout.packs) {
            essencePartitions += pack.bodySID == bodySID && pack.essenceBytes != 0;
            if (pack.indexSID != 0)
                indexSID = pack.indexSID;
        }
        EXPECT_EQ(3u, essencePartitions);
        ASSERT_NE(0u, indexSID);

        DataIO::Memory::MemoryDataSource source(file.data(), file.size());
        MXFIO::Reader2 reader(source, VelmoraDictionary::standardDictionary(), 65536);
        expectReadBack(reader, bodySID, indexSID, {pictureBytes(10), soundBytes(11)});
    }
}

// (IndexSID, IndexStartPosition) -> the segment's entry count, of every
// index segment in the file; a segment repeated in a later partition must
// say the same.
using Segments = std::map<std::pair<unsigned int, long long>, unsigned int>;
void segmentsInFile(const Bytes& file, Segments& segments)
{
    DataIO::Memory::MemoryDataSource source(file.data(), file.size());
    KLV::Reader reader(source);
    while (!source.endOfStream()) {
        unsigned long long skipped = 0;
        Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
        if (!KLV::isIndexTableKlvSegment(packet->key())) {
            packet->value().discard();
            continue;
        }
        IndexTables::IndexTableSegment segment(*packet, nullptr);
        ASSERT_NE(nullptr, segment.indexSID());
        const std::pair<unsigned int, long long> at(segment.indexSID()->value(), segment.indexStartPosition().value());
        if (segments.count(at)) {
            EXPECT_EQ(segments[at], segment.indexEntryCount()) << "IndexSID " << at.first << " at " << at.second;
        }
        segments[at] = segment.indexEntryCount();
    }
}

// Two multiplexed containers whose generators both keep segments for after
// the end of essence: the first one's go into an index-only body partition,
// the second one's into the footer. Under every pair of strategies that
// keeps segments for the final partition, each container's segments in the
// file cover all of its edit units, and the Seeker finds every element.
TEST(MuxReadBack, SegmentsKeptForTheEndOfTwoContainersAreAllWritten)
{
    struct Case {
        const char* name;
        MXFIO::IndexTableGeneration body;
        MXFIO::IndexTableGeneration final;
        unsigned int kag;
    } cases[] = {
        {"none in the body, all at the end", MXFIO::INDEX_NONE, MXFIO::INDEX_ALL_SEGMENTS, 1},
        {"none in the body, new at the end", MXFIO::INDEX_NONE, MXFIO::INDEX_NEW_SEGMENTS, 1},
        {"new in the body, all at the end", MXFIO::INDEX_NEW_SEGMENTS, MXFIO::INDEX_ALL_SEGMENTS, 1},
        {"new in the body, new at the end", MXFIO::INDEX_NEW_SEGMENTS, MXFIO::INDEX_NEW_SEGMENTS, 1},
        {"all in the body, all at the end", MXFIO::INDEX_ALL_SEGMENTS, MXFIO::INDEX_ALL_SEGMENTS, 1},
        {"none in the body, all at the end, KAG 512", MXFIO::INDEX_NONE, MXFIO::INDEX_ALL_SEGMENTS, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Utils::Test::DeterministicScope deterministic;
        Templates::SharedPtr<Metadata::PartitionMetadata> metadata = WriterTesting::writerMetadata(0).metadata;
        Container a = mux(metadata, 20, c.kag);
        Container b = mux(metadata, 30, c.kag);
        GCTesting::addMaterialPackage(*metadata, {&a.source->sourcePackage(), &b.source->sourcePackage()},
                                      GCTesting::multipleWrappings());
        MXFIO::PullCreator creator(metadata, 0, 0, 0);
        creator.masterEditUnitsPerPartition(4);
        creator.partitionMultiplexPeriod(Templates::Rational<long long>(4, 25));
        const unsigned int sidA =
            creator.addEssenceContainer(a.source, c.body, c.final, false, MXFIO::INDEX_SEGMENT_VARIABLE);
        const unsigned int sidB =
            creator.addEssenceContainer(b.source, c.body, c.final, false, MXFIO::INDEX_SEGMENT_VARIABLE);
        WriterTesting::RecordingListener listener;
        creator.addListener(&listener);
        const WriterTesting::PullResult pulled = WriterTesting::pullAll(creator);
        ASSERT_EQ(MXFIO::PullCreator::DONE, pulled.states.back());
        // One material package plays both containers (OP1b), which GStreamer
        // 1.22 cannot read.
        const Bytes file = saveAndLoad(pulled.bytes, "mxfdemux crashes on a material package over two essence "
                                                     "containers with index tables");

        VelmoraTest::LayoutOptions options;
        options.reported = &listener.packs;
        const VelmoraTest::Layout layout = VelmoraTest::checkLayout(file, options);
        EXPECT_TRUE(layout.problems.empty()) << VelmoraTest::problemsText(layout);
        // The first container's index-only partition, just before the
        // footer, keeps the grid of its source.
        ASSERT_GE(layout.packs.size(), 3u);
        const VelmoraTest::PackRecord& indexOnly = layout.packs[layout.packs.size() - 2];
        EXPECT_EQ(0u, indexOnly.bodySID);
        EXPECT_NE(0u, indexOnly.indexByteCount);
        EXPECT_EQ(c.kag, indexOnly.kagSize);
        // Edit units covered per IndexSID; the first container has the smaller one.
        std::map<unsigned int, unsigned long long> covered;
        Segments segments;
        segmentsInFile(file, segments);
        for (const auto& segment : segments)
            covered[segment.first.first] += segment.second;
        ASSERT_EQ(2u, covered.size()) << "one container's segments are missing";
        for (const auto& entry : covered)
            EXPECT_EQ(PACKAGES, entry.second) << "IndexSID " << entry.first;

        DataIO::Memory::MemoryDataSource source(file.data(), file.size());
        MXFIO::Reader2 reader(source, VelmoraDictionary::standardDictionary(), 65536);
        const unsigned int indexA = covered.begin()->first;
        const unsigned int indexB = covered.rbegin()->first;
        expectReadBack(reader, sidA, indexA, {pictureBytes(20), soundBytes(21)});
        expectReadBack(reader, sidB, indexB, {pictureBytes(30), soundBytes(31)});
    }
}

} // namespace

namespace {

// KAG 512 after a 100-byte run-in. Each partition's grid starts at the first
// byte of its own pack's key, which is where the creator measures every
// fill of a body partition from; only the header, when asked to align to
// the file, is laid out from the run-in, and then states KAG 1 (no grid of
// its own) in its pack.
TEST(MuxReadBack, KagGridOfEveryPartitionAfterARunIn)
{
    const unsigned long long runIn = 100;
    const unsigned int kag = 512;
    for (bool aligned : {false, true}) {
        SCOPED_TRACE(aligned ? "header aligned to the file" : "header aligned to its pack");
        Utils::Test::DeterministicScope deterministic;
        Templates::SharedPtr<Metadata::PartitionMetadata> metadata = WriterTesting::writerMetadata(0).metadata;
        Container c = mux(metadata, 40, kag);
        GCTesting::addMaterialPackage(*metadata, {&c.source->sourcePackage()}, GCTesting::multipleWrappings());
        MXFIO::PullCreator creator(metadata, 300, 0, runIn);
        creator.runInKagAligned(aligned);
        creator.masterEditUnitsPerPartition(4);
        creator.metadataRepetitionPeriod(2);
        creator.footerKagAlignSize(kag);
        const unsigned int bodySID = creator.addEssenceContainer(
            c.source, MXFIO::INDEX_NEW_SEGMENTS, MXFIO::INDEX_ALL_SEGMENTS, false, MXFIO::INDEX_SEGMENT_CHOOSE);
        WriterTesting::RecordingListener listener;
        creator.addListener(&listener);
        const WriterTesting::PullResult pulled = WriterTesting::pullAll(creator);
        ASSERT_EQ(MXFIO::PullCreator::DONE, pulled.states.back());
        Bytes written(runIn, 0x5a);
        written.insert(written.end(), pulled.bytes.begin(), pulled.bytes.end());
        const Bytes file = saveAndLoad(written);

        VelmoraTest::LayoutOptions options;
        options.runIn = runIn;
        options.reported = &listener.packs;
        const VelmoraTest::Layout layout = VelmoraTest::checkLayout(file, options);
        EXPECT_TRUE(layout.problems.empty()) << VelmoraTest::problemsText(layout);
        ASSERT_EQ(4u, layout.packs.size()); // header, two bodies, footer
        const VelmoraTest::PackRecord& header = layout.packs.front();
        EXPECT_EQ(aligned ? 1u : kag, header.kagSize);
        // Where the header's grid starts: its pack, or the file's first byte.
        const unsigned long long headerGrid = aligned ? runIn : 0;
        EXPECT_EQ(0u, (headerGrid + header.packAndFillBytes) % kag);
        EXPECT_EQ(0u, (headerGrid + header.packAndFillBytes + header.headerByteCount) % kag);
        for (size_t p = 1; p < layout.packs.size(); ++p) {
            const VelmoraTest::PackRecord& pack = layout.packs[p];
            SCOPED_TRACE(pack.offset);
            EXPECT_EQ(kag, pack.kagSize);
            // The header's content keeps the grid it began with, so every
            // later pack lies on it too.
            EXPECT_EQ(0u, (headerGrid + pack.offset) % kag);
            EXPECT_EQ(0u, pack.packAndFillBytes % kag);
            EXPECT_EQ(0u, (pack.packAndFillBytes + pack.headerByteCount) % kag);
        }

        DataIO::Memory::MemoryDataSource source(file.data(), file.size());
        MXFIO::Reader2 reader(source, VelmoraDictionary::standardDictionary(), 65536);
        unsigned int indexSID = 0;
        for (const VelmoraTest::PackRecord& pack : layout.packs)
            if (pack.indexSID != 0)
                indexSID = pack.indexSID;
        expectReadBack(reader, bodySID, indexSID, {pictureBytes(40), soundBytes(41)});
    }
}

} // namespace

namespace {

// Units that ignore the grid (100 bytes each at KAG 512) push the body
// partitions off the header's grid; each still lays its pack's fill out from
// its own first byte, and the layout checker counts it from there too.
TEST(MuxReadBack, BodyPartitionOffTheHeaderGridIsAlignedFromItsOwnPack)
{
    const unsigned long long runIn = 100;
    const unsigned int kag = 512;
    WriterTesting::WriterMetadata m = WriterTesting::writerMetadata(1);
    MXFIO::PullCreator creator(m.metadata, 0, 0, runIn);
    creator.masterEditUnitsPerPartition(2);
    Templates::auto_ptr<GenericContainer::Source> source(
        new VelmoraTest::ScriptedEssenceSource(VelmoraTest::frames(5), m.packages[0], kag));
    creator.addEssenceContainer(source, MXFIO::INDEX_NONE, MXFIO::INDEX_NONE, false, MXFIO::INDEX_SEGMENT_VARIABLE);
    Bytes file(runIn, 0x5a);
    const WriterTesting::PullResult pulled = WriterTesting::pullAll(creator);
    file.insert(file.end(), pulled.bytes.begin(), pulled.bytes.end());

    VelmoraTest::LayoutOptions options;
    options.runIn = runIn;
    const VelmoraTest::Layout layout = VelmoraTest::checkLayout(file, options);
    EXPECT_TRUE(layout.problems.empty()) << VelmoraTest::problemsText(layout);
    unsigned offGrid = 0;
    for (const VelmoraTest::PackRecord& pack : layout.packs) {
        if (pack.kind != 3)
            continue;
        SCOPED_TRACE(pack.offset);
        offGrid += pack.offset % kag != 0;
        EXPECT_EQ(kag, pack.kagSize);
        EXPECT_EQ(0u, pack.packAndFillBytes % kag);
    }
    EXPECT_EQ(2u, offGrid);
}

} // namespace
