// An OP1a file for the benchmarks, made at run time from the library's packs,
// index segments and header-metadata sets: a picture and a sound element per
// edit unit, body partitions of a fixed number of edit units, each with the
// index segment of its edit units (or, with a constant EditUnitByteCount, one
// segment for the whole container), a footer and a RIP. The file is removed
// when the object goes.
#pragma once

#include "StandardDictionary.h"

#include "ByteCoders/BER.h"
#include "DataIO/File/FileDataSink.h"
#include "DataIO/File/FileDataSource.h"
#include "DataIO/Memory/MemoryDataSink.h"
#include "IndexTables/DeltaEntry.h"
#include "IndexTables/IndexEntry.h"
#include "IndexTables/IndexTableSegment.h"
#include "MXFIO/ContentStorageProfile.h"
#include "MXFIO/EssenceReader.h"
#include "MXFIO/Partition.h"
#include "MXFIO/Reader2.h"
#include "Metadata/PartitionDictionary.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/EssenceContainerData.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/Track.h"
#include "Metadata/Structural/TrackableMetadataSet.h"
#include "Packs/PartitionPack.h"
#include "Packs/PrimerPack.h"
#include "Packs/RandomIndexPack.h"
#include "Platform/Portability.h"
#include "Templates/WideText.h"
#include "Types/Batch.h"
#include "Types/Factories/UID.h"
#include "Utils/Padding.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace BenchFiles {

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using Metadata::PartitionMetadata;

// PICTURE and SOUND serve both as the track numbers of the file package's tracks and as the last
// four bytes of the element keys. The two uses have to agree, since that number is what ties an
// element in the body to its track.
const unsigned int PICTURE = 0x15010501;
const unsigned int SOUND = 0x16010101;
// 3840 bytes of sound in every edit unit, whatever the picture size, so the sound never makes edit
// units differ in length.
const unsigned long long SOUND_BYTES = 1920 * 2;
// The label is built on the first call and lives until the program ends, so callers may keep its
// address, as headerMetadata() does for the Preface.
inline const Types::UniversalLabel& op1a()
{
    static const Types::UniversalLabel label(VELMORA_W("06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.09.00"),
                                             Types::DOTTED_HEX);
    return label;
}
inline const Types::UniversalLabel& mpegFrameWrapped()
{
    static const Types::UniversalLabel label(VELMORA_W("06.0e.2b.34.04.01.01.02.0d.01.03.01.02.04.60.01"),
                                             Types::DOTTED_HEX);
    return label;
}

inline Templates::wstring widen(const std::string& s)
{
    return Platform::stringToWstring(s.c_str());
}

// Puts the track number, most significant byte first, behind twelve fixed bytes: 0x15010501 ends
// the key with 15 01 05 01.
inline KLV::Key elementKey(unsigned int trackNumber)
{
    unsigned char b[16] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x02, 0x01, 0x01, 0x0d, 0x01, 0x03, 0x01};
    for (int i = 0; i < 4; ++i)
        b[12 + i] = static_cast<unsigned char>(trackNumber >> (24 - 8 * i));
    return KLV::Key(b);
}

// Builds the smallest object graph that a reader can follow: the Preface leads to the
// ContentStorage, that to a material and a file package, and the material package's clips lead to
// the file package's tracks. editUnits becomes the duration of every track and clip, so it must
// equal the number of edit units write() puts in the body.
inline std::unique_ptr<PartitionMetadata> headerMetadata(long long editUnits)
{
    Templates::auto_ptr<Packs::PrimerPack> primer(new Packs::PrimerPack);
    Templates::auto_ptr<Metadata::PartitionDictionary> dictionary(
        new Metadata::PartitionDictionary(VelmoraDictionary::standardDictionary(), primer));
    std::unique_ptr<PartitionMetadata> m(new PartitionMetadata(dictionary));
    namespace K = StructuralMetadataKeys;
    Preface* preface = dynamic_cast<Preface*>(m->createMetadataSet(K::preface()));
    ContentStorage* storage = dynamic_cast<ContentStorage*>(m->createMetadataSet(K::contentStorage()));
    preface->contentStorage(storage);
    preface->operationalPattern(&op1a());
    using namespace Types::Factories::UID;
    MaterialPackage* material = dynamic_cast<MaterialPackage*>(m->createMetadataSet(K::materialPackage()));
    SourcePackage* file = dynamic_cast<SourcePackage*>(m->createMetadataSet(K::sourcePackage()));
    // Each package gets a UMID from a call of its own, because the material package's clips must
    // be able to name the file package apart from the material package itself.
    const Types::UMID32 materialUID = generateBasicUMID(MATERIAL_TYPE_MIXED_GROUP, MNMI_SMPTE,
                                                        INMI_PSEUDO_RANDOM_24, TIME_SNAP_VERSION_1, 0);
    const Types::UMID32 fileUID = generateBasicUMID(MATERIAL_TYPE_MIXED_GROUP, MNMI_SMPTE,
                                                    INMI_PSEUDO_RANDOM_24, TIME_SNAP_VERSION_1, 0);
    material->packageUID(&materialUID);
    file->packageUID(&fileUID);
    storage->appendPackage(material);
    storage->appendPackage(file);
    const Templates::Rational<int> rate(25, 1);
    struct TrackSpec {
        unsigned int id;
        unsigned int number;
        const Types::UniversalLabel& definition;
    };
    // Both packages use the track ids 2 and 3. Each round makes the file track first, as the
    // material clip of the same round has to point to it.
    for (const TrackSpec& t : {TrackSpec{2, PICTURE, DataDefinitionULs::picture()},
                               TrackSpec{3, SOUND, DataDefinitionULs::audio()}}) {
        TimelineTrack* fileTrack =
            createTimelineTrack(*m, *file, t.definition, t.id, t.number, Types::Position(0), rate, editUnits);
        // This clip gets no source package or track: the file package is where the chain of
        // references ends.
        addSourceClip(*m, fileTrack->sequence(), t.definition, 0, editUnits);
        // The track number is 0 here because only the file package's tracks stand for elements in
        // the body.
        TimelineTrack* materialTrack =
            createTimelineTrack(*m, *material, t.definition, t.id, 0, Types::Position(0), rate, editUnits);
        SourceClip* clip = addSourceClip(*m, materialTrack->sequence(), t.definition, 0, editUnits);
        clip->sourcePackage(file);
        clip->sourceTrack(fileTrack);
    }
    MultipleDescriptor* descriptor =
        dynamic_cast<MultipleDescriptor*>(m->createMetadataSet(K::multipleDescriptor()));
    // The same 25/1 as the tracks' edit rate and the index segments' edit rate; a change to one
    // needs a change to all, and to the 25 in seekAndFirstElement().
    const Types::Rational sampleRate(25, 1);
    descriptor->sampleRate(&sampleRate);
    descriptor->essenceContainer(&mpegFrameWrapped());
    file->descriptor(descriptor);
    EssenceContainerData* data =
        dynamic_cast<EssenceContainerData*>(m->createMetadataSet(K::essenceContainerData()));
    data->linkedPackage(file);
    // These SIDs link the file package to the body: write() sets 1 and 2 in the body partition
    // packs and segment() sets them in the index segments. With other values here the package
    // would not lead to its essence or index.
    const Types::UInt32 bodySID(1), indexSID(2);
    data->bodySID(&bodySID);
    data->indexSID(&indexSID);
    storage->appendEssenceContainerData(data);
    return m;
}

// write() uses only the size of the result, to work out where the item after a pack will start
// before the pack itself is written.
inline std::vector<unsigned char> bytesOf(const Packs::PartitionPack& p)
{
    DataIO::Memory::MemoryDataSink sink;
    p.serialize(sink);
    return std::vector<unsigned char>(sink.rawBuffer(), sink.rawBuffer() + sink.serializedSize());
}

// How a file is laid out; pictureBytes gives the size of each edit unit's
// picture element value.
struct Layout {
    unsigned long long editUnits = 0;
    // Must be above 0, since the partition loop in write() advances by it. At 25 edit units a
    // second, 300 make partitions of 12 seconds; the last one may be shorter.
    unsigned long long editUnitsPerPartition = 300;
    // Packs, metadata, index segments and elements are all filled up to a multiple of this many
    // bytes.
    unsigned int kag = 512;
    // One segment with a constant EditUnitByteCount instead of entries.
    bool constant = false;
    // Must be set before an EssenceFile with edit units is made, because the constructor already
    // calls it. It is called several times for the same edit unit and must give the same size each
    // time, or the index will not match the body. With constant it must give one size for all edit
    // units.
    unsigned long long (*pictureBytes)(unsigned long long editUnit) = nullptr;
    // Keep the absolute offset of every edit unit's first element.
    bool keepOffsets = false;
};

// The constructor writes the whole file, so a finished object is ready to be opened by path(), and
// the file lasts just as long as the object. Anything that reads it has to be done before the
// object goes.
class EssenceFile {
public:
    EssenceFile(const std::string& tag, const Layout& layout) : layout_(layout)
    {
        const char* tmp = std::getenv("TMPDIR");
        // The process id keeps programs running at the same time apart; within one program the tag
        // has to do so, as two live objects with the same tag would share a path.
        path_ = std::string(tmp ? tmp : "/tmp") + "/bench_" + tag + "_" + std::to_string(::getpid()) + ".mxf";
        write();
    }
    ~EssenceFile() { std::remove(path_.c_str()); }
    // A copy would remove the same path a second time, and the first of the two to go would take
    // the file from the other.
    EssenceFile(const EssenceFile&) = delete;
    EssenceFile& operator=(const EssenceFile&) = delete;

    const std::string& path() const { return path_; }
    unsigned long long bytes() const { return bytes_; }
    long long editUnits() const { return static_cast<long long>(layout_.editUnits); }
    // The largest value without key, length and fill, and never below SOUND_BYTES.
    unsigned long long largestElement() const { return largest_; }
    // With keepOffsets: where each edit unit starts in the file, and how many
    // bytes its picture element's key, length and value take.
    const std::vector<unsigned long long>& offsets() const { return offsets_; }
    unsigned long long pictureKLVBytes(unsigned long long editUnit) const
    {
        // 16 bytes of key and 4 of length. Unlike elementKLVBytes() this leaves out the fill.
        return 20 + layout_.pictureBytes(editUnit);
    }

private:
    // KLV with a 4-byte length, then fill to the KAG.
    unsigned long long elementKLVBytes(unsigned long long value) const
    {
        // Has to give what writeElement() really writes, since the index is computed from this
        // before the elements exist. With a KAG of 512 a sound element is 20 + 3840 = 3860 bytes
        // and takes 4096 with its fill.
        const unsigned long long klv = 20 + value;
        return klv + Utils::alignBytes(layout_.kag, klv, 20);
    }

    // Sets only what all the partitions share and their own position; write() adds the SIDs,
    // offsets and byte counts that differ by kind.
    Packs::PartitionPack pack(Packs::PartitionPack::PartitionKind kind, unsigned long long at) const
    {
        return Packs::PartitionPack(Packs::buildPartitionPackKey(kind, Packs::PartitionPack::CLOSED_COMPLETE),
                                    layout_.kag, at, 0, op1a(),
                                    Templates::auto_ptr<Types::Batch>(new Types::Batch(16)));
    }

    // One index segment: the entries of [start, start + count), or with
    // constant the EditUnitByteCount of the whole container.
    std::vector<unsigned char> segment(unsigned long long start, unsigned long long count,
                                       unsigned long long streamOffset) const
    {
        const bool constant = layout_.constant;
        IndexTables::IndexTableSegment s;
        s.indexEditRate(Types::Rational(25, 1));
        // With constant, write() passes start 0 and the whole container's length, so the one
        // segment covers every edit unit.
        s.indexStartPosition(Types::Position(static_cast<long long>(start)));
        s.indexDuration(Types::Length(static_cast<long long>(count)));
        s.bodySID(Types::UInt32(1));
        s.indexSID(Types::UInt32(2));
        s.addDeltaEntry(0, IndexTables::DeltaEntry(0, 0, 0));
        s.addDeltaEntry(1,
                        IndexTables::DeltaEntry(
                            0, 0, static_cast<unsigned int>(elementKLVBytes(layout_.pictureBytes(start)))));
        if (constant) {
            // With a KAG of 512 and pictures of 50000 bytes, 50176 for the picture and 4096 for
            // the sound give 54272 bytes per edit unit. The sum must fit in 32 bits.
            s.editUnitByteCount(Types::UInt32(static_cast<unsigned int>(
                elementKLVBytes(layout_.pictureBytes(0)) + elementKLVBytes(SOUND_BYTES))));
        } else {
            // A byte count of 0 tells a reader that edit units vary in size and that it must use
            // the entries.
            s.editUnitByteCount(Types::UInt32(0));
            for (unsigned long long i = 0; i < count; ++i) {
                // Entries are numbered from the segment's start, but their offsets count from the
                // start of the essence stream, leaving out packs, metadata and index segments.
                s.addIndexEntry(static_cast<unsigned int>(i), IndexTables::IndexEntry(streamOffset));
                streamOffset +=
                    elementKLVBytes(layout_.pictureBytes(start + i)) + elementKLVBytes(SOUND_BYTES);
            }
        }
        DataIO::Memory::MemoryDataSink sink;
        s.serialize(sink);
        return std::vector<unsigned char>(sink.rawBuffer(), sink.rawBuffer() + sink.serializedSize());
    }

    // Writes front to back, filling in each pack's byte counts from sizes worked out beforehand;
    // only the footer's position has to wait, and for that the header pack is written twice.
    void write()
    {
        const unsigned long long editUnits = layout_.editUnits;
        const unsigned int kag = layout_.kag;
        DataIO::File::FileDataSink sink(widen(path_).c_str(), false, 1 << 20);
        Packs::RandomIndexPack rip;
        std::unique_ptr<PartitionMetadata> metadata = headerMetadata(static_cast<long long>(editUnits));
        // The metadata is serialized to memory first because the header pack, which comes before
        // it in the file, must state its size.
        DataIO::Memory::MemoryDataSink headerSink;
        metadata->serialize(headerSink, true, PartitionMetadata::PREFACE_FIRST_BY_KEY, true);
        Packs::PartitionPack header = pack(Packs::PartitionPack::HEADER_PARTITION, 0);
        const unsigned long long headerPackBytes = bytesOf(header).size();
        const unsigned long long metadataStart =
            headerPackBytes + Utils::alignBytes(kag, headerPackBytes, 20);
        const unsigned long long metadataBytes = headerSink.serializedSize();
        // The count takes in the fill after the metadata but not the fill between pack and
        // metadata. The header partition starts at 0, so these sizes are also file positions.
        header.headerByteCount(metadataBytes + Utils::alignBytes(kag, metadataStart + metadataBytes, 20));
        largest_ = SOUND_BYTES;
        for (unsigned long long e = 0; e < editUnits; ++e)
            largest_ = std::max(largest_, layout_.pictureBytes(e));
        // One buffer serves all elements: each writes as many bytes from its front as it needs, so
        // it must be as long as the largest value.
        std::vector<unsigned char> payload(largest_, 0x5a);
        // previous starts at 0, the header's position, which is right for the first body
        // partition. streamOffset runs on across partitions.
        unsigned long long previous = 0, streamOffset = 0;
        if (layout_.keepOffsets)
            offsets_.reserve(editUnits);
        // The header first with FooterPartition 0; rewritten at the end.
        writePack(sink, header);
        // The header and footer are listed with SID 0 as they carry no essence; body partitions
        // are listed with 1.
        rip.add(0, 0);
        sink.write(headerSink.rawBuffer(), metadataBytes);
        Utils::kagAlign(sink, kag, 4);
        // With 700 edit units and 300 per partition this makes partitions of 300, 300 and 100.
        for (unsigned long long first = 0; first < editUnits; first += layout_.editUnitsPerPartition) {
            const unsigned long long count = std::min(layout_.editUnitsPerPartition, editUnits - first);
            const unsigned long long at = sink.absoluteOffset();
            Packs::PartitionPack body = pack(Packs::PartitionPack::BODY_PARTITION, at);
            body.previousPartition(previous);
            body.bodySID(1);
            // The essence bytes in all the partitions before this one, the same value from which
            // the segment's entries start.
            body.bodyOffset(streamOffset);
            std::vector<unsigned char> index;
            // With constant only the first body partition has an index; the later ones leave their
            // index SID and byte count unset.
            if (!layout_.constant || first == 0)
                index = segment(first, layout_.constant ? editUnits : count, streamOffset);
            if (!index.empty()) {
                body.indexSID(2);
                // The pack is measured before its index byte count is set, which works because the
                // fields of a partition pack have fixed widths.
                const unsigned long long packBytes = bytesOf(body).size();
                const unsigned long long indexStart =
                    at + packBytes + Utils::alignBytes(kag, at + packBytes, 20);
                body.indexByteCount(index.size() + Utils::alignBytes(kag, indexStart + index.size(), 20));
            }
            writePack(sink, body);
            rip.add(1, at);
            if (!index.empty()) {
                sink.write(index.data(), index.size());
                Utils::kagAlign(sink, kag, 4);
            }
            for (unsigned long long e = first; e < first + count; ++e) {
                // Taken before the picture's key is written, and a position in the file, unlike
                // the stream offsets in the index.
                if (layout_.keepOffsets)
                    offsets_.push_back(sink.absoluteOffset());
                // The returned length includes the fill, so streamOffset moves in step with the
                // sums in segment().
                streamOffset += writeElement(sink, elementKey(PICTURE), payload, layout_.pictureBytes(e));
                streamOffset += writeElement(sink, elementKey(SOUND), payload, SOUND_BYTES);
            }
            previous = at;
        }
        const unsigned long long footerAt = sink.absoluteOffset();
        Packs::PartitionPack footer = pack(Packs::PartitionPack::FOOTER_PARTITION, footerAt);
        // Without any edit units this is still 0, and the footer follows the header directly.
        footer.previousPartition(previous);
        footer.footerPartition(footerAt);
        writePack(sink, footer);
        rip.add(0, footerAt);
        rip.serialize(sink);
        // Must be read before the seek below moves the sink back to the start.
        bytes_ = sink.absoluteOffset();
        // The footer's position is known only now. The pack keeps its length, so writing it again
        // leaves the metadata behind it untouched.
        header.footerPartition(footerAt);
        sink.seek(0);
        header.serialize(sink);
        sink.flush();
    }

    // The fill after the pack is what the alignBytes() sums in write() count on when they place
    // the next item.
    void writePack(DataIO::DataSink& sink, const Packs::PartitionPack& p) const
    {
        p.serialize(sink);
        Utils::kagAlign(sink, layout_.kag, 4);
    }

    // payload must hold at least bytes bytes; write() sees to that by sizing it to largest_.
    unsigned long long writeElement(DataIO::DataSink& sink, const KLV::Key& key,
                                    const std::vector<unsigned char>& payload, unsigned long long bytes) const
    {
        const unsigned long long start = sink.absoluteOffset();
        unsigned char ber[4];
        // A 4-byte BER length is 0x83 and three bytes of size, so a value can have at most
        // 16777215 bytes. The sound's 3840 becomes 83 00 0f 00.
        ByteCoders::codeBER(bytes, 4, ber);
        sink.write(key.rawBuffer(), 16);
        sink.write(ber, 4);
        sink.write(payload.data(), bytes);
        Utils::kagAlign(sink, layout_.kag, 4);
        return sink.absoluteOffset() - start;
    }

    Layout layout_;
    std::string path_;
    unsigned long long bytes_ = 0;
    unsigned long long largest_ = 0;
    std::vector<unsigned long long> offsets_;
};

// A file opened for reading its essence: a source with a buffer of
// bufferSize bytes, a Reader2 and an EssenceReader over the material package.
struct Opened {
    Opened(const EssenceFile& file, int bufferSize)
        : source(widen(file.path()).c_str(), bufferSize),
          reader(source, VelmoraDictionary::standardDictionary(), 65536),
          metadata(reader.firstPartitionWithFinalMetadata()->metadata())
    {
        const ContentStorage* storage = findPreface(*metadata)->contentStorage();
        // essence stays null if the storage holds no material package; the files made here have
        // exactly one.
        for (unsigned int i = 0; i < storage->packagesCount(); ++i)
            if (const MaterialPackage* m = dynamic_cast<const MaterialPackage*>(storage->package(i)))
                essence.reset(new MXFIO::EssenceReader(reader, *findPreface(*metadata), *m, false, true,
                                                       Templates::SharedPtr<MXFIO::ContentStorageProfile>()));
    }
    // The order of these members matters: each is built from those above it, and essence, which
    // uses the reader, is destroyed first.
    DataIO::File::FileDataSource source;
    MXFIO::Reader2 reader;
    Templates::SharedPtr<PartitionMetadata> metadata;
    std::unique_ptr<MXFIO::EssenceReader> essence;
};

// Seconds on the steady clock.
inline double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Seeks to editUnit and reads the first element after it: the seconds that
// took, or a negative number when no element came.
inline double seekAndFirstElement(Opened& opened, long long editUnit)
{
    const double start = now();
    // The seek takes seconds, not edit units: edit unit 250 becomes 250/25, or 10 seconds.
    opened.essence->seek(Templates::Rational<long long>(editUnit, 25));
    MXFIO::EssenceReader::ElementEditUnit unit;
    opened.essence->nextElementEditUnit(4096, unit);
    // The clock is read before the packet is checked, so the check does not count.
    const double seconds = now() - start;
    return unit.packet.get() == nullptr ? -1 : seconds;
}

} // namespace BenchFiles
