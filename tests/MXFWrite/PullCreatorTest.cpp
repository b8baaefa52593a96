// The pull creator on scripted sources: every configuration is pulled to
// the end and its file re-read by the layout checker, and every source's
// bytes must land in partitions of its own BodySID.
#include "WriterTesting.h"

#include "TestSupport.h"

#include "MXFIO/AbstractSIDGenerator.h"
#include "Metadata/PartitionMetadataUtilities.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/EssenceContainerData.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/TrackableMetadataSet.h"
#include "Types/Integers.h"

#include <gtest/gtest.h>

#include <map>

using namespace Velmora;
using namespace WriterTesting;
using MXFIO::PullCreator;
using VelmoraTest::ScriptedUnit;

namespace {

// One source to build. The kind picks how CreatorRun adds it: a stream through addGenericStream,
// the other two through addEssenceContainer. DRAINED differs from ESSENCE by one flag and yields
// BodySID 0. The index sizes go to the generator of these two and are ignored for a stream.
struct SourcePlan {
    enum Kind { ESSENCE, STREAM, DRAINED } kind;
    std::vector<ScriptedUnit> units;
    unsigned kag = 1;
    unsigned indexBody = 0;
    unsigned indexFooter = 0;
};

SourcePlan essence(std::vector<ScriptedUnit> units, unsigned kag = 1, unsigned indexBody = 0, unsigned indexFooter = 0)
{
    return SourcePlan{SourcePlan::ESSENCE, units, kag, indexBody, indexFooter};
}
SourcePlan stream(std::vector<ScriptedUnit> units, unsigned kag = 1)
{
    return SourcePlan{SourcePlan::STREAM, units, kag, 0, 0};
}
SourcePlan drained(std::vector<ScriptedUnit> units)
{
    return SourcePlan{SourcePlan::DRAINED, units, 1, 0, 0};
}

// The defaults are applied like explicit values, apart from the two KAG sizes, where 0 keeps what
// the creator starts with.
struct Settings {
    unsigned editUnitsPerPartition = 0;
    // With 0 here and 0 units per partition a source runs to its end before the next one starts,
    // so two sources and a header without essence give two body partitions.
    Templates::Rational<long long> period = 0;
    bool headerEssence = true;
    unsigned repetition = 0;
    bool rip = true;
    unsigned long long spare = 0;
    unsigned nonEssenceKAG = 0; // 0: left alone
    unsigned footerKAG = 0;
    bool firstContainerIndexesHeader = false;
};

// A creator with its sources added; the logs outlive the sources.
struct CreatorRun {
    // Has one package per source, at the source's index; the package of a stream stays unused.
    WriterMetadata m;
    // Sized once in the initializer list. The sources get the addresses of the elements, so
    // growing this vector later would leave them dangling.
    std::vector<VelmoraTest::SourceLog> logs;
    // In the order of the sources; a drained source has 0 here, since no partition is its own.
    std::vector<unsigned> bodySIDs;
    // Registered by address, so it is declared before the creator and destroyed after it.
    RecordingListener listener;
    std::unique_ptr<PullCreator> creator;

    // The settings are applied first, then the sources are added in plan order. That order fixes
    // their identifiers: source i counts as number i + 1.
    CreatorRun(const std::vector<SourcePlan>& sources, const Settings& s)
        : m(writerMetadata(static_cast<unsigned>(sources.size()))), logs(sources.size())
    {
        creator.reset(new PullCreator(m.metadata, s.spare, 0, 0));
        creator->addListener(&listener);
        creator->masterEditUnitsPerPartition(s.editUnitsPerPartition);
        creator->partitionMultiplexPeriod(s.period);
        creator->headerPartitionHasEssence(s.headerEssence);
        creator->metadataRepetitionPeriod(s.repetition);
        creator->writeRIP(s.rip);
        if (s.nonEssenceKAG != 0)
            creator->nonEssenceKAGSize(s.nonEssenceKAG);
        if (s.footerKAG != 0)
            creator->footerKagAlignSize(s.footerKAG);
        creator->useFirstContainerForIndexTableGenerationOnHeader(s.firstContainerIndexesHeader);
        for (size_t i = 0; i < sources.size(); ++i) {
            const SourcePlan& plan = sources[i];
            if (plan.kind == SourcePlan::STREAM) {
                Templates::auto_ptr<GenericStream::Source> source(
                    new VelmoraTest::ScriptedStreamSource(plan.units, plan.kag, &logs[i]));
                bodySIDs.push_back(creator->addGenericStream(source, plan.kag));
            } else {
                Templates::auto_ptr<GenericContainer::Source> source(new VelmoraTest::ScriptedEssenceSource(
                    plan.units, m.packages[i], plan.kag, &logs[i],
                    new VelmoraTest::ScriptedIndexGenerator(plan.indexBody, plan.indexFooter)));
                bodySIDs.push_back(creator->addEssenceContainer(source, MXFIO::INDEX_NEW_SEGMENTS,
                                                                MXFIO::INDEX_ALL_SEGMENTS,
                                                                plan.kind == SourcePlan::DRAINED,
                                                                MXFIO::INDEX_SEGMENT_VARIABLE));
            }
        }
    }
};

// What is pulled and what the file should look like. The expected counts cover body partitions,
// not header and footer.
struct CreatorCase {
    const char* name;
    std::vector<SourcePlan> sources;
    Settings settings;
    int bodyPartitions;   // -1: not checked
    int repeatedMetadata; // body partitions with header metadata; -1: not checked
    unsigned headerBodySID;
    // Tells which source follows the header. With a generic stream first, the container (3) takes
    // the header partition and the stream (1) the first body partition.
    unsigned firstBodyBodySID = 0; // of the first body partition; 0: not checked
};

Settings with(std::function<void(Settings&)> f)
{
    Settings s;
    f(s);
    return s;
}

std::vector<ScriptedUnit> timed(unsigned n, long long num, long long den)
{
    std::vector<ScriptedUnit> units = VelmoraTest::frames(n);
    for (ScriptedUnit& u : units) {
        u.durationNum = num;
        u.durationDen = den;
    }
    return units;
}

// Clips of five units; a split is allowed only after each clip's last unit.
std::vector<ScriptedUnit> clips(unsigned n)
{
    std::vector<ScriptedUnit> units = VelmoraTest::frames(n);
    // Units 4, 9, 14 and so on end a clip. If n is not a multiple of 5, the last clip is left
    // without an allowed split.
    for (unsigned i = 0; i < n; ++i)
        units[i].splitAllowed = i % 5 == 4;
    return units;
}

std::vector<ScriptedUnit> emptyUnitsThenData()
{
    // Data sits in units 2 and 5, so empty units come both at the start and between data, and the
    // last unit has bytes.
    std::vector<ScriptedUnit> units(6);
    for (unsigned i : {0u, 1u, 3u, 4u})
        units[i].valueSize = -1;
    return units;
}

std::vector<CreatorCase> creatorCases()
{
    // 250 units by 100 give 100 in the header partition, then 100 and 50 in two body partitions.
    // For a period of one second and units of 0.3 s, a source writes 4 units (1.2 s), carries 0.2
    // s over, then writes 3 and finally 1. Two sources make six partitions, five of them body
    // partitions. Without the carry it would be 4 and 4 units a source, and three body partitions.
    return {
        {"defaults", {essence(VelmoraTest::frames(10), 1, 0, 40)}, Settings(), 0, 0, 1},
        {"a hundred units per partition", {essence(VelmoraTest::frames(250), 1, 60, 40)},
         with([](Settings& s) { s.editUnitsPerPartition = 100; }), 2, 0, 1},
        {"one second multiplex period carries the excess",
         {essence(timed(8, 3, 10)), essence(timed(8, 3, 10))},
         with([](Settings& s) { s.period = 1; }), 5, 0, 1},
        {"header without essence", {essence(VelmoraTest::frames(5)), essence(VelmoraTest::frames(5))},
         with([](Settings& s) { s.headerEssence = false; }), 2, 0, 0, 3},
        {"metadata repeated every second body partition", {essence(VelmoraTest::frames(50))},
         with([](Settings& s) {
             // 50 units by 10 fill the header partition and four body partitions; with a
             // repetition of 2, two of the four carry metadata.
             s.editUnitsPerPartition = 10;
             s.repetition = 2;
         }),
         4, 2, 1},
        {"no random index pack", {essence(VelmoraTest::frames(3))}, with([](Settings& s) { s.rip = false; }), 0, 0,
         1},
        {"drained source with empty units", {drained(emptyUnitsThenData()), essence(VelmoraTest::frames(3))},
         Settings(), 0, 0, 1},
        {"generic stream first", {stream(VelmoraTest::frames(4)), essence(VelmoraTest::frames(6))}, Settings(), 1, 0,
         3, 1},
        {"generic stream last", {essence(VelmoraTest::frames(6)), stream(VelmoraTest::frames(4))}, Settings(), 1, 0,
         1},
        {"only a generic stream", {stream(VelmoraTest::frames(4), 64)}, Settings(), 1, 0, 0},
        {"clip-style sources alternate only between clips", {essence(clips(20)), essence(clips(20))},
         with([](Settings& s) {
             // At 1/25 s a unit, 2/25 s is two units. That limit and the one of 3 units both fall
             // inside a clip of five, where no split is allowed.
             s.period = Templates::Rational<long long>(2, 25);
             s.editUnitsPerPartition = 3;
         }),
         -1, -1, 1},
        {"spare of 5 with KAG 1", {essence(VelmoraTest::frames(3))}, with([](Settings& s) { s.spare = 5; }), 0, 0, 1},
        {"KAG 512 with index in every partition", {essence(VelmoraTest::frames(30), 512, 100, 60)},
         with([](Settings& s) {
             // 30 units by 10 give the header partition and two body partitions, with spare space,
             // index and essence on the same grid of 512.
             s.editUnitsPerPartition = 10;
             s.spare = 1000;
             s.nonEssenceKAG = 512;
             s.footerKAG = 512;
         }),
         2, 0, 1},
        {"first container indexes a header without essence", {essence(VelmoraTest::frames(4), 1, 40, 40)},
         with([](Settings& s) {
             // Without essence the header has BodySID 0, and the four units share one body
             // partition under BodySID 1.
             s.headerEssence = false;
             s.firstContainerIndexesHeader = true;
         }),
         1, 0, 0, 1},
        {"two sources with index after the end", {essence(VelmoraTest::frames(4), 1, 0, 40),
                                                   essence(VelmoraTest::frames(4), 1, 0, 40)},
         with([](Settings& s) { s.period = Templates::Rational<long long>(2, 25); }), -1, 0, 1},
    };
}

// Three views of one run are brought together: the layout read back from the bytes, the packs the
// listener was told of, and the logs of what the sources handed out.
TEST(PullCreator, EveryConfigurationPassesTheLayoutChecker)
{
    for (const CreatorCase& c : creatorCases()) {
        SCOPED_TRACE(c.name);
        CreatorRun run(c.sources, c.settings);
        const PullResult result = pullAll(*run.creator, false, true, 100000);
        ASSERT_EQ(PullCreator::DONE, result.states.back());

        VelmoraTest::LayoutOptions options;
        options.expectRIP = c.settings.rip;
        options.reported = &run.listener.packs;
        const VelmoraTest::Layout layout = VelmoraTest::checkLayout(result.bytes, options);
        EXPECT_TRUE(layout.problems.empty()) << VelmoraTest::problemsText(layout);
        ASSERT_FALSE(layout.packs.empty());
        EXPECT_EQ(c.headerBodySID, layout.packs.front().bodySID);
        if (c.firstBodyBodySID != 0) {
            ASSERT_LT(1u, layout.packs.size());
            EXPECT_EQ(c.firstBodyBodySID, layout.packs[1].bodySID);
        }

        // Each source's bytes in partitions of its BodySID, none elsewhere.
        std::map<unsigned, unsigned long long> bytesBySID;
        int bodies = 0, repeated = 0;
        for (const VelmoraTest::PackRecord& pack : layout.packs) {
            bytesBySID[pack.bodySID] += pack.essenceBytes;
            // 3 is the kind of a body partition; header and footer packs have other values and are
            // not counted.
            if (pack.kind == 3) {
                ++bodies;
                repeated += pack.headerByteCount != 0;
            }
        }
        for (size_t i = 0; i < c.sources.size(); ++i) {
            if (c.sources[i].kind == SourcePlan::DRAINED) {
                // Nothing is erased for BodySID 0, so drained bytes that reached a partition
                // without a stream would be found by the loop over the rest.
                EXPECT_EQ(0u, run.bodySIDs[i]);
                continue;
            }
            EXPECT_EQ(run.logs[i].bytes, bytesBySID[run.bodySIDs[i]]) << "source " << i;
            // Removing the entry leaves in the map just what no source accounts for.
            bytesBySID.erase(run.bodySIDs[i]);
        }
        for (const auto& rest : bytesBySID)
            EXPECT_EQ(0u, rest.second) << "bytes under BodySID " << rest.first;
        if (c.bodyPartitions >= 0) {
            EXPECT_EQ(c.bodyPartitions, bodies);
        }
        if (c.repeatedMetadata >= 0) {
            EXPECT_EQ(c.repeatedMetadata, repeated);
        }
        // Every source pulled to its end and finalized once; streams have no finalize.
        for (size_t i = 0; i < c.sources.size(); ++i) {
            EXPECT_EQ(c.sources[i].kind == SourcePlan::STREAM ? 0 : 1, run.logs[i].finalizeCalls) << "source " << i;
            // A lower bound, since a source may be asked again after its last unit.
            EXPECT_GE(run.logs[i].nextCalls, static_cast<int>(c.sources[i].units.size())) << "source " << i;
        }
    }
}

TEST(PullCreator, NoSourceWritesHeaderThenFooterThenNothing)
{
    CreatorRun run({}, Settings());
    const PullResult result = pullAll(*run.creator);
    // The status returned names the work that comes next: 3 after the header, as the footer
    // follows at once, and 4 (DONE) after the footer.
    EXPECT_EQ(std::vector<int>({3, 4}), result.states);
    DataIO::Chain chain;
    // A finished creator may be called again; it repeats DONE and appends nothing.
    EXPECT_EQ(PullCreator::DONE, run.creator->nextUnit(true, chain));
    EXPECT_TRUE(chain.empty());

    const VelmoraTest::Layout layout = VelmoraTest::checkLayout(result.bytes);
    EXPECT_TRUE(layout.problems.empty()) << VelmoraTest::problemsText(layout);
    ASSERT_EQ(2u, layout.packs.size());
    EXPECT_EQ(0u, layout.packs[0].bodySID);
}

TEST(PullCreator, OneSourceWithDefaults)
{
    CreatorRun run({essence(VelmoraTest::frames(10), 1, 0, 40)}, Settings());
    const PullResult result = pullAll(*run.creator);
    // Header, ten units, footer.
    EXPECT_EQ(12u, result.states.size());
    const VelmoraTest::Layout layout = VelmoraTest::checkLayout(result.bytes);
    ASSERT_EQ(2u, layout.packs.size());
    const unsigned long long footer = layout.packs[1].offset;
    // One entry per partition, as offset and BodySID: the header partition holds stream 1, the
    // footer none.
    EXPECT_EQ((std::vector<std::pair<unsigned long long, unsigned>>{{0, 1}, {footer, 0}}), layout.rip);
    // The source's writer writes the footer with its segments for after the end.
    EXPECT_EQ(2u, layout.packs[1].indexSID);
    EXPECT_EQ(40u, layout.packs[1].indexByteCount);
    // One essence container data set, made at the header.
    Metadata::Structural::ContentStorage* storage =
        Metadata::Structural::findPreface(*run.m.metadata)->contentStorage();
    ASSERT_EQ(1u, storage->essenceContainerDataCount());
    EXPECT_EQ(1u, storage->essenceContainerData(0u)->bodySID()->value());
    ASSERT_EQ(1u, run.creator->creatorSources().size());
}

TEST(PullCreator, StreamIdentifiersCountEverySourceInOrder)
{
    CreatorRun run({essence(VelmoraTest::frames(1)), stream(VelmoraTest::frames(1)), essence(VelmoraTest::frames(1)),
             drained(VelmoraTest::frames(1))},
            Settings());
    // Numbers follow the position among the added sources, streams included: the stream in second
    // place uses up 3 and 4, so the third source gets 5 and 6. The drained source has no stream in
    // the file and gets 0.
    EXPECT_EQ(std::vector<unsigned>({1, 3, 5, 0}), run.bodySIDs);
    pullAll(*run.creator);
    Metadata::Structural::ContentStorage* storage =
        Metadata::Structural::findPreface(*run.m.metadata)->contentStorage();
    // Two sets for four sources, as the stream and the drained source get none. Index 1 is
    // therefore the third source, with IndexSID 2 x 3 = 6.
    ASSERT_EQ(2u, storage->essenceContainerDataCount());
    EXPECT_EQ(6u, storage->essenceContainerData(1u)->indexSID()->value());
}

TEST(PullCreator, PositionsCountFromTheHeaderWhenTheHostKeepsOneChain)
{
    CreatorRun run({essence(VelmoraTest::frames(20), 256, 100, 40)}, with([](Settings& s) { s.editUnitsPerPartition = 7; }));
    std::vector<ScriptedUnit> units = VelmoraTest::frames(3);
    DataIO::Chain chain;
    unsigned calls = 0;
    // The chain is not emptied between calls, so the creator has to count just what it added;
    // taking the chain's whole size at every call would make the positions grow too fast. The
    // limit of 1000 calls ends the loop if DONE does not come.
    while (run.creator->nextUnit(Packs::PartitionPack::CLOSED_COMPLETE, chain) != PullCreator::DONE)
        ASSERT_LT(++calls, 1000u);
    VelmoraTest::LayoutOptions options;
    options.reported = &run.listener.packs;
    const VelmoraTest::Layout layout = VelmoraTest::checkLayout(chainBytes(chain), options);
    EXPECT_TRUE(layout.problems.empty()) << VelmoraTest::problemsText(layout);
}

TEST(PullCreator, RunInShiftsTheHeaderGridButNoPosition)
{
    const unsigned long long runIn = 100;
    WriterMetadata m = writerMetadata(1);
    PullCreator creator(m.metadata, 0, 0, runIn);
    creator.runInKagAligned(true);
    RecordingListener listener;
    creator.addListener(&listener);
    Templates::auto_ptr<GenericContainer::Source> source(
        new VelmoraTest::ScriptedEssenceSource(VelmoraTest::frames(3), m.packages[0], 256));
    creator.addEssenceContainer(source, MXFIO::INDEX_NONE, MXFIO::INDEX_NONE, false, MXFIO::INDEX_SEGMENT_VARIABLE);
    // The creator is told the length of the run-in but does not write it; the caller puts these
    // 100 bytes in front.
    Bytes file(runIn, 0xab);
    const PullResult result = pullAll(creator);
    file.insert(file.end(), result.bytes.begin(), result.bytes.end());

    VelmoraTest::LayoutOptions options;
    options.runIn = runIn;
    options.reported = &listener.packs;
    const VelmoraTest::Layout layout = VelmoraTest::checkLayout(file, options);
    EXPECT_TRUE(layout.problems.empty()) << VelmoraTest::problemsText(layout);
    ASSERT_EQ(2u, layout.packs.size());
    // With a run-in the pack stores KAG 1, although the fills still follow the source's 256.
    EXPECT_EQ(1u, layout.packs[0].kagSize);
    // The header's fills end on the grid of the file, run-in included.
    EXPECT_EQ(0u, (runIn + layout.packs[0].packAndFillBytes) % 256);
    EXPECT_EQ(0u, (runIn + layout.packs[0].packAndFillBytes + layout.packs[0].headerByteCount) % 256);
}

TEST(PullCreator, UpdatersAreReportedWhereTheirUnitBegins)
{
    std::vector<ScriptedUnit> units = VelmoraTest::frames(3);
    units[1].updater = true;
    CreatorRun run({essence(units)}, Settings());
    Bytes bytes;
    unsigned long long unitStart = 0;
    // Call 0 is the header, call 1 unit 0 and call 2 unit 1, the one with the updater. Ten calls
    // are more than enough for the header, three units and the footer.
    for (int call = 0; call < 10; ++call) {
        // The chain is new for this call, so a position measured inside it would be 0; the one
        // reported has to come from the creator's own count.
        DataIO::Chain chain;
        const PullCreator::Status state = run.creator->nextUnit(Packs::PartitionPack::CLOSED_COMPLETE, chain);
        // Taken before the unit is appended, so it is the file position of the unit's first byte.
        if (call == 2)
            unitStart = bytes.size();
        appendChain(chain, bytes);
        if (state == PullCreator::DONE)
            break;
    }
    EXPECT_EQ(std::vector<unsigned long long>({unitStart}), run.listener.updaterPositions);
}

TEST(PullCreator, DrainedSourceEndsOnlyWhenItHasNothingMore)
{
    CreatorRun run({drained(emptyUnitsThenData()), essence(VelmoraTest::frames(2))}, Settings());
    // The states are again the phase of the next call: 1 after the header and after the six
    // drained units, 2 after leaving the drain and after the first unit, 3 after the last unit, 4
    // after the footer.
    const PullResult result = pullAll(*run.creator);
    // Header, one call per drained unit, the call that leaves the drain,
    // two units, footer.
    EXPECT_EQ(std::vector<int>({1, 1, 1, 1, 1, 1, 1, 2, 2, 3, 4}), result.states);
    // Six units, six calls: the empty units did not end the drain early, and the source is not
    // asked again after its last one.
    EXPECT_EQ(6, run.logs[0].nextCalls);
    EXPECT_EQ(1, run.logs[0].finalizeCalls);
}

TEST(PullCreator, ClosingFormStatuses)
{
    struct Case {
        bool closing;
        // Expected status of the body pack: 1 is open incomplete, 2 closed incomplete.
        unsigned body;
    } cases[] = {{false, 1}, {true, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.closing);
        CreatorRun run({essence(VelmoraTest::frames(4))}, with([](Settings& s) {
                    s.editUnitsPerPartition = 2;
                    // The body partition has to carry metadata here, because a pack without
                    // metadata is stored as closed complete, 4, and would hide the status under
                    // test.
                    s.repetition = 1;
                }));
        // Header and footer get the status that the metadata itself earns, asked for before the
        // first pull; the body pack is checked against the table.
        const unsigned header = Metadata::verifyPartitionMetadataStatus(*run.m.metadata, c.closing);
        const PullResult result = pullAll(*run.creator, true, c.closing);
        const VelmoraTest::Layout layout = VelmoraTest::checkLayout(result.bytes);
        EXPECT_TRUE(layout.problems.empty()) << VelmoraTest::problemsText(layout);
        ASSERT_EQ(3u, layout.packs.size());
        EXPECT_EQ(header, layout.packs[0].status);
        EXPECT_EQ(c.body, layout.packs[1].status);
        EXPECT_EQ(header, layout.packs[2].status);
    }
}

// Hands out fixed identifiers.
class FixedSIDs : public MXFIO::AbstractSIDGenerator {
public:
    FixedSIDs(unsigned body, unsigned index) : body_(body), index_(index) {}
    // The source number is ignored, so a second source is given the identifiers of the first. The
    // rows with an identifier in use depend on this.
    unsigned int bodySID(unsigned int) override { return body_; }
    unsigned int indexSID(unsigned int) override { return index_; }

private:
    unsigned body_, index_;
};

TEST(PullCreator, RefusedSources)
{
    WriterMetadata m = writerMetadata(2);
    struct Case {
        const char* name;
        unsigned body, index;
        bool stream;
        const char* message;
    } cases[] = {
        {"BodySID 0", 0, 2, false, "currentBodySID > 0: BodySID value must be greater than 0!"},
        {"IndexSID 0", 1, 0, false, "currentIndexSID > 0: IndexSID value must be greater than 0!"},
        {"stream BodySID 0", 0, 2, true, "currentBodySID > 0: BodySID value must be greater than 0!"},
        {"BodySID in use", 1, 2, false,
         "handlers.find(currentBodySID) == handlers.end(): BodySID value is already in use!"},
        {"stream BodySID in use", 1, 2, true,
         "handlers.find(currentBodySID) == handlers.end(): BodySID value is already in use!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PullCreator creator(m.metadata, 0, 0, 0);
        // Must be in place before a source is added, since the add call is what draws the
        // identifiers.
        creator.sidGenerator(Templates::auto_ptr<MXFIO::AbstractSIDGenerator>(new FixedSIDs(c.body, c.index)));
        // Read from the row's name: a renamed row would lose its first source, and its identifier
        // would no longer be in use.
        const bool inUse = std::string(c.name).find("in use") != std::string::npos;
        if (inUse) {
            Templates::auto_ptr<GenericContainer::Source> first(
                new VelmoraTest::ScriptedEssenceSource(VelmoraTest::frames(1), m.packages[0], 1));
            EXPECT_EQ(1u, creator.addEssenceContainer(first, MXFIO::INDEX_NONE, MXFIO::INDEX_NONE, false,
                                                      MXFIO::INDEX_SEGMENT_VARIABLE));
        }
        VelmoraTest::SourceLog log;
        if (c.stream) {
            Templates::auto_ptr<GenericStream::Source> source(
                new VelmoraTest::ScriptedStreamSource(VelmoraTest::frames(1), 1, &log));
            EXPECT_THROW_MESSAGE(creator.addGenericStream(source, 1), Exceptions::InvalidValue, c.message);
        } else {
            Templates::auto_ptr<GenericContainer::Source> source(
                new VelmoraTest::ScriptedEssenceSource(VelmoraTest::frames(1), m.packages[1], 1, &log));
            EXPECT_THROW_MESSAGE(creator.addEssenceContainer(source, MXFIO::INDEX_NONE, MXFIO::INDEX_NONE, false,
                                                             MXFIO::INDEX_SEGMENT_VARIABLE),
                                 Exceptions::InvalidValue, c.message);
        }
        // The refused source is not written.
        EXPECT_EQ(inUse ? 1u : 0u, creator.creatorSources().size());
        // The creator stays usable after the refusal and writes a complete file from what it
        // already had, with or without a first source.
        const PullResult result = pullAll(creator);
        EXPECT_TRUE(VelmoraTest::checkLayout(result.bytes).problems.empty());
        EXPECT_EQ(0, log.nextCalls);
    }
}

TEST(PullCreator, RefusedSettingsAndLateSources)
{
    WriterMetadata m = writerMetadata(2);
    PullCreator creator(m.metadata, 0, 0, 0);
    // Kept to show that the refused call leaves the earlier generator in place.
    MXFIO::AbstractSIDGenerator* before = creator.sidGenerator();
    EXPECT_THROW_MESSAGE(creator.sidGenerator(Templates::auto_ptr<MXFIO::AbstractSIDGenerator>()),
                         Exceptions::InvalidType, "sidGenerator.get () != 0: SID Generator must be valid object!");
    EXPECT_EQ(before, creator.sidGenerator());

    // A source without an index table generator.
    Templates::auto_ptr<GenericContainer::Source> bare(new VelmoraTest::ScriptedEssenceSource(
        VelmoraTest::frames(1), m.packages[0], 1, nullptr, nullptr));
    EXPECT_THROW(creator.addEssenceContainer(bare, MXFIO::INDEX_NONE, MXFIO::INDEX_NONE, false,
                                             MXFIO::INDEX_SEGMENT_VARIABLE),
                 Exceptions::InvalidState);

    DataIO::Chain chain;
    // The first call writes the header, after which the set of sources is fixed and both add
    // functions refuse.
    creator.nextUnit(true, chain);
    Templates::auto_ptr<GenericContainer::Source> late(
        new VelmoraTest::ScriptedEssenceSource(VelmoraTest::frames(1), m.packages[1], 1));
    EXPECT_THROW(creator.addEssenceContainer(late, MXFIO::INDEX_NONE, MXFIO::INDEX_NONE, false,
                                             MXFIO::INDEX_SEGMENT_VARIABLE),
                 Exceptions::OperationNotAllowed);
    Templates::auto_ptr<GenericStream::Source> lateStream(
        new VelmoraTest::ScriptedStreamSource(VelmoraTest::frames(1), 1));
    EXPECT_THROW(creator.addGenericStream(lateStream, 1), Exceptions::OperationNotAllowed);
}

TEST(PullCreator, AfterAFailingSourceEveryCallThrowsInvalidState)
{
    for (bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "generic stream" : "essence container");
        std::vector<ScriptedUnit> units = VelmoraTest::frames(3);
        // The first unit still goes through, so the failure comes after essence has been written.
        units[1].throws = true;
        CreatorRun run({stream ? SourcePlan{SourcePlan::STREAM, units} : essence(units)}, Settings());
        DataIO::Chain chain;
        bool threw = false;
        for (int call = 0; call < 10 && !threw; ++call) {
            try {
                run.creator->nextUnit(true, chain);
            } catch (const Exceptions::InvalidValue& e) {
                // The source's own exception reaches the caller with its type and message.
                EXPECT_EQ("scripted failure", VelmoraTest::N(e.message()));
                threw = true;
            }
        }
        ASSERT_TRUE(threw);
        // Read after the failure, so it includes whatever the failing call had already appended;
        // the later calls must not add to it.
        const unsigned long long size = chain.data_size();
        EXPECT_THROW(run.creator->nextUnit(true, chain), Exceptions::InvalidState);
        // A second try shows that the refusal lasts and is not used up by the first one.
        EXPECT_THROW(run.creator->nextUnit(true, chain), Exceptions::InvalidState);
        EXPECT_EQ(size, chain.data_size());
    }
}

} // namespace
