/*
 * Writes small test files one step at a time through either creator, and reads files back as lists
 * of deliveries that can be compared between readers. The FileWriter constructor builds the
 * metadata, commits the essence to a source and gives that to the creator; step then writes units,
 * patches what was deferred and finally finishes the file. Publishing between steps is left to the
 * caller. OpenReader builds an essence reader on a file, readAvailable drains it into deliveries,
 * and presentWithin works out from their end offsets how much duration a prefix of the file can
 * hold.
 */
#include "StreamingTesting.h"

#include "GCAnalyzers.h"
#include "GCReplay.h"
#include "Op1aWriting.h"
#include "ImmediatePollProfile.h"
#include "StandardDictionary.h"
#include "TestSupport.h"

#include "DataIO/Chain.h"
#include "DataIO/ChainSinkDataAdapter.h"
#include "DataIO/Slice.h"
#include "GenericContainer/ClipWrapper/Wrapper.h"
#include "GenericContainer/Multiplexer/Mux.h"
#include "KLV/Packet.h"
#include "KLV/Value.h"
#include "MXFIO/Creator.h"
#include "MXFIO/CreatorListener.h"
#include "MXFIO/FutureUpdater.h"
#include "MXFIO/Partition.h"
#include "MXFIO/PullCreator.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/PictureDescriptors.h"
#include "Metadata/Structural/SourcePackage.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "OPBuilders/GenericOPBuilder.h"
#include "OPBuilders/MaterialPackageProxy.h"
#include "OPBuilders/OPAtomBuilder.h"
#include "Types/UUID.h"
#include "Utils/SMPTETimeCode.h"
#include "Utils/Test/DeterministicScope.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace StreamingTesting {

using namespace Velmora;
namespace Structural = Metadata::Structural;
using Templates::Rational;
using Templates::SharedPtr;

const char* name(Writer writer) { return writer == Writer::PULL ? "pull" : "push"; }

const char* name(Essence essence)
{
    switch (essence) {
    case Essence::LONG_GOP_PCM:
        return "long GOP + PCM";
    case Essence::DV:
        return "DV";
    case Essence::CLIP_PCM:
        return "clip-wrapped PCM";
    }
    return "?";
}

namespace {

// The label is static because InContainer keeps a reference to it for as long as the analyzer
// lives.
const Types::UniversalLabel& dvFrameWrapped()
{
    static const unsigned char bytes[16] = {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01,
                                            0x0d, 0x01, 0x03, 0x01, 0x02, 0x02, 0x41, 0x01};
    static const Types::UniversalLabel label(bytes);
    return label;
}

// An analyzer whose essence and descriptor name the given container.
template <typename Base>
class InContainer : public Base {
public:
    // Only a reference to the label is stored, and its address goes into the descriptor call
    // below, so a temporary must not be passed.
    InContainer(const GCTesting::Settings& settings, const Types::UniversalLabel& container)
        : Base(settings), container_(container)
    {
    }
    Types::UniversalLabel universalLabel() override { return container_; }

protected:
    Structural::FileDescriptor* makeDescriptor(Metadata::PartitionMetadata& m) override
    {
        Structural::FileDescriptor* d = Base::makeDescriptor(m);
        d->essenceContainer(&container_);
        return d;
    }

private:
    const Types::UniversalLabel& container_;
};

// Returns the first source package in storage order, passing over packages of other kinds, and
// throws rather than return null.
Structural::SourcePackage* onlyFilePackage(Metadata::PartitionMetadata& metadata)
{
    Structural::ContentStorage* storage = Structural::findPreface(metadata)->contentStorage();
    for (unsigned int i = 0; i < storage->packagesCount(); ++i)
        if (auto* p = dynamic_cast<Structural::SourcePackage*>(storage->package(i)))
            return p;
    throw std::runtime_error("no file package");
}

const Utils::TimeCode START(25, 10, 0, 0, 0, false, false);

std::unique_ptr<OPBuilders::OPAtomBuilder> opAtomBuilder()
{
    static const unsigned char product[16] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80,
                                              0x90, 0xa0, 0xb0, 0xc0, 0xd0, 0xe0, 0xf0, 0x04};
    return std::unique_ptr<OPBuilders::OPAtomBuilder>(new OPBuilders::OPAtomBuilder(
        VelmoraDictionary::standardDictionary(), VelmoraTest::W("Velmora Tests"), VelmoraTest::W("streaming"),
        VelmoraTest::W("1.0"), Types::UUID(product), nullptr, nullptr));
}

GCTesting::Settings pcmSettings()
{
    GCTesting::Settings pcm;
    // At 25 edit units a second this makes 1920 * 25 = 48000 samples a second.
    pcm.samplesPerUnit = 1920;
    pcm.units = EDIT_UNITS;
    pcm.seed = 2;
    return pcm;
}

// The deferred updaters the pull creator reports, applied by the host at
// the end as the push creator does.
class UpdaterLog : public MXFIO::CreatorListener {
public:
    void partitionPackWritten(unsigned long long, SharedPtr<Packs::PartitionPack>, unsigned long long) override {}
    void futureUpdaterCreated(unsigned long long position, SharedPtr<MXFIO::FutureUpdater> updater) override
    {
        // Keyed by position, so the updaters are later applied in file order. For a repeated
        // position insert keeps the updater that came first.
        updaters.insert(std::make_pair(position, updater));
    }
    std::map<unsigned long long, SharedPtr<MXFIO::FutureUpdater>> updaters;
};

} // namespace

struct FileWriter::Impl {
    Impl(Writer w, VelmoraTest::GrowingFile& f) : writer(w), file(f), sink(f) {}

    // Run once the creator is done. An updater that is not ready is passed over, and its bytes
    // stay as first written.
    void patchDeferredLengths()
    {
        for (auto& entry : log.updaters) {
            if (!entry.second->ready())
                continue;
            unsigned long long at = 0;
            DataIO::Chain chain;
            entry.second->update(entry.first, at, chain);
            // The place to write is the one update hands back in at, which need not be the
            // position the updater was reported with.
            sink.seek(at);
            DataIO::ChainSinkDataAdapter adapter(sink);
            adapter.write(chain);
        }
    }

    // Declared first, so it is in force before the builders and creators are made and until after
    // they are destroyed.
    Utils::Test::DeterministicScope deterministic;
    Writer writer;
    VelmoraTest::GrowingFile& file;
    VelmoraTest::GrowingFileSink sink;
    std::unique_ptr<OPBuilders::GenericOPBuilder> generic;
    std::unique_ptr<OPBuilders::OPAtomBuilder> atom;
    // Declared before the pull creator that reports to it, so the listener outlives the creator.
    // The sink precedes the push creator for the same reason.
    UpdaterLog log;
    std::unique_ptr<MXFIO::PullCreator> pull;
    std::unique_ptr<MXFIO::Creator> push;
    // Counts the calls of step made after the creator is done, and so selects the closing action.
    int patches = 0;
};

FileWriter::FileWriter(Writer writer, Essence essence, unsigned partitionSpacing, VelmoraTest::GrowingFile& file)
    : impl_(new Impl(writer, file))
{
    Impl& m = *impl_;
    Templates::auto_ptr<GenericContainer::Source> source;
    SharedPtr<Metadata::PartitionMetadata> metadata;
    // DV keeps both values, so its file gets no index. Clip-wrapped PCM changes only the final
    // one, and long GOP changes both.
    MXFIO::IndexTableGeneration body = MXFIO::INDEX_NONE, final = MXFIO::INDEX_NONE;
    if (essence == Essence::CLIP_PCM) {
        m.atom = opAtomBuilder();
        metadata = m.atom->metadata();
        GenericContainer::ClipWrapper::Wrapper wrapper(metadata, GCTesting::multipleWrappings(), Rational<int>(25, 1),
                                                       SharedPtr<DataIO::BufferSliceSource>(), 0);
        GCTesting::Settings pcm = pcmSettings();
        pcm.clipWrapped = true;
        wrapper.addAnalyzer(GCTesting::shared(new GCTesting::PCMAnalyzer(pcm)));
        source = wrapper.commit();
        // Looked up after the commit and before the material package is created, which takes its
        // tracks from this package.
        Structural::SourcePackage* package = onlyFilePackage(*metadata);
        m.atom->topLevelFilePackage(*package);
        m.atom->createMaterialPackage(START, Rational<int>(25, 1))->addTracksFrom(0, package);
        m.atom->update();
        final = MXFIO::INDEX_ALL_SEGMENTS;
    } else {
        m.generic = VelmoraTest::op1aBuilder(VelmoraDictionary::standardDictionary(), "streaming");
        metadata = m.generic->metadata();
        GenericContainer::Multiplexer::Mux mux(metadata, GCTesting::multipleWrappings(), Rational<int>(25, 1));
        if (essence == Essence::LONG_GOP_PCM) {
            mux.addAnalyzer(GCTesting::shared(new GCTesting::ReplayPictureAnalyzer("op1a_mpeg2_pcm.mxf")), false,
                            Rational<long long>());
            mux.addAnalyzer(GCTesting::shared(new GCTesting::PCMAnalyzer(pcmSettings())), true,
                            Rational<long long>());
            // New segments go out along the way, so a reader that follows the file can learn index
            // entries before the end; the final choice then covers all segments.
            body = MXFIO::INDEX_NEW_SEGMENTS;
            final = MXFIO::INDEX_ALL_SEGMENTS;
        } else {
            // Constant-size frames in a DV-DIF container, a compound item.
            GCTesting::Settings dv;
            // Each unit has the same size, which lets a reader work out where an edit unit lies
            // although the file has no index.
            dv.unitSize = 480;
            dv.units = EDIT_UNITS;
            dv.seed = 3;
            dv.itemType = 0x18;
            mux.addAnalyzer(GCTesting::shared(new InContainer<GCTesting::PictureAnalyzer>(dv, dvFrameWrapped())), false,
                            Rational<long long>());
        }
        source = mux.commit();
        m.generic->createMaterialPackage(START, Rational<int>(25, 1))->addTracksFrom(0, onlyFilePackage(*metadata));
        m.generic->update();
    }
    // The push creator is also a PullCreator, so the partition spacing and the container are set
    // through one pointer for both writers.
    MXFIO::PullCreator* creator = nullptr;
    if (writer == Writer::PULL) {
        m.pull.reset(new MXFIO::PullCreator(metadata, 4096, 0, 0));
        // Registered before the first unit is written, so that no updater is missed.
        m.pull->addListener(&m.log);
        creator = m.pull.get();
    } else {
        m.push.reset(new MXFIO::Creator(metadata, m.sink, 4096, 0));
        creator = m.push.get();
    }
    creator->masterEditUnitsPerPartition(partitionSpacing);
    creator->addEssenceContainer(source, body, final, false, MXFIO::INDEX_SEGMENT_CHOOSE);
}

FileWriter::~FileWriter() {}

// Returns true after each step that leaves the file open, and false once it has finished the file.
// The order is fixed: units up to the footer, deferred lengths, rewritten partitions, finish. The
// pull writer has nothing to rewrite in the third stage but still returns true, so both writers
// take the same number of closing steps.
bool FileWriter::step()
{
    Impl& m = *impl_;
    MXFIO::PullCreator& creator = m.pull ? static_cast<MXFIO::PullCreator&>(*m.pull) : *m.push;
    if (creator.status() != MXFIO::PullCreator::DONE) {
        // Read before the unit is written, since writing it changes the status.
        const bool closing = creator.status() == MXFIO::PullCreator::FOOTER_DUE;
        if (m.pull) {
            DataIO::Chain chain;
            m.pull->nextUnit(closing, chain);
            // The pull creator only hands out bytes, so the host places them, here at the end of
            // what is written so far.
            m.sink.seek(m.file.written());
            DataIO::ChainSinkDataAdapter adapter(m.sink);
            adapter.write(chain);
        } else {
            m.push->writeUnit(closing);
        }
        return true;
    }
    switch (m.patches++) {
    case 0:
        if (m.pull)
            m.patchDeferredLengths();
        else
            m.push->finishWork(m.sink);
        return true;
    case 1:
        if (m.push) {
            // The builder brings the metadata up to date first, because the partitions rewritten
            // below carry it.
            if (m.generic)
                m.generic->update();
            else
                m.atom->update();
            // The packs are keyed by file offset, so the last entry is the partition furthest into
            // the file, the footer.
            const unsigned long long footer = m.push->partitionPacks().rbegin()->first;
            for (unsigned long long offset : {0ULL, footer}) {
                m.sink.seek(offset);
                m.push->updatePartition(offset, true);
            }
        }
        return true;
    default:
        m.file.finish();
        return false;
    }
}

void PrintTo(const Delivery& d, std::ostream* os)
{
    *os << "(track " << d.trackID << ", key at " << d.keyOffset << ", " << d.value.size() << " bytes)";
}

// A finished file is read with its final metadata. A file still growing may have no such partition
// yet, so its reader is built on the header partition.
OpenReader::OpenReader(DataIO::RandomAccessDataSource& source, bool finalMetadata)
    : reader(source, VelmoraDictionary::standardDictionary(), 65536)
{
    MXFIO::Partition* partition =
        finalMetadata ? reader.firstPartitionWithFinalMetadata() : reader.headerPartition();
    if (partition == nullptr)
        throw std::runtime_error("no header partition");
    // Kept in a member because the preface and the material package are plain pointers into this
    // metadata, and the essence reader is built on them.
    metadata = partition->metadata();
    Structural::Preface* preface = Structural::findPreface(*metadata);
    Structural::ContentStorage* storage = preface->contentStorage();
    Structural::MaterialPackage* material = nullptr;
    for (unsigned int i = 0; i < storage->packagesCount() && material == nullptr; ++i)
        material = dynamic_cast<Structural::MaterialPackage*>(storage->package(i));
    if (material == nullptr)
        throw std::runtime_error("no material package");
    essence.reset(new MXFIO::EssenceReader(reader, *preface, *material, false, true, immediatePolls()));
}

SharedPtr<MXFIO::ContentStorageProfile> immediatePolls()
{
    return SharedPtr<MXFIO::ContentStorageProfile>(new VelmoraTest::ImmediatePollProfile, true);
}

// Returns at the first null packet, which can mean the end or just no data yet. A follower passes
// the same vector after each refresh, so that an element begun in one call can be completed in the
// next.
void readAvailable(MXFIO::EssenceReader& reader, std::vector<Delivery>& out)
{
    MXFIO::EssenceReader::ElementEditUnit unit;
    for (;;) {
        reader.nextElementEditUnit(4096, unit);
        if (unit.packet.get() == nullptr)
            return;
        KLV::Value& value = unit.packet->value();
        Bytes bytes(static_cast<size_t>(value.totalLength()));
        // An empty value is not read, but it still counts as a delivery.
        if (!bytes.empty())
            value.readValue(bytes.data(), bytes.size());
        // Tracks can be interleaved, so the piece before this one on the same track need not be
        // the last entry. The pointer is looked up afresh for each piece, as push_back may move
        // the entries.
        Delivery* last = nullptr;
        for (auto d = out.rbegin(); d != out.rend() && last == nullptr; ++d)
            if (d->trackID == unit.trackID)
                last = &*d;
        // Pieces with the same key belong to one element: 4096 bytes followed by 1000 become one
        // delivery of 5096. An older element delivered again is not merged but shows up as an
        // extra entry, so a comparison of lists catches it.
        if (last != nullptr && last->keyOffset == unit.packet->keyAbsoluteOffset()) {
            last->value.insert(last->value.end(), bytes.begin(), bytes.end());
            continue;
        }
        Delivery d;
        d.trackID = unit.trackID;
        d.keyOffset = unit.packet->keyAbsoluteOffset();
        d.value = bytes;
        // Counted from the key, so it is the offset just past the whole KLV, comparable with a
        // count of visible bytes.
        d.end = unit.packet->keyAbsoluteOffset() + unit.packet->klvLength();
        out.push_back(d);
    }
}

// Takes one delivery per edit unit and track, at 25 edit units a second, which is why clip-wrapped
// essence needs other treatment. With ends 100 and 300 on one track, 200 and 400 on another, and
// 300 bytes visible, the tracks have 2 and 1 complete units, so the result is 1/25 second.
Rational<long long> presentWithin(const std::vector<Delivery>& deliveries, unsigned long long visible)
{
    std::map<unsigned int, std::vector<unsigned long long>> ends;
    for (const Delivery& d : deliveries)
        ends[d.trackID].push_back(d.end);
    // Minus one means that no track has been counted yet. It remains for an empty list, which
    // therefore gives a negative duration.
    long long units = -1;
    for (const auto& track : ends) {
        long long complete = 0;
        // Stops at the first element not wholly visible, so a later one cannot make up for a gap.
        while (complete < static_cast<long long>(track.second.size()) && track.second[complete] <= visible)
            ++complete;
        units = units < 0 ? complete : std::min(units, complete);
    }
    Rational<long long> seconds(1, 25);
    seconds *= Rational<long long>(units);
    return seconds;
}

} // namespace StreamingTesting
