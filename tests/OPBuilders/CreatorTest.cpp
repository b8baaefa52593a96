// The push creator on a sink: the bytes it writes, the deferred patches of
// finishWork, and the in-place rewrites of updatePartition compared on byte
// ranges of the file.
#include "MXFLayoutChecker.h"
#include "ScriptedSources.h"
#include "StandardDictionary.h"
#include "TestSupport.h"

#include "DataIO/ChainSinkDataAdapter.h"
#include "DataIO/File/FileDataSink.h"
#include "DataIO/RandomAccessDataSink.h"
#include "MXFIO/Creator.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Types/UTF16String.h"
#include "Utils/Test/DeterministicScope.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Velmora;
using Packs::PartitionPack;
using VelmoraTest::ScriptedUnit;

namespace {

typedef std::vector<unsigned char> Bytes;

// A random-access sink in memory; when failAt is reached, that write
// throws once.
class VectorSink : public DataIO::RandomAccessDataSink {
public:
    // Writes overwrite at position and then advance it, as in a file. The counter rises for a
    // failing attempt too, before any byte is stored, so failAt is the zero-based index of an
    // attempt: 3 lets three writes through, throws on the fourth, and the fifth succeeds again.
    // The default of -1 matches no count.
    void write(const unsigned char* buffer, unsigned long long howMuch) override
    {
        if (writes++ == failAt)
            VELMORA_THROW(IOError, "disk full");
        if (position + howMuch > bytes.size())
            bytes.resize(position + howMuch);
        std::copy(buffer, buffer + howMuch, bytes.begin() + static_cast<long>(position));
        position += howMuch;
    }
    unsigned long long absoluteOffset() const override { return position; }
    // A target past the end is clamped and the reached position returned, so a caller has to
    // compare the result with what it asked for. In a sink of 100 bytes, seek(500) returns 100.
    unsigned long long seek(unsigned long long to) override
    {
        position = std::min<unsigned long long>(to, bytes.size());
        return position;
    }

    Bytes bytes;
    // Counted from the first byte of the sink, run-in included, unlike the partition offsets,
    // which start after the run-in.
    unsigned long long position = 0;
    int writes = 0;
    int failAt = -1;
};

// Patches four bytes into the value of the unit it came with: position + 20
// (past key and 4-byte length). Hands them out once.
class PatchingUpdater : public MXFIO::FutureUpdater {
public:
    explicit PatchingUpdater(bool ready) : ready_(ready) {}
    void update(unsigned long long position, unsigned long long& patchPosition, DataIO::Chain& output) override
    {
        patchPosition = position + 20;
        DataIO::BlockHolder block = DataIO::Memory::MemoryBlockFactory::instance().create(4);
        std::memcpy(block.block()->data(), "PTCH", 4);
        output.push_back(Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(block.block(), 0, 4)));
        // From here on ready() is false, which is what lets a second finishWork pass without a
        // write.
        ready_ = false;
    }
    bool ready() const override { return ready_; }

private:
    bool ready_;
};

// Units whose script asks for an updater get a patching one; the last such
// unit's updater never becomes ready (its clip is not closed).
class PatchingSource : public VelmoraTest::ScriptedEssenceSource {
public:
    PatchingSource(std::vector<ScriptedUnit> units, Metadata::Structural::SourcePackage* package, unsigned kag)
        : ScriptedEssenceSource(units, package, kag), left_(0)
    {
        for (const ScriptedUnit& u : units)
            left_ += u.updater ? 1 : 0;
    }
    bool next(DataIO::Chain& output, bool& splitAllowed, Templates::SharedPtr<MXFIO::FutureUpdater>& updater,
              Templates::Rational<long long>& duration) override
    {
        const bool more = ScriptedEssenceSource::next(output, splitAllowed, updater, duration);
        // The counter drops before the comparison, so an updater is ready while others follow it.
        // With units 1 and 3 of four marked, left_ starts at 2: unit 1 leaves 1 and gets a ready
        // updater, unit 3 leaves 0 and gets one that stays unready. A single marked unit would
        // therefore never be patched.
        if (updater.get() != nullptr)
            updater = Templates::SharedPtr<MXFIO::FutureUpdater>(new PatchingUpdater(--left_ != 0), true);
        return more;
    }

private:
    int left_;
};

struct Options {
    unsigned long long runIn = 0;
    unsigned essenceKAG = 1;
    unsigned footerKAG = 1;
    unsigned long long spare = 0;
    unsigned partitionUnits = 0; // units per body partition (0: none)
    bool repeatMetadata = false;
    std::vector<ScriptedUnit> units = VelmoraTest::frames(5);
};

// A file written by the push creator with header metadata of one source
// package whose name can be changed later to grow or shrink the metadata.
struct Written {
    Templates::SharedPtr<Metadata::PartitionMetadata> metadata;
    Metadata::Structural::SourcePackage* package = nullptr;
    // The creator writes into this sink by reference, so the sink is declared first and outlives
    // it, as members are destroyed in reverse order. The struct sits on the heap for the same
    // reason: the sink's address must not change when write() returns.
    VectorSink sink;
    std::unique_ptr<MXFIO::Creator> creator;
    std::vector<MXFIO::PullCreator::Status> states;
};

// A character is one 16-bit unit, so one character more or less changes the metadata by two bytes.
// UpdatePartitionThatDoesNotFit counts on this.
void name(Metadata::Structural::SourcePackage& package, unsigned characters)
{
    const Templates::wstring text(characters, static_cast<unsigned short>('n'));
    const Types::UTF16String value(text.c_str());
    package.packageName(&value);
}

// Runs the creator until DONE but calls neither finishWork nor updatePartition: the tests take
// this state as the "before" of their comparisons. The partitions are written open and incomplete,
// so a later rewrite to closed and complete has a status byte to change.
std::unique_ptr<Written> write(const Options& o)
{
    std::unique_ptr<Written> w(new Written);
    // Holds generated values such as dates fixed until the function returns, so that another
    // creator given the same input can be compared byte for byte.
    Utils::Test::DeterministicScope deterministic;
    std::vector<Metadata::Structural::SourcePackage*> packages;
    w->metadata = VelmoraTest::writerMetadata(VelmoraDictionary::standardDictionary(), 1, packages);
    w->package = packages[0];
    name(*w->package, 20);
    // The run-in is in place before the creator gets the sink, and the position stands behind it,
    // so the first partition starts at runIn.
    w->sink.bytes.assign(o.runIn, 0x5a);
    w->sink.position = o.runIn;
    w->creator.reset(new MXFIO::Creator(w->metadata, w->sink, o.spare, 0));
    w->creator->footerKagAlignSize(o.footerKAG);
    w->creator->masterEditUnitsPerPartition(o.partitionUnits);
    if (o.repeatMetadata)
        w->creator->metadataRepetitionPeriod(1);
    w->creator->addEssenceContainer(
        Templates::auto_ptr<GenericContainer::Source>(new PatchingSource(o.units, w->package, o.essenceKAG)),
        MXFIO::INDEX_NONE, MXFIO::INDEX_NONE, false, MXFIO::INDEX_SEGMENT_VARIABLE);
    // The bound ends the loop if DONE never comes; the last recorded state then shows it.
    for (int call = 0; call < 1000; ++call) {
        w->states.push_back(w->creator->writeUnit(PartitionPack::OPEN_INCOMPLETE));
        if (w->states.back() == MXFIO::PullCreator::DONE)
            break;
    }
    return w;
}

VelmoraTest::Layout layoutOf(const Written& w, unsigned long long runIn)
{
    // The layout's offsets leave the run-in out, which is why the tests add runIn to a pack's
    // offset before they index the sink.
    VelmoraTest::LayoutOptions options;
    options.runIn = runIn;
    return VelmoraTest::checkLayout(w.sink.bytes, options);
}

// Offsets (in the sink) where two byte strings of one length differ.
std::vector<unsigned long long> differences(const Bytes& a, const Bytes& b)
{
    std::vector<unsigned long long> out;
    // Stops at the end of the shorter string, so bytes added at the end go unnoticed; the callers
    // compare the sizes as well.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            out.push_back(i);
    return out;
}

TEST(Creator, WritesThePulledUnitsToTheSink)
{
    std::unique_ptr<Written> w = write(Options());
    ASSERT_EQ(MXFIO::PullCreator::DONE, w->states.back());
    const VelmoraTest::Layout layout = layoutOf(*w, 0);
    ASSERT_TRUE(layout.problems.empty()) << VelmoraTest::problemsText(layout);
    // Every pack is recorded under its offset, with its pack and fill bytes.
    ASSERT_EQ(layout.packs.size(), w->creator->partitionPacks().size());
    size_t p = 0;
    for (const auto& entry : w->creator->partitionPacks()) {
        EXPECT_EQ(layout.packs[p].offset, entry.first);
        EXPECT_EQ(layout.packs[p].packAndFillBytes, entry.second.packByteCount);
        ++p;
    }
    // The same sources pulled give the same bytes.
    Utils::Test::DeterministicScope deterministic;
    std::vector<Metadata::Structural::SourcePackage*> packages;
    Templates::SharedPtr<Metadata::PartitionMetadata> metadata =
        VelmoraTest::writerMetadata(VelmoraDictionary::standardDictionary(), 1, packages);
    name(*packages[0], 20);
    // The pull side repeats by hand what write() does for default Options: a name of 20
    // characters, five frames, KAG 1, no spare space. A default changed there has to be changed
    // here too, or the bytes differ.
    MXFIO::PullCreator pull(metadata, 0, 0, 0);
    pull.addEssenceContainer(Templates::auto_ptr<GenericContainer::Source>(
                                 new PatchingSource(VelmoraTest::frames(5), packages[0], 1)),
                             MXFIO::INDEX_NONE, MXFIO::INDEX_NONE, false, MXFIO::INDEX_SEGMENT_VARIABLE);
    Bytes pulled;
    for (int call = 0; call < 1000; ++call) {
        DataIO::Chain chain;
        const MXFIO::PullCreator::Status state = pull.nextUnit(PartitionPack::OPEN_INCOMPLETE, chain);
        for (DataIO::Chain::const_iterator it = chain.begin(); it != chain.end(); ++it)
            pulled.insert(pulled.end(), (*it)->begin(), (*it)->end());
        if (state == MXFIO::PullCreator::DONE)
            break;
    }
    EXPECT_EQ(pulled, w->sink.bytes);
}

TEST(Creator, FinishWorkPatchesAfterTheRunIn)
{
    for (unsigned long long runIn : {0ull, 100ull}) {
        SCOPED_TRACE(runIn);
        Options o;
        o.runIn = runIn;
        o.units = VelmoraTest::frames(4);
        o.units[1].updater = true;
        o.units[3].updater = true; // never ready
        std::unique_ptr<Written> w = write(o);
        const Bytes before = w->sink.bytes;
        w->creator->finishWork(w->sink);
        const std::vector<unsigned long long> changed = differences(before, w->sink.bytes);
        ASSERT_EQ(before.size(), w->sink.bytes.size());
        // Two of the four units carry an updater but just four bytes change, so the unready
        // updater of unit 3 was passed over. The count also needs each byte of PTCH to differ from
        // the essence byte it replaces.
        ASSERT_EQ(4u, changed.size());
        const unsigned long long at = changed.front();
        EXPECT_EQ(0, std::memcmp(&w->sink.bytes[at], "PTCH", 4));
        // Unit 1 begins 120 bytes after unit 0 (20 + 100 each).
        const VelmoraTest::Layout layout = layoutOf(*w, runIn);
        ASSERT_TRUE(layout.problems.empty()) << VelmoraTest::problemsText(layout);
        // HeaderByteCount counts from the end of the pack and its fill, so the sum is the first
        // byte of unit 0 in the sink. The patch is then expected 140 bytes on: 120 for unit 0 and
        // 20 for the key and length of unit 1.
        const unsigned long long firstUnit = runIn + layout.packs[0].packAndFillBytes +
                                             layout.packs[0].headerByteCount;
        EXPECT_EQ(firstUnit + 120 + 20, at);
        // An updater that has handed out its bytes is not asked again.
        const Bytes patched = w->sink.bytes;
        // writes is the index of the next attempt, so this arms the sink for the very next write.
        w->sink.failAt = w->sink.writes; // any write would now throw
        EXPECT_NO_THROW(w->creator->finishWork(w->sink));
    }
}

// The header rewritten after the footer: the pack's status and
// FooterPartition and the metadata change, nothing after HeaderByteCount
// does; the body partition that repeats the metadata and the footer the same,
// with a run-in and KAG 512.
// A seek that the sink clamps would put the patch at its end instead.
TEST(Creator, FinishWorkRefusesAPatchBeyondTheSink)
{
    Options o;
    o.units = VelmoraTest::frames(3);
    o.units[0].updater = true;
    o.units[1].updater = true;
    std::unique_ptr<Written> w = write(o);
    // A partition pack alone is longer than 100 bytes, so the value of unit 0, the one unit with a
    // ready updater, lies past the cut. The clamping seek would answer 100 and a write there would
    // append four bytes; the unchanged size shows that none were.
    w->sink.bytes.resize(100);
    EXPECT_THROW(w->creator->finishWork(w->sink), Exceptions::InvalidValue);
    EXPECT_EQ(100u, w->sink.bytes.size());
}

TEST(Creator, UpdatePartitionRewritesOnlyItsOwnBytes)
{
    struct Case {
        const char* name;
        Options options;
    } cases[3];
    cases[0].name = "no run-in, KAG 1";
    cases[1].name = "run-in 100, KAG 512, repeated metadata";
    cases[1].options.runIn = 100;
    cases[1].options.essenceKAG = 512;
    cases[1].options.footerKAG = 512;
    cases[1].options.spare = 300;
    // Five units in groups of two need three partitions: the header partition takes the first
    // group and two body partitions the rest. With the footer, four partitions then carry
    // metadata, the number expected of rewritten below.
    cases[1].options.partitionUnits = 2;
    cases[1].options.repeatMetadata = true;
    cases[2].name = "run-in 7, spare space";
    cases[2].options.runIn = 7;
    cases[2].options.spare = 64;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Written> w = write(c.options);
        const unsigned long long runIn = c.options.runIn;
        // Off the grid, the body partitions' fill ends where the writer
        // measured it; the rewrite must not add problems of its own.
        const VelmoraTest::Layout first = layoutOf(*w, runIn);
        ASSERT_FALSE(first.packs.empty());
        const unsigned long long footer = first.packs.back().offset;
        unsigned rewritten = 0;
        for (const VelmoraTest::PackRecord& pack : first.packs) {
            if (pack.headerByteCount == 0)
                continue;
            ++rewritten;
            SCOPED_TRACE(pack.offset);
            const Bytes before = w->sink.bytes;
            // updatePartition is told the offset without the run-in, but the caller has to place
            // the sink, run-in included. For a pack at 512 behind a run-in of 100 the sink goes to
            // 612.
            w->sink.seek(runIn + pack.offset);
            ASSERT_TRUE(w->creator->updatePartition(pack.offset, PartitionPack::CLOSED_COMPLETE));
            ASSERT_EQ(before.size(), w->sink.bytes.size());
            const unsigned long long end = runIn + pack.offset + pack.packAndFillBytes + pack.headerByteCount;
            // The rewrite has to cover the old pack, metadata and fill to the last byte, or stale
            // metadata would remain in front of what follows.
            EXPECT_EQ(end, w->sink.position);
            // Byte 16, right after the key, starts the BER length. Below 0x80 it is the length
            // itself and the value starts at 17; with 0x83 three more bytes follow, and the value
            // starts at 16 + 1 + 3 = 20.
            const unsigned char ber = before[runIn + pack.offset + 16];
            const unsigned long long valueStart = runIn + pack.offset + 16 + (ber < 0x80 ? 1 : 1 + (ber & 0x7f));
            for (unsigned long long at : differences(before, w->sink.bytes)) {
                // Byte 14 of the pack's key holds the status. In the value, FooterPartition
                // follows two 2-byte versions, the 4-byte KAG and two 8-byte offsets, hence bytes
                // 24 to 31.
                const bool status = at == runIn + pack.offset + 14;
                const bool footerField = at >= valueStart + 24 && at < valueStart + 32;
                const bool metadata = at >= runIn + pack.offset + pack.packAndFillBytes && at < end;
                EXPECT_TRUE(status || footerField || metadata) << "byte " << at << " changed";
            }
            // Twice gives the same bytes.
            const Bytes once = w->sink.bytes;
            w->sink.seek(runIn + pack.offset);
            ASSERT_TRUE(w->creator->updatePartition(pack.offset, PartitionPack::CLOSED_COMPLETE));
            EXPECT_EQ(once, w->sink.bytes);
        }
        // Header and footer, and the body partitions that repeat the metadata.
        EXPECT_EQ(c.options.repeatMetadata ? 4u : 2u, rewritten);
        const VelmoraTest::Layout after = layoutOf(*w, runIn);
        EXPECT_EQ(first.problems, after.problems);
        for (const VelmoraTest::PackRecord& pack : after.packs) {
            if (pack.headerByteCount == 0)
                continue;
            EXPECT_EQ(footer, pack.footerPartition);
            EXPECT_EQ(PartitionPack::CLOSED_COMPLETE, pack.status);
        }
    }
}

// With no spare space and KAG 1 the new metadata must fill the old space exactly or leave room for
// a fill item, whose key and length take 20 bytes. Going from 20 characters to 11 saves 9 * 2 = 18
// bytes, too few; going to 10 saves 20, enough for a fill item with an empty value.
TEST(Creator, UpdatePartitionThatDoesNotFit)
{
    struct Case {
        const char* name;
        unsigned nameLength; // the package name before the rewrite (20 when written)
        bool fits;
    } cases[] = {
        {"grown", 40, false},
        {"gap of 2 bytes at KAG 1", 19, false},
        {"gap of 18 bytes", 11, false},
        {"gap of 20 bytes", 10, true},
        {"the same size", 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Written> w = write(Options());
        name(*w->package, c.nameLength);
        const Bytes before = w->sink.bytes;
        w->sink.seek(0);
        EXPECT_EQ(c.fits, w->creator->updatePartition(0, PartitionPack::CLOSED_COMPLETE));
        if (!c.fits) {
            // A refusal comes before the first write and leaves the sink where it stood.
            EXPECT_EQ(before, w->sink.bytes);
            EXPECT_EQ(0u, w->sink.position);
        } else {
            const VelmoraTest::Layout after = layoutOf(*w, 0);
            EXPECT_TRUE(after.problems.empty()) << VelmoraTest::problemsText(after);
        }
    }
}

TEST(Creator, UpdatePartitionRefusals)
{
    Options o;
    o.partitionUnits = 2;
    std::unique_ptr<Written> w = write(o);
    // An offset at which no partition starts throws, while metadata that does not fit is answered
    // with false. The expected text holds the failed condition itself, so renaming that member in
    // the creator breaks this test.
    EXPECT_THROW_MESSAGE(w->creator->updatePartition(1, PartitionPack::CLOSED_COMPLETE), Exceptions::InvalidValue,
                         "it != impl_ -> offsetPartitionPacksMap_.end (): Invalid partition offset");
    // A body partition without header metadata never fits.
    const VelmoraTest::Layout layout = layoutOf(*w, 0);
    unsigned bodies = 0;
    for (const VelmoraTest::PackRecord& pack : layout.packs) {
        if (pack.headerByteCount != 0)
            continue;
        ++bodies;
        const Bytes before = w->sink.bytes;
        w->sink.seek(pack.offset);
        EXPECT_FALSE(w->creator->updatePartition(pack.offset, true));
        EXPECT_EQ(before, w->sink.bytes);
    }
    EXPECT_EQ(2u, bodies);
}

TEST(Creator, SinkFailureStopsTheCreator)
{
    std::vector<Metadata::Structural::SourcePackage*> packages;
    Templates::SharedPtr<Metadata::PartitionMetadata> metadata =
        VelmoraTest::writerMetadata(VelmoraDictionary::standardDictionary(), 1, packages);
    VectorSink sink;
    sink.failAt = 3;
    MXFIO::Creator creator(metadata, sink, 0, 0);
    creator.addEssenceContainer(Templates::auto_ptr<GenericContainer::Source>(
                                    new PatchingSource(VelmoraTest::frames(5), packages[0], 1)),
                                MXFIO::INDEX_NONE, MXFIO::INDEX_NONE, false, MXFIO::INDEX_SEGMENT_VARIABLE);
    bool failed = false;
    for (int call = 0; call < 20 && !failed; ++call) {
        try {
            creator.writeUnit(true);
        } catch (const Exceptions::IOError&) {
            failed = true;
        }
    }
    ASSERT_TRUE(failed);
    // The sink throws once and would take this write, so InvalidState has to come from the
    // creator, which remembers the failure. Both overloads of writeUnit are tried.
    EXPECT_THROW(creator.writeUnit(true), Exceptions::InvalidState);
    EXPECT_THROW(creator.writeUnit(PartitionPack::CLOSED_COMPLETE), Exceptions::InvalidState);
}

TEST(ChainSinkDataAdapter, WritesEverySliceInOrder)
{
    DataIO::Chain chain;
    VelmoraTest::ElementMaker maker;
    maker.append(chain, 5);
    maker.append(chain, 0);
    VectorSink sink;
    DataIO::ChainSinkDataAdapter(sink).write(chain);
    // An element is a 16-byte key, a 4-byte length and its value: 25 bytes for the first, 20 for
    // the empty second. Byte 16 is the length's 0x83 and byte 19 its lowest byte, 5; the second
    // key starts at 25, and its lowest length byte, 0, is byte 44, the last.
    ASSERT_EQ(45u, sink.bytes.size());
    EXPECT_EQ(0x06, sink.bytes[0]);
    EXPECT_EQ(0x83, sink.bytes[16]);
    EXPECT_EQ(5, sink.bytes[19]);
    EXPECT_EQ(0x06, sink.bytes[25]);
    EXPECT_EQ(0, sink.bytes[44]);
}

} // namespace
