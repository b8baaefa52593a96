// Pull creator on scripted sources built from the input: the creator must
// reach state 4 within a bound of calls, the file must pass the layout
// checker, every source's bytes must land under its own BodySID and every
// essence or drained source must be pulled to its end and finalized once.
#include "../FuzzSupport.h"
#include "../../tests/support/MXFLayoutChecker.cpp"
#include "../../tests/support/ScriptedSources.h"

#include "StandardDictionary.h"

#include "DataIO/Chain.h"
#include "MXFIO/CreatorListener.h"
#include "MXFIO/PullCreator.h"
#include "Packs/PartitionPack.h"

#include <map>
#include <memory>

using namespace Velmora;

namespace {

// Collects the position, ThisPartition value and byte count of each partition pack as the creator
// reports it. The layout checker receives this list along with the finished file.
class Listener : public MXFIO::CreatorListener {
public:
    void partitionPackWritten(unsigned long long position, Templates::SharedPtr<Packs::PartitionPack> pack,
                              unsigned long long byteCount) override
    {
        packs.push_back(VelmoraTest::ReportedPack{position, pack->thisPartition(), byteCount});
    }
    void futureUpdaterCreated(unsigned long long, Templates::SharedPtr<MXFIO::FutureUpdater>) override {}
    std::vector<VelmoraTest::ReportedPack> packs;
};

const unsigned KAGS[] = {1, 256, 512};

// One unit per byte: size class, split, updater, duration.
std::vector<VelmoraTest::ScriptedUnit> units(FuzzSupport::Input& in, unsigned count)
{
    static const long long sizes[] = {-1, 0, 50, 300};
    // A script of count units takes count + 1 input bytes, the extra one deciding the last unit's
    // answer. A count of 0 takes none.
    std::vector<VelmoraTest::ScriptedUnit> script(count);
    for (unsigned i = 0; i < count; ++i) {
        const uint8_t b = in.byte();
        script[i].valueSize = sizes[b & 3];
        script[i].splitAllowed = (b & 4) == 0;
        script[i].updater = (b & 8) != 0;
        // The shift binds before the mask, so this is 1 to 8 and the duration is never zero. For b
        // = 0x2E the unit has size 50, no splitting, an updater and a duration of 3/25.
        script[i].durationNum = 1 + (b >> 4 & 7);
        script[i].durationDen = 25;
    }
    // Only the last unit may answer false.
    if (count != 0 && (in.byte() & 1))
        script[count - 1].more = false;
    return script;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Bytes are drawn in a fixed order: six for the creator, then for each source a kind byte, a
    // count byte and its units. Moving a draw changes what every saved input means.
    FuzzSupport::Input in(data, size);
    const uint8_t flags = in.byte();
    const unsigned editUnits = in.byte() % 16;
    const unsigned periodNum = in.byte() % 8;
    const unsigned repetition = in.byte() % 4;
    const unsigned spare = in.byte() % 64;
    const unsigned sourceCount = in.byte() % 5;

    std::vector<Metadata::Structural::SourcePackage*> packages;
    Templates::SharedPtr<Metadata::PartitionMetadata> metadata =
        VelmoraTest::writerMetadata(VelmoraDictionary::standardDictionary(), sourceCount, packages);
    MXFIO::PullCreator creator(metadata, spare, 0, 0);
    Listener listener;
    creator.addListener(&listener);
    // The three switches are on when their bit is clear, so a zero flags byte asks for essence in
    // the header partition, a RIP and footer metadata.
    creator.headerPartitionHasEssence((flags & 1) == 0);
    creator.writeRIP((flags & 2) == 0);
    creator.footerHasMetadata((flags & 4) == 0);
    creator.masterEditUnitsPerPartition(editUnits);
    creator.partitionMultiplexPeriod(Templates::Rational<long long>(periodNum, 25));
    creator.metadataRepetitionPeriod(repetition);
    // The high four bits choose the size: 0x50 gives 5 % 3 = 2, hence 512.
    const unsigned footerKAG = KAGS[(flags >> 4) % 3];
    creator.nonEssenceKAGSize(footerKAG);

    struct Added {
        int kind; // 0 essence, 1 stream, 2 drained
        unsigned bodySID;
        size_t units;
    };
    std::vector<Added> added;
    // Sized once before the loop because each source keeps a pointer to its entry; growing the
    // vector later would leave those pointers dangling.
    std::vector<VelmoraTest::SourceLog> logs(sourceCount);
    unsigned totalUnits = 0;
    for (unsigned s = 0; s < sourceCount; ++s) {
        // One byte supplies four choices. For 0x59, which is 89: 89 % 3 = 2 is a drained source,
        // 22 % 3 = 1 gives a KAG of 256, 5 % 3 = 2 gives 120 body index bytes and 1 % 3 = 1 gives
        // 40 footer index bytes.
        const uint8_t kindByte = in.byte();
        const int kind = kindByte % 3;
        const unsigned kag = KAGS[(kindByte >> 2) % 3];
        const unsigned count = in.byte() % 32;
        totalUnits += count;
        std::vector<VelmoraTest::ScriptedUnit> script = units(in, count);
        if (kind == 1) {
            Templates::auto_ptr<GenericStream::Source> source(
                new VelmoraTest::ScriptedStreamSource(script, kag, &logs[s]));
            added.push_back(Added{kind, creator.addGenericStream(source, kag), script.size()});
        } else {
            static const unsigned indexBytes[] = {0, 40, 120};
            const unsigned body = indexBytes[(kindByte >> 4) % 3];
            const unsigned footer = indexBytes[(kindByte >> 6) % 3];
            Templates::auto_ptr<GenericContainer::Source> source(new VelmoraTest::ScriptedEssenceSource(
                script, packages[s], kag, &logs[s], new VelmoraTest::ScriptedIndexGenerator(body, footer)));
            // Kinds 0 and 2 differ only in the drain argument. The returned BodySID is kept to
            // match the source with its bytes in the file.
            added.push_back(Added{kind,
                                  creator.addEssenceContainer(source, MXFIO::INDEX_NEW_SEGMENTS,
                                                              MXFIO::INDEX_ALL_SEGMENTS, kind == 2,
                                                              MXFIO::INDEX_SEGMENT_VARIABLE),
                                  script.size()});
        }
    }

    // Each unit takes a call, each partition one more, and every source
    // may add a drain exit, an end and an index-only partition.
    const unsigned bound = 8 + 3 * totalUnits + 6 * sourceCount;
    std::vector<unsigned char> file;
    // Chooses which nextUnit overload drives the whole file, so both forms get exercised.
    const bool closingForm = (flags & 8) != 0;
    unsigned calls = 0;
    for (;;) {
        DataIO::Chain chain;
        const MXFIO::PullCreator::Status state =
            closingForm ? creator.nextUnit(true, chain) : creator.nextUnit(Packs::PartitionPack::CLOSED_COMPLETE, chain);
        // The chain is new for each call and is copied out before the state is tested, so bytes
        // produced by the call that returns DONE are kept as well.
        for (DataIO::Chain::const_iterator it = chain.begin(); it != chain.end(); ++it)
            file.insert(file.end(), (*it)->begin(), (*it)->end());
        ++calls;
        if (state == MXFIO::PullCreator::DONE)
            break;
        // With 2 sources and 10 units in all the bound is 8 + 30 + 12 = 50: the 49th call may
        // still be unfinished, but the 50th must return DONE.
        FUZZ_CHECK(calls < bound);
    }

    VelmoraTest::LayoutOptions options;
    options.expectRIP = (flags & 2) == 0;
    options.reported = &listener.packs;
    const VelmoraTest::Layout layout = VelmoraTest::checkLayout(file, options);
    // The problems are printed before the check so that a failure shows its reasons.
    if (!layout.problems.empty())
        std::fprintf(stderr, "%s", VelmoraTest::problemsText(layout).c_str());
    FUZZ_CHECK(layout.problems.empty());

    // One BodySID can occur in several partitions, so their essence bytes are summed before they
    // are compared with a source's log.
    std::map<unsigned, unsigned long long> bytesBySID;
    for (const VelmoraTest::PackRecord& pack : layout.packs)
        bytesBySID[pack.bodySID] += pack.essenceBytes;
    for (size_t s = 0; s < added.size(); ++s) {
        if (added[s].kind == 2) {
            // A drained source is given no BodySID, so its bytes are not matched with a partition
            // here.
            FUZZ_CHECK(added[s].bodySID == 0);
        } else {
            // A BodySID that no pack carries reads as zero, which suits a source that wrote
            // nothing. The entry is then erased, leaving only bytes that no source accounts for.
            FUZZ_CHECK(bytesBySID[added[s].bodySID] == logs[s].bytes);
            bytesBySID.erase(added[s].bodySID);
        }
        if (added[s].kind != 1)
            FUZZ_CHECK(logs[s].finalizeCalls == 1);
        // At least one call per scripted unit; more are allowed.
        FUZZ_CHECK(logs[s].nextCalls >= static_cast<int>(added[s].units));
    }
    // What remains, including the sum under BodySID 0, must be zero: essence may not land in a
    // partition that belongs to no source.
    for (const auto& rest : bytesBySID)
        FUZZ_CHECK(rest.second == 0);
    return 0;
}
