/*
 * Builds a complete MXF file in memory around the content of a source, and parses index segments
 * back out of such bytes. Assembly pulls all content first, because the partition offsets depend
 * on its size, then completes the metadata, works out the offsets and only then writes everything
 * front to back. BodySID 1 and IndexSID 2 tie together the generator, the essence container data,
 * the partition packs and the random index pack, so a change to either number has to be made in
 * all of these places.
 */
#include "GCFileAssembler.h"

#include "DataIO/Chain.h"
#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "DataIO/Slice.h"
#include "MXFIO/FutureUpdater.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/EssenceContainerData.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SourcePackage.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/Track.h"
#include "Packs/PartitionPack.h"
#include "Packs/RandomIndexPack.h"
#include "Types/Factories/TimeStamp.h"
#include "Types/Factories/UID.h"
#include "Types/Integers.h"
#include "Types/Timestamp.h"
#include "Types/UMID32.h"
#include "Types/VersionType.h"
#include "Utils/Padding.h"

#include <stdexcept>

namespace GCTesting {

using namespace Velmora;
namespace Structural = Metadata::Structural;
namespace Keys = Structural::StructuralMetadataKeys;

namespace {

// Callers pass kind 2 for the header, 3 for the body and 4 for the footer. Kind and status land in
// bytes 13 and 14, counted from 0; the rest of the key is the same for all three.
KLV::Key partitionKey(unsigned char kind, unsigned char status)
{
    unsigned char b[16] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01, 0x01,
                           0x0d, 0x01, 0x02, 0x01, 0x01, kind, status, 0x00};
    return KLV::Key(b);
}

// Bytes and label are function-local statics, so the returned reference stays valid after the
// call.
const Types::UniversalLabel& op1a()
{
    static const unsigned char b[16] = {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01,
                                        0x0d, 0x01, 0x02, 0x01, 0x01, 0x01, 0x09, 0x00};
    static const Types::UniversalLabel label(b);
    return label;
}

// One material package over several file packages played together.
const Types::UniversalLabel& op1b()
{
    // Differs from op1a only in byte 13, counted from 0: 0x02 here, 0x01 there.
    static const unsigned char b[16] = {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01,
                                        0x0d, 0x01, 0x02, 0x01, 0x01, 0x02, 0x09, 0x00};
    static const Types::UniversalLabel label(b);
    return label;
}

template <typename C>
C* make(Metadata::PartitionMetadata& m, const KLV::Key& key)
{
    // The cast gives null both when no set was created and when the set is of another class, so
    // one check covers both and callers use the result unchecked.
    C* set = dynamic_cast<C*>(m.createMetadataSet(key));
    if (!set)
        throw std::runtime_error("the dictionary lacks a set the assembler needs");
    return set;
}

// Links the file package to its streams. The two SIDs must equal those assemble gives the
// generator, or a reader could not match the package with its content and index. The preface must
// already have a content storage.
void appendEssenceContainerData(Metadata::PartitionMetadata& m, Structural::SourcePackage& file)
{
    auto* data = make<Structural::EssenceContainerData>(m, Keys::essenceContainerData());
    data->linkedPackage(&file);
    const Types::UInt32 body(1), index(2);
    data->bodySID(&body);
    data->indexSID(&index);
    Structural::findPreface(m)->contentStorage()->appendEssenceContainerData(data);
}

std::vector<unsigned char> bytesOf(const DataIO::Memory::MemoryDataSink& sink)
{
    return std::vector<unsigned char>(sink.rawBuffer(), sink.rawBuffer() + sink.serializedSize());
}

} // namespace

// Expects finished file packages, because durations and origins are read once and not followed
// afterwards. A timecode track is mirrored by a timecode component of its own, any other usable
// track by a source clip that points back to the file track. Each call adds another material
// package and makes it the primary one, so call it once per file.
void addMaterialPackage(Metadata::PartitionMetadata& m, const std::vector<Structural::SourcePackage*>& files,
                        const Types::UniversalLabel& container)
{
    Structural::Preface* preface = Structural::findPreface(m);
    Structural::ContentStorage* storage = preface->contentStorage();
    preface->operationalPattern(files.size() > 1 ? &op1b() : &op1a());
    if (preface->essenceContainersCount() == 0)
        preface->appendEssenceContainer(container);
    const Types::VersionType version(1, 3);
    preface->version(&version);
    const Types::Timestamp now = Types::Factories::TimeStamp::getCurrentDate();
    preface->lastModifiedDate(&now);

    auto* material = make<Structural::MaterialPackage>(m, Keys::materialPackage());
    namespace UID = Types::Factories::UID;
    const Types::UMID32 uid = UID::generateBasicUMID(UID::MATERIAL_TYPE_MIXED_GROUP, UID::MNMI_SMPTE,
                                                     UID::INMI_PSEUDO_RANDOM_24, UID::TIME_SNAP_VERSION_1, 0);
    material->packageUID(&uid);
    material->packageCreationDate(&now);
    material->packageModifiedDate(&now);
    storage->appendPackage(material);
    preface->primaryPackage(material);

    // Runs on across all files, which keeps track IDs unique within the material package: two
    // tracks of a first file take 1 and 2, and the next file begins at 3. Skipped tracks use up no
    // number.
    unsigned int id = 1;
    for (Structural::SourcePackage* file : files) {
        for (unsigned int i = 0; i < file->tracksCount(); ++i) {
            auto* track = dynamic_cast<Structural::TimelineTrack*>(file->track(i));
            if (!track || !track->sequence() || !track->editRate())
                continue;
            const Types::UniversalLabel* definition = track->sequence()->dataDefinition();
            const long long duration =
                track->sequence()->duration() ? track->sequence()->duration()->value() : -1;
            const long long origin = track->origin() ? track->origin()->value() : 0;
            // The mirror itself starts at origin 0; the file track's origin becomes the start of
            // the clip instead. With duration 100 and origin 5 the mirror lasts 95 edit units and
            // its clip begins at unit 5, so the first five units are not played.
            Structural::TimelineTrack* mirror =
                Structural::createTimelineTrack(m, *material, *definition, id++, 0, Types::Position(0),
                                                track->editRate()->value(), duration - origin);
            if (!mirror)
                throw std::runtime_error("the material package refused a track");
            // Timecode is stated in the material package directly, without a reference to the file
            // package. If the file's sequence does not begin with a timecode component, base,
            // start and drop-frame flag are left as created.
            if (Structural::isTimeCodeTrack(track)) {
                Structural::Sequence* from = track->sequence();
                auto* tc = make<Structural::TimecodeComponent>(m, Keys::timecodeComponent());
                auto* first = dynamic_cast<Structural::TimecodeComponent*>(from->structuralComponent(0));
                tc->dataDefinition(definition);
                const Types::Length length(duration - origin);
                tc->duration(&length);
                if (first) {
                    tc->roundedTimecodeBase(first->roundedTimecodeBase());
                    tc->startTimecode(first->startTimecode());
                    tc->dropFrame(first->dropFrame());
                }
                mirror->sequence()->addStructuralComponent(0, tc);
                continue;
            }
            Structural::SourceClip* clip =
                Structural::addSourceClip(m, mirror->sequence(), *definition,
                                          static_cast<unsigned long long>(origin), duration - origin);
            clip->sourcePackage(file);
            clip->sourceTrack(track);
        }
    }
}

AssembledFile assemble(Metadata::PartitionMetadata& metadata, GenericContainer::Source& source,
                       MXFIO::IndexTableSegmentType layout)
{
    // Configured before the first pull, so that these settings hold for whatever is indexed while
    // the source delivers.
    MXFIO::IndexTableGenerator* generator = source.indexTableGenerator();
    generator->indexSID(2);
    generator->bodySID(1);
    generator->indexStrategies(MXFIO::INDEX_NONE, MXFIO::INDEX_ALL_SEGMENTS, layout);

    DataIO::Chain content;
    std::vector<unsigned long long> units;
    for (;;) {
        DataIO::Chain unit;
        bool split = false;
        Templates::SharedPtr<MXFIO::FutureUpdater> updater;
        Templates::Rational<long long> duration;
        const bool more = source.next(unit, split, updater, duration);
        // Taken before the unit is appended, so the value is the unit's start: units of 1000 and
        // 500 bytes give 0 and 1000. An empty unit gets no entry, since it would share its offset
        // with the unit after it.
        if (unit.data_size() > 0)
            units.push_back(content.data_size());
        // Appended before the end test, because the call that reports the end may still deliver
        // bytes.
        content.push_back(unit);
        if (!more)
            break;
    }
    // The source is finalized before its tracks are mirrored, and both steps come before the
    // header is serialized, which has to contain the material package and the essence container
    // data.
    source.finalize();
    addMaterialPackage(metadata, {&source.sourcePackage()}, source.essenceContainerUL());
    appendEssenceContainerData(metadata, source.sourcePackage());

    const unsigned int kag = source.kagSize() == 0 ? 1 : source.kagSize();
    AssembledFile file;
    DataIO::Memory::MemoryDataSink header;
    metadata.serialize(header, false, Metadata::PartitionMetadata::FORWARD_REFERENCES_DEPTH_FIRST, true);

    Packs::PartitionPack headerPack(partitionKey(2, 4), 1, 0, 0, op1a(), Structural::essenceContainers(metadata));
    DataIO::Memory::MemoryDataSink measure;
    // Measured while footer offset and header byte count are still unset. Both are fixed-width
    // fields of the pack, so filling them in later does not change its size.
    headerPack.serialize(measure);
    const unsigned long long packSize = measure.serializedSize();
    const unsigned long long bodyPartition = packSize + header.serializedSize();

    // The content starts on the KAG grid after the body partition pack.
    DataIO::Memory::MemoryDataSink bodyHead;
    Packs::PartitionPack bodyPack(partitionKey(3, 4), kag, bodyPartition, 0, op1a(),
                                  Structural::essenceContainers(metadata));
    bodyPack.bodySID(1);
    bodyPack.previousPartition(0);
    {
        // A dry run that finds where the content will start. The zeros in front put the pack at
        // the same absolute position as in the real output, because alignment depends on the
        // position in the file: with bodyPartition 3000 the pack begins at byte 3000 in both
        // sinks.
        DataIO::Memory::MemoryDataSink probe;
        const std::vector<unsigned char> before(bodyPartition, 0);
        probe.write(before.data(), before.size());
        bodyPack.serialize(probe);
        Utils::kagAlign(probe, kag, 4);
        file.bodyStart = probe.serializedSize();
    }
    const unsigned long long footerPartition = file.bodyStart + content.data_size();
    const unsigned int indexBytes = generator->rawIndexByteCount(true);

    headerPack.footerPartition(footerPartition);
    headerPack.headerByteCount(header.serializedSize());
    bodyPack.footerPartition(footerPartition);
    Packs::PartitionPack footerPack(partitionKey(4, 4), 1, footerPartition, 0, op1a(),
                                    Structural::essenceContainers(metadata));
    footerPack.previousPartition(bodyPartition);
    footerPack.footerPartition(footerPartition);
    // SID 0 declares that the footer carries no index, in step with the skipped write further
    // down.
    footerPack.indexSID(indexBytes ? 2 : 0);
    footerPack.indexByteCount(indexBytes);

    DataIO::Memory::MemoryDataSink out;
    headerPack.serialize(out);
    const std::vector<unsigned char> headerBytes = bytesOf(header);
    out.write(headerBytes.data(), headerBytes.size());
    bodyPack.serialize(out);
    Utils::kagAlign(out, kag, 4);
    // Footer offset and unit offsets were derived from the dry run, so a different position here
    // would make the values already written into the packs wrong.
    if (out.serializedSize() != file.bodyStart)
        throw std::runtime_error("body start moved");
    for (auto it = content.begin(); it != content.end(); ++it)
        out.write((*it)->begin(), (*it)->size());
    file.bodyEnd = out.serializedSize();
    footerPack.serialize(out);
    // Taken after the footer pack, so that the range given to indexSegments covers the index bytes
    // alone.
    file.indexStart = out.serializedSize();
    if (indexBytes)
        generator->writeIndexSegments(true, out);
    file.indexSize = out.serializedSize() - file.indexStart;
    Packs::RandomIndexPack rip;
    // One entry per partition in file order, as BodySID and offset. Header and footer hold no
    // essence and therefore get SID 0.
    rip.add(0, 0);
    rip.add(1, bodyPartition);
    rip.add(0, footerPartition);
    rip.serialize(out);

    file.bytes = bytesOf(out);
    // Turns offsets within the content into file offsets: with bodyStart 4096, a unit at 1000 is
    // listed as 5096.
    for (unsigned long long u : units)
        file.units.push_back(file.bodyStart + u);
    return file;
}

void pushAll(MXFIO::Creator& creator, DataIO::RandomAccessDataSink& sink)
{
    // The limit makes a creator that never reports DONE fail the test instead of hanging it; the
    // status check afterwards tells the two ways out of the loop apart.
    for (int call = 0; call < 1000000; ++call)
        if (creator.writeUnit(true) == MXFIO::PullCreator::DONE)
            break;
    if (creator.status() != MXFIO::PullCreator::DONE)
        throw std::runtime_error("the creator did not finish");
    creator.finishWork(sink);
}

std::vector<std::unique_ptr<IndexTables::IndexTableSegment>> indexSegments(const AssembledFile& file)
{
    // With no index in the footer the size is 0 and the result is an empty vector.
    return indexSegments(file.bytes.data() + file.indexStart, file.indexSize);
}

std::vector<std::unique_ptr<IndexTables::IndexTableSegment>> indexSegments(const unsigned char* bytes,
                                                                           unsigned long long size)
{
    std::vector<std::unique_ptr<IndexTables::IndexTableSegment>> segments;
    DataIO::Memory::MemoryDataSource source(bytes, size);
    KLV::Reader reader(source);
    // Accepts any run of KLV packets, a whole file included. Values of other packets are discarded
    // so that the source moves on to the next key.
    while (source.remaining() != 0) {
        unsigned long long skipped = 0;
        Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
        if (KLV::isIndexTableKlvSegment(packet->key()))
            segments.emplace_back(new IndexTables::IndexTableSegment(*packet, nullptr));
        else
            packet->value().discard();
    }
    return segments;
}

} // namespace GCTesting
