// What the creator stands on: the chain sink adapter, the stream
// identifier generator, header byte counts and the partition writers, each
// checked on the bytes they append.
#include "WriterTesting.h"

#include "TestSupport.h"

#include "DataIO/ChainDataSinkAdapter.h"
#include "DataIO/Memory/MemoryBlockFactory.h"
#include "MXFIO/AbstractSIDGenerator.h"
#include "MXFIO/BasePartitionWriter.h"
#include "MXFIO/GenericStreamPartitionWriter.h"
#include "MXFIO/PartitionWriter.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/EssenceContainerData.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/TrackableMetadataSet.h"
#include "Types/Integers.h"

#include <memory>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace WriterTesting;
using Packs::PartitionPack;
using VelmoraTest::ScriptedUnit;

namespace {

Bytes run(unsigned n, unsigned char value)
{
    return Bytes(n, value);
}

// The writes of a case get rising byte values, so lost, swapped or overwritten chunks show in the
// comparison, while the slice count shows how the bytes were divided into blocks.
TEST(ChainDataSinkAdapter, PacksSmallWritesIntoBlocksAndKeepsTheBytes)
{
    // The slices column follows the bytes written: 4 + 4 + 8 fill one block of 16, 10 + 10 need a
    // second, and 5 + 40 + 1 make 46 bytes in three slices. Without bytes there is no slice, even
    // after a write of length 0.
    struct Case {
        const char* name;
        std::vector<unsigned> writes;
        unsigned long long blockSize;
        unsigned long long slices;
    } cases[] = {
        {"nothing", {}, 16, 0},
        {"empty write", {0}, 16, 0},
        {"one block", {4, 4, 8}, 16, 1},
        {"second block", {10, 10}, 16, 2},
        {"write larger than a block", {5, 40, 1}, 16, 3},
        {"exact fit then one byte", {16, 1}, 16, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataIO::Chain chain;
        Bytes expected;
        {
            DataIO::ChainDataSinkAdapter sink(DataIO::Memory::MemoryBlockFactory::instance(), chain, 1000,
                                              c.blockSize);
            unsigned char value = 1;
            for (unsigned n : c.writes) {
                const Bytes chunk = run(n, value++);
                sink.write(chunk.data(), chunk.size());
                expected.insert(expected.end(), chunk.begin(), chunk.end());
            }
            // The offset starts at the 1000 passed in and moves by the bytes written, not by the
            // blocks taken: 5 + 40 + 1 gives 1046.
            EXPECT_EQ(1000 + expected.size(), sink.absoluteOffset());
        }
        EXPECT_EQ(expected, chainBytes(chain));
        EXPECT_EQ(c.slices, chain.slice_count());
    }
}

// The first write uses 3 of the 64 bytes of its block. The chain then gets a slice from outside
// the sink, so the next write must follow that slice and not lengthen the first one, although its
// block still has room.
TEST(ChainDataSinkAdapter, SliceAppendedBetweenWritesStaysInPlace)
{
    DataIO::Chain chain;
    DataIO::ChainDataSinkAdapter sink(DataIO::Memory::MemoryBlockFactory::instance(), chain, 0, 64);
    const Bytes a = run(3, 1), c = run(2, 3);
    sink.write(a.data(), a.size());
    DataIO::BlockHolder other = DataIO::Memory::MemoryBlockFactory::instance().create(1);
    other.block()->data()[0] = 2;
    chain.push_back(Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(other.block(), 0, 1)));
    sink.write(c.data(), c.size());
    EXPECT_EQ(Bytes({1, 1, 1, 2, 3, 3}), chainBytes(chain));
}

// Source number n gets BodySID 2n - 1 and IndexSID 2n, so 100 gives 199 and 200. Numbers start at
// 1, which keeps both identifiers above 0, and a body identifier cannot equal an index identifier.
TEST(DefaultSIDGenerator, OddBodyAndEvenIndexIdentifiers)
{
    MXFIO::DefaultSIDGenerator generator;
    const unsigned expected[][3] = {{1, 1, 2}, {2, 3, 4}, {3, 5, 6}, {100, 199, 200}};
    for (const auto& e : expected) {
        EXPECT_EQ(e[1], generator.bodySID(e[0]));
        EXPECT_EQ(e[2], generator.indexSID(e[0]));
    }
}

// The space after the metadata is a fill item, which takes at least 20 bytes for its 16-byte key
// and 4-byte length. A smaller gap or spare is therefore enlarged, and the end still has to lie on
// the KAG grid.
TEST(HeaderByteCount, SpareAndMaximumSpaceOnTheKAGGrid)
{
    // On KAG 512, 1000 bytes leave a gap of 24 and end at 1024, while 1010 leave 14 and go on to
    // 1536. A spare of 5000 under a maximum of 4000 is cut to 3000, and 4000 rounds up to 4096. A
    // maximum of 1006 leaves 6 bytes, which are raised to 20, so the result of 1020 can pass the
    // maximum.
    struct Case {
        const char* name;
        unsigned long long serialized;
        unsigned kag;
        unsigned long long spare;
        unsigned long long maximum;
        unsigned long long expected;
    } cases[] = {
        {"on the grid", 1000, 512, 0, 0, 1024},
        {"gap under 20 takes another KAG", 1010, 512, 0, 0, 1536},
        {"spare capped by the maximum", 1000, 512, 5000, 4000, 4096},
        {"maximum below the metadata ignores the spare", 1000, 512, 5000, 800, 1024},
        {"KAG 1, no spare", 1000, 1, 0, 0, 1000},
        {"spare of 5 grows to a fill item", 1000, 1, 5, 0, 1020},
        {"spare of 19 grows to a fill item", 1000, 1, 19, 0, 1020},
        {"spare of 20", 1000, 1, 20, 0, 1020},
        {"spare of 21", 1000, 1, 21, 0, 1021},
        {"spare of 5 on KAG 512", 1000, 512, 5, 0, 1536},
        {"maximum leaves room for 6", 1000, 1, 100, 1006, 1020},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriterMetadata m = metadataOfSize(c.serialized);
        MXFIO::BasePartitionWriter writer;
        writer.kagSize(c.kag);
        writer.metadataSpareSpace(c.spare);
        // A maximum of 0 means no limit: the row with a spare of 21 and a maximum of 0 still grows
        // to 1021.
        writer.metadataMaximumSpace(c.maximum);
        EXPECT_EQ(c.expected, writer.headerByteCount(*m.metadata));

        // The count written is the count the bytes take.
        DataIO::Chain chain;
        MXFIO::AbstractPartitionWriter::PartitionResult header =
            writer.writeHeader(*m.metadata, PartitionPack::CLOSED_COMPLETE, 0, true, true, false, 0, chain);
        EXPECT_EQ(c.expected, header.first->headerByteCount());
        Bytes bytes = chainBytes(chain);
        DataIO::Chain footerChain;
        // The footer chain is appended directly behind the header, so bytes.size() is the position
        // at which its pack will lie in the file.
        writer.writeFooter(*m.metadata, PartitionPack::CLOSED_COMPLETE, bytes.size(), 0, true, true, footerChain);
        appendChain(footerChain, bytes);
        VelmoraTest::LayoutOptions options;
        // The writer is called directly and no random index pack is added, so the checker must not
        // ask for one.
        options.expectRIP = false;
        const VelmoraTest::Layout layout = VelmoraTest::checkLayout(bytes, options);
        EXPECT_TRUE(layout.problems.empty()) << VelmoraTest::problemsText(layout);
    }
}


// The fields depend on the call as well as on the settings: a request for OPEN_INCOMPLETE gives
// status 1 with metadata but 4 without, and a run-in changes the stored KAG to 1 while the fills
// keep to the writer's 512.
TEST(BasePartitionWriter, PackFieldsFollowWhatIsWritten)
{
    WriterMetadata m = writerMetadata(0);
    struct Case {
        const char* name;
        bool writeMetadata;
        unsigned long long runIn;
        unsigned kag;
        unsigned expectedStatus;
        unsigned expectedKAG;
        bool hasHeaderBytes;
    } cases[] = {
        {"metadata", true, 0, 512, 1, 512, true},
        {"no metadata makes the pack closed complete", false, 0, 512, 4, 512, false},
        {"a run-in stores KAG 1", true, 100, 512, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MXFIO::BasePartitionWriter writer;
        writer.kagSize(c.kag);
        DataIO::Chain chain;
        // Both flags after writeMetadata are true, so the zeros checked below come from the writer
        // and not from the request.
        MXFIO::AbstractPartitionWriter::PartitionResult r = writer.writeHeader(
            *m.metadata, PartitionPack::OPEN_INCOMPLETE, 0, c.writeMetadata, true, true, c.runIn, chain);
        const PartitionPack& pack = *r.first;
        // Byte 14 of the pack key, counted from 0, holds the partition status: 1 is open
        // incomplete and 4 closed complete.
        EXPECT_EQ(c.expectedStatus, pack.key()[14]);
        EXPECT_EQ(c.expectedKAG, pack.kagSize());
        EXPECT_EQ(c.hasHeaderBytes, pack.headerByteCount() != 0);
        // The base writer has no stream and no index.
        EXPECT_EQ(0u, pack.bodySID());
        EXPECT_EQ(0u, pack.indexSID());
        EXPECT_EQ(0u, pack.indexByteCount());
        EXPECT_EQ(1, pack.majorVersion());
        EXPECT_EQ(2, pack.minorVersion());
        // Pack and fill end on the grid as if the partition began at the run-in.
        EXPECT_EQ(0u, (c.runIn + r.second) % c.kag);
        // The second value returned is the length of the pack plus its fill. With a run-in of 100
        // it can be 412, since 100 + 412 = 512. The header bytes follow at once, and nothing comes
        // after them.
        EXPECT_EQ(r.second + pack.headerByteCount(), chain.data_size());
        EXPECT_EQ(0u, (c.runIn + chain.data_size()) % c.kag);
    }
}

// Both partitions start at 0 and have no metadata or index, so the second value is the pack with
// its fill: 512 for the body, and 4096 for the footer, where the larger grid replaces kagSize.
TEST(BasePartitionWriter, EndOfFooterKAGAlignsOnlyTheFooterPack)
{
    WriterMetadata m = writerMetadata(0);
    MXFIO::BasePartitionWriter writer;
    writer.kagSize(512);
    writer.endOfFooterKAGSize(4096);
    DataIO::Chain body, footer;
    const MXFIO::AbstractPartitionWriter::PartitionResult b =
        writer.writeBody(*m.metadata, PartitionPack::CLOSED_COMPLETE, 0, 0, 0, false, false, false, false, body);
    const MXFIO::AbstractPartitionWriter::PartitionResult f =
        writer.writeFooter(*m.metadata, PartitionPack::CLOSED_COMPLETE, 0, 0, false, false, footer);
    EXPECT_EQ(512u, b.second);
    EXPECT_EQ(4096u, f.second);
    EXPECT_EQ(f.first->thisPartition(), f.first->footerPartition());
}

// A source with a generator serving 100 index bytes in every body partition
// and 60 in the final one.
struct WriterWithSource {
    WriterMetadata m = writerMetadata(1);
    // The source receives the address of this log, so the log is declared before the writer and
    // destroyed after it.
    VelmoraTest::SourceLog log;
    // Handed to the source in the constructor; the raw pointer stays here so that a test can read
    // the calls and updates the generator has recorded.
    VelmoraTest::ScriptedIndexGenerator* generator = new VelmoraTest::ScriptedIndexGenerator(100, 60);
    std::unique_ptr<MXFIO::PartitionWriter> writer;

    explicit WriterWithSource(std::vector<ScriptedUnit> units, unsigned kag = 256)
    {
        Templates::auto_ptr<GenericContainer::Source> source(
            new VelmoraTest::ScriptedEssenceSource(units, m.packages[0], kag, &log, generator));
        writer.reset(new MXFIO::PartitionWriter(source, 5, 6, MXFIO::INDEX_NEW_SEGMENTS, MXFIO::INDEX_ALL_SEGMENTS,
                                                false, MXFIO::INDEX_SEGMENT_CHOOSE));
        // The writer's own grid of 16 differs from the source's default of 256, so a test can see
        // which of the two was applied.
        writer->kagSize(16);
    }
};

TEST(PartitionWriter, HandsIdentifiersAndStrategiesToTheGeneratorFirst)
{
    WriterWithSource w(VelmoraTest::frames(1));
    // The log shows the order during construction: index identifier, body identifier, then the
    // three strategies.
    EXPECT_EQ("indexSID 6;bodySID 5;strategies 1 2 5;", w.generator->calls);
    EXPECT_EQ(5u, w.writer->bodySID());
    EXPECT_EQ(6u, w.writer->indexSID());
    EXPECT_EQ(MXFIO::AbstractPartitionWriter::NOTHING_WRITTEN, w.writer->status());
}

// Follows one writer from the size queries through header and units to the footer. The source's
// grid of 256 holds while units remain and the writer's 16 applies to the footer, so the order of
// calls decides the expected numbers.
TEST(PartitionWriter, IndexOnTheSourceGridUntilTheLastPartition)
{
    WriterWithSource w(VelmoraTest::frames(2));
    // 100 bytes on a 256 grid; 60 on the writer's own grid of 16 (gap 4
    // grows by 32).
    EXPECT_EQ(256u, w.writer->indexByteCount(false));
    EXPECT_EQ(96u, w.writer->indexByteCount(true));
    // The fixture set 16, but the getter reports the source's 256 while data is still to come.
    EXPECT_EQ(256u, w.writer->kagSize());

    DataIO::Chain header;
    const MXFIO::AbstractPartitionWriter::PartitionResult h =
        w.writer->writeHeader(*w.m.metadata, PartitionPack::CLOSED_COMPLETE, 0, true, true, true, 0, header);
    EXPECT_EQ(5u, h.first->bodySID());
    EXPECT_EQ(6u, h.first->indexSID());
    EXPECT_EQ(256u, h.first->indexByteCount());
    EXPECT_EQ(256u, h.first->kagSize());
    // The two size queries above and the header count one update between them.
    EXPECT_EQ(1, w.generator->updates);
    EXPECT_EQ(MXFIO::AbstractPartitionWriter::IN_PROGRESS, w.writer->status());

    Bytes file = chainBytes(header);
    DataIO::Chain units;
    bool split = false;
    Templates::SharedPtr<MXFIO::FutureUpdater> updater;
    Templates::Rational<long long> duration;
    EXPECT_EQ(MXFIO::AbstractPartitionWriter::IN_PROGRESS, w.writer->writeData(units, split, updater, duration));
    // The second of two units already returns FINISHED; no further call is needed to learn that
    // the source is at its end.
    EXPECT_EQ(MXFIO::AbstractPartitionWriter::FINISHED, w.writer->writeData(units, split, updater, duration));
    // writeData adds to the caller's duration and does not reset it: 1/25 from each of two calls
    // gives 2/25.
    EXPECT_EQ(Templates::Rational<long long>(2, 25), duration);
    // Two units make 240 bytes, less than one step of the 256 grid, so no padding to that grid is
    // counted between them.
    EXPECT_EQ(240u, w.writer->bodyOffset());
    appendChain(units, file);

    DataIO::Chain footer;
    // By now file holds the header and both units, so its size is the position of the footer pack.
    // The units have to be finished first, as the grid and index count below are those of the last
    // partition.
    const MXFIO::AbstractPartitionWriter::PartitionResult f =
        w.writer->writeFooter(*w.m.metadata, PartitionPack::CLOSED_COMPLETE, file.size(), 0, true, true, footer);
    EXPECT_EQ(16u, f.first->kagSize());
    EXPECT_EQ(96u, f.first->indexByteCount());
    // A footer holds no essence, so its BodySID is 0 even though it carries index bytes.
    EXPECT_EQ(0u, f.first->bodySID());
    appendChain(footer, file);
    VelmoraTest::LayoutOptions options;
    options.expectRIP = false;
    const VelmoraTest::Layout layout = VelmoraTest::checkLayout(file, options);
    EXPECT_TRUE(layout.problems.empty()) << VelmoraTest::problemsText(layout);
}

TEST(PartitionWriter, WriteDataSkipsEmptyUnitsAndSumsTheirDurations)
{
    std::vector<ScriptedUnit> units(3);
    units[0].valueSize = -1;
    units[1].valueSize = -1;
    units[2].valueSize = 10;
    WriterWithSource w(units);
    DataIO::Chain chain;
    bool split = false;
    Templates::SharedPtr<MXFIO::FutureUpdater> updater;
    Templates::Rational<long long> duration;
    // A value size of -1 scripts a unit without bytes. One call goes on past two of them to the
    // unit with data, so the source is asked three times, and the skipped units still count in the
    // duration: 3 x 1/25.
    w.writer->writeData(chain, split, updater, duration);
    EXPECT_EQ(3, w.log.nextCalls);
    EXPECT_EQ(Templates::Rational<long long>(3, 25), duration);
    // A value of 10 bytes plus 20 for its key and length; the empty units leave nothing in the
    // chain.
    EXPECT_EQ(30u, chain.data_size());

    // Exhausted: FINISHED and nothing appended.
    EXPECT_EQ(MXFIO::AbstractPartitionWriter::FINISHED, w.writer->writeData(chain, split, updater, duration));
    EXPECT_EQ(30u, chain.data_size());
}

TEST(PartitionWriter, ZeroIndexBytesLeaveIndexSIDZero)
{
    WriterMetadata m = writerMetadata(1);
    Templates::auto_ptr<GenericContainer::Source> source(
        new VelmoraTest::ScriptedEssenceSource(VelmoraTest::frames(1), m.packages[0], 1));
    MXFIO::PartitionWriter writer(source, 1, 2, MXFIO::INDEX_NONE, MXFIO::INDEX_NONE, false,
                                  MXFIO::INDEX_SEGMENT_VARIABLE);
    DataIO::Chain chain;
    const MXFIO::AbstractPartitionWriter::PartitionResult r =
        writer.writeHeader(*m.metadata, PartitionPack::CLOSED_COMPLETE, 0, false, true, true, 0, chain);
    // IndexSID 2 was given to the writer, but without index bytes the pack must not name an index
    // stream.
    EXPECT_EQ(0u, r.first->indexSID());
    EXPECT_EQ(0u, r.first->indexByteCount());
    // With neither metadata nor index, pack and fill are the whole partition.
    EXPECT_EQ(r.second, chain.data_size());
}

TEST(PartitionWriter, RefusesASourceWithoutGenerator)
{
    WriterMetadata m = writerMetadata(1);
    VelmoraTest::SourceLog log;
    // An explicit nullptr leaves the source without a generator. Leaving the argument out, as the
    // test before does, gives a source the writer accepts.
    Templates::auto_ptr<GenericContainer::Source> source(
        new VelmoraTest::ScriptedEssenceSource(VelmoraTest::frames(1), m.packages[0], 1, &log, nullptr));
    EXPECT_THROW_MESSAGE(MXFIO::PartitionWriter(source, 1, 2, MXFIO::INDEX_NONE, MXFIO::INDEX_NONE, false,
                                                MXFIO::INDEX_SEGMENT_VARIABLE),
                         Exceptions::InvalidState,
                         "indexGenerator_ != 0: GenericContainer::Source does not contain a valid "
                         "IndexTableGenerator.");
}

TEST(PartitionWriter, MakesItsEssenceContainerDataOnce)
{
    WriterWithSource w(VelmoraTest::frames(1));
    Metadata::Structural::ContentStorage* storage =
        Metadata::Structural::findPreface(*w.m.metadata)->contentStorage();
    // The first call passes no storage and the second the preface's own; after both there must
    // still be a single set.
    w.writer->updateEssenceContainerData(*w.m.metadata, nullptr);
    w.writer->updateEssenceContainerData(*w.m.metadata, storage);
    ASSERT_EQ(1u, storage->essenceContainerDataCount());
    Metadata::Structural::EssenceContainerData* data = storage->essenceContainerData(0u);
    EXPECT_EQ(5u, data->bodySID()->value());
    EXPECT_EQ(6u, data->indexSID()->value());
    EXPECT_EQ(w.m.packages[0], data->linkedPackage());
}

TEST(GenericStreamPartitionWriter, RefusesEveryOtherPartitionBeforeWritingAnything)
{
    WriterMetadata m = writerMetadata(0);
    const Types::UniversalLabel& op = Metadata::Structural::operationalPattern(*m.metadata);
    // Each row breaks one of the four conditions and keeps the other three, so the message shows
    // which check stopped the call.
    struct Case {
        const char* name;
        bool writeMetadata;
        bool writeEssence;
        unsigned long long runIn;
        PartitionPack::PartitionKind kind;
        const char* message;
    } cases[] = {
        {"metadata", true, true, 0, PartitionPack::BODY_PARTITION,
         "(writeMetadata == false): GenericStreamPartition does not contain metadata."},
        {"no essence", false, false, 0, PartitionPack::BODY_PARTITION,
         "(writeEssence == true): GenericStreamPartition must contain essence."},
        {"run-in", false, true, 8, PartitionPack::BODY_PARTITION,
         "(runInSize == 0): GenericStreamPartition is a body partition and does not support runIn."},
        {"footer", false, true, 0, PartitionPack::FOOTER_PARTITION,
         "(partitionKind == PartitionPack::BODY_PARTITION): GenericStreamPartition must be a body partition."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Templates::auto_ptr<GenericStream::Source> source(
            new VelmoraTest::ScriptedStreamSource(VelmoraTest::frames(1), 1));
        MXFIO::GenericStreamPartitionWriter writer(source, 3);
        DataIO::Chain chain;
        EXPECT_THROW_MESSAGE(writer.writePartition(m.metadata.get(), c.kind, PartitionPack::CLOSED_COMPLETE, 0, 0, 0,
                                                   op, Metadata::Structural::essenceContainers(*m.metadata),
                                                   c.writeMetadata, false, c.writeEssence, false, c.runIn, chain),
                             Exceptions::InvalidValue, c.message);
        // The conditions are tested before the first byte is appended and before the status
        // changes, so a refused call leaves chain and status as they were.
        EXPECT_TRUE(chain.empty());
        EXPECT_EQ(MXFIO::AbstractPartitionWriter::NOTHING_WRITTEN, writer.status());
    }
}

TEST(GenericStreamPartitionWriter, StreamPartitionAndKAGAlignedUnits)
{
    WriterMetadata m = writerMetadata(0);
    Templates::auto_ptr<GenericStream::Source> source(
        new VelmoraTest::ScriptedStreamSource(VelmoraTest::frames(2, 30), 64));
    MXFIO::GenericStreamPartitionWriter writer(source, 3);
    writer.kagSize(64);
    DataIO::Chain chain;
    const MXFIO::AbstractPartitionWriter::PartitionResult r = writer.writeGenericStreamPartition(
        0, 0, 0, Metadata::Structural::operationalPattern(*m.metadata),
        Metadata::Structural::essenceContainers(*m.metadata), false, chain);
    // A generic stream partition has 0x11 in the byte where other packs keep a status of 1 to 4.
    EXPECT_EQ(0x11, r.first->key()[14]);
    EXPECT_EQ(3u, r.first->bodySID());
    EXPECT_EQ(0u, r.first->headerByteCount());
    EXPECT_EQ(0u, r.first->bodyOffset());
    bool split = false;
    Templates::SharedPtr<MXFIO::FutureUpdater> updater;
    Templates::Rational<long long> duration;
    EXPECT_EQ(MXFIO::AbstractPartitionWriter::IN_PROGRESS, writer.writeData(chain, split, updater, duration));
    // The chain begins with the partition pack, so its size is the offset within the partition,
    // and a remainder of 0 puts the end of the unit on the grid of 64.
    EXPECT_EQ(0u, chain.data_size() % 64);
    // The last unit: the source is done.
    EXPECT_EQ(MXFIO::AbstractPartitionWriter::FINISHED, writer.writeData(chain, split, updater, duration));
    EXPECT_EQ(0u, chain.data_size() % 64);
    EXPECT_EQ(MXFIO::AbstractPartitionWriter::FINISHED, writer.status());
}

} // namespace
