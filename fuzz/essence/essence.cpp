// Whole-file bytes through the essence reader: one reader per package
// (the material package and each file package), read to the end with the
// index tables and in file order, rewound and sought. Besides not crashing,
// every delivered packet starts inside the file, a read in file order
// delivers packets at increasing offsets, and past the end nothing comes.
// On a file whose KLVs tile its bytes and whose partitions the reader finds
// as a plain walk does, also for each file package: read in file order it
// delivers exactly the walk's essence KLVs of its BodySID, a rewind repeats
// the whole first read, and a seek to an edit unit delivers the packet the
// index names (without an index, the start of that edit unit's content
// package; clip-wrapped, the clip).
#include "../FuzzSupport.h"
#include "../PlainKLV.h"

#include "StandardDictionary.h"

#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "GenericContainer/RP224UniversalLabels.h"
#include "MXFIO/ContentStorageProfile.h"
#include "MXFIO/ContentStorageReader.h"
#include "MXFIO/EssenceReader.h"
#include "MXFIO/Partition.h"
#include "MXFIO/Reader2.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/EssenceContainerData.h"
#include "Metadata/Structural/FileDescriptor.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/SourcePackage.h"
#include "Metadata/Structural/Track.h"
#include "Metadata/Structural/TrackableMetadataSet.h"

#include <algorithm>
#include <map>
#include <vector>

using namespace Velmora;
using FuzzSupport::attempt;
using namespace Velmora::Metadata::Structural;
using MXFIO::EssenceReader;

namespace {

const std::size_t MOST_ELEMENTS = 2000;

struct Element {
    unsigned int trackID;
    unsigned long long offset;
    unsigned long long length;
    bool operator==(const Element& o) const { return trackID == o.trackID && offset == o.offset && length == o.length; }
};

// The key lies in the file (the value of a last packet may be cut short).
void inside(const KLV::Packet& packet, size_t size) { FUZZ_CHECK(packet.keyAbsoluteOffset() + 16 <= size); }

std::vector<Element> readAll(EssenceReader& reader, size_t size)
{
    std::vector<Element> out;
    EssenceReader::ElementEditUnit unit;
    while (out.size() < MOST_ELEMENTS) {
        reader.nextElementEditUnit(4096, unit);
        if (unit.packet.get() == nullptr)
            break;
        inside(*unit.packet, size);
        out.push_back({unit.trackID, unit.packet->keyAbsoluteOffset(), unit.packet->length()});
    }
    return out;
}

Templates::SharedPtr<MXFIO::ContentStorageProfile> noProfile()
{
    return Templates::SharedPtr<MXFIO::ContentStorageProfile>();
}

// The file as a plain walk sees it.

struct PlainPartition : PlainKLV::Partition {
    uint64_t offset;
    // Packets of the index area and of the body, as [first, end) of the walk.
    size_t firstIndex, endIndex, firstBody, endBody;
};

struct PlainFile {
    PlainKLV::Walk walk;
    std::vector<PlainPartition> partitions;
    bool ok = false;
};

PlainFile plainFile(const uint8_t* data, size_t size)
{
    PlainFile f;
    f.walk = PlainKLV::walk(data, size);
    if (!f.walk.whole)
        return f;
    const std::vector<PlainKLV::Packet>& packets = f.walk.packets;
    std::vector<size_t> packs;
    for (size_t i = 0; i < packets.size(); ++i)
        if (PlainKLV::isPartitionPack(packets[i].key))
            packs.push_back(i);
    for (size_t k = 0; k < packs.size(); ++k) {
        const PlainKLV::Packet& pack = packets[packs[k]];
        if (pack.length < 64)
            return f;
        const uint8_t* v = data + pack.valueOffset();
        if (PlainKLV::number(v + 8, 8) != pack.offset)
            return f;
        const uint64_t next = k + 1 < packs.size() ? packets[packs[k + 1]].offset : size;
        PlainPartition p;
        if (!PlainKLV::partitionAt(data, f.walk, packs[k], next, p))
            return f;
        p.offset = pack.offset;
        const size_t endOfPartition = k + 1 < packs.size() ? packs[k + 1] : packets.size();
        p.firstIndex = p.indexStart == next ? endOfPartition : f.walk.find(p.indexStart);
        p.firstBody = p.bodyStart == next ? endOfPartition : f.walk.find(p.bodyStart);
        p.endIndex = p.firstBody;
        p.endBody = endOfPartition;
        f.partitions.push_back(p);
    }
    f.ok = !f.partitions.empty();
    return f;
}

// The reader finds the partitions the walk finds, with the same bodies.
bool readerAgrees(MXFIO::Reader2& reader, const PlainFile& plain)
{
    try {
        size_t i = 0;
        for (MXFIO::Partition* p = reader.headerPartition(); p != nullptr; p = reader.nextPartition(p), ++i) {
            if (i >= plain.partitions.size() || p->partitionAbsoluteOffset() != plain.partitions[i].offset ||
                p->bodyAbsoluteOffset() != plain.partitions[i].bodyStart)
                return false;
        }
        return i == plain.partitions.size();
    } catch (const Exceptions::BaseException&) {
        return false;
    }
}

// Delivered in file order: the exact key of a track's number, or an item
// key other than fill that ends in it (byte 13, the element count, aside).
bool namesTrack(const uint8_t* key, const std::vector<unsigned int>& numbers)
{
    const unsigned int n = static_cast<unsigned int>(PlainKLV::number(key + 12, 4));
    for (unsigned int t : numbers) {
        const bool system = (t >> 24) == 0x04;
        const char* prefix = system ? "\x06\x0e\x2b\x34\x02\x05\x01\x01\x0d\x01\x03\x01"
                                    : "\x06\x0e\x2b\x34\x01\x02\x01\x01\x0d\x01\x03\x01";
        if (n == t && std::memcmp(key, prefix, 12) == 0)
            return true;
        if (key[4] == 0x01 && !PlainKLV::isFill(key) && (n & 0xFF00FFFFu) == (t & 0xFF00FFFFu))
            return true;
    }
    return false;
}

std::vector<const PlainKLV::Packet*> bodyPackets(const PlainFile& plain, unsigned int bodySID)
{
    std::vector<const PlainKLV::Packet*> out;
    for (const PlainPartition& p : plain.partitions)
        if (p.bodySID == bodySID && bodySID != 0)
            for (size_t i = p.firstBody; i < p.endBody; ++i)
                out.push_back(&plain.walk.packets[i]);
    return out;
}

// Absolute offset of a stream offset of the BodySID, or false.
bool absoluteOf(const PlainFile& plain, unsigned int bodySID, uint64_t stream, uint64_t& absolute)
{
    for (const PlainPartition& p : plain.partitions) {
        if (p.bodySID != bodySID || stream < p.bodyOffset || stream - p.bodyOffset >= p.bodyEnd - p.bodyStart)
            continue;
        absolute = p.bodyStart + (stream - p.bodyOffset);
        return true;
    }
    return false;
}

struct PlainSegment {
    uint64_t start = 0, duration = 0;
    uint32_t byteCount = 0;
    std::vector<uint64_t> offsets;
};

// The index segments of the IndexSID, every one of them well formed in the
// plain sense; false when some is not (then nothing is judged).
bool plainSegments(const uint8_t* data, const PlainFile& plain, unsigned int indexSID, unsigned int bodySID,
                   std::vector<PlainSegment>& out)
{
    for (const PlainPartition& p : plain.partitions) {
        if (p.indexSID != indexSID || indexSID == 0)
            continue;
        for (size_t i = p.firstIndex; i < p.endIndex; ++i) {
            const PlainKLV::Packet& packet = plain.walk.packets[i];
            if (PlainKLV::isFill(packet.key))
                continue;
            if (!PlainKLV::isIndexSegment(packet.key))
                return false;
            const uint8_t* v = data + packet.offset + packet.head;
            PlainSegment s;
            bool start = false, duration = false;
            unsigned int sliceCount = 0, posTableCount = 0;
            uint64_t at = 0;
            const uint8_t* entries = nullptr;
            uint64_t entriesLength = 0;
            while (at + 4 <= packet.length) {
                const unsigned int tag = static_cast<unsigned int>(PlainKLV::number(v + at, 2));
                const uint64_t n = PlainKLV::number(v + at + 2, 2);
                if (at + 4 + n > packet.length)
                    return false;
                const uint8_t* item = v + at + 4;
                if (tag == 0x3F0C && n == 8)
                    s.start = PlainKLV::number(item, 8), start = true;
                else if (tag == 0x3F0D && n == 8)
                    s.duration = PlainKLV::number(item, 8), duration = true;
                else if (tag == 0x3F05 && n == 4)
                    s.byteCount = static_cast<uint32_t>(PlainKLV::number(item, 4));
                else if ((tag == 0x3F06 || tag == 0x3F07) && n == 4 &&
                         PlainKLV::number(item, 4) != (tag == 0x3F06 ? indexSID : bodySID))
                    return false;
                else if (tag == 0x3F08 && n == 1)
                    sliceCount = item[0];
                else if (tag == 0x3F0E && n == 1)
                    posTableCount = item[0];
                else if (tag == 0x3F0A)
                    entries = item, entriesLength = n;
                at += 4 + n;
            }
            if (at != packet.length || !start || !duration || s.start > (1ull << 40) || s.duration > (1ull << 40))
                return false;
            if (entries != nullptr) {
                if (entriesLength < 8)
                    return false;
                const uint64_t count = PlainKLV::number(entries, 4), size = PlainKLV::number(entries + 4, 4);
                if (size != 11 + 4 * sliceCount + 8 * posTableCount || count * size != entriesLength - 8 ||
                    count != s.duration)
                    return false;
                for (uint64_t e = 0; e < count; ++e)
                    s.offsets.push_back(PlainKLV::number(entries + 8 + e * size + 3, 8));
            }
            out.push_back(s);
        }
    }
    return true;
}

// The stream offset the index gives the edit unit; false when the segments
// do not name one alone.
bool indexedOffset(const std::vector<PlainSegment>& segments, uint64_t editUnit, uint64_t& stream)
{
    bool atZero = false;
    uint32_t zeroCount = 0;
    for (const PlainSegment& s : segments) {
        if (s.start == 0 && (s.duration > 0 || s.byteCount != 0)) {
            if (atZero && s.byteCount != zeroCount)
                return false;
            atZero = true;
            zeroCount = s.byteCount;
        }
    }
    if (atZero && zeroCount != 0) {
        stream = editUnit * zeroCount;
        return true;
    }
    bool found = false;
    for (const PlainSegment& s : segments) {
        if (editUnit < s.start || editUnit - s.start >= s.offsets.size())
            continue;
        const uint64_t o = s.offsets[editUnit - s.start];
        if (found && o != stream)
            return false;
        stream = o;
        found = true;
    }
    return found;
}

void judgeSeeks(MXFIO::Reader2& reader, EssenceContainerData& data, const PlainFile& plain, const uint8_t* bytes,
                const std::vector<const PlainKLV::Packet*>& body)
{
    if (body.empty() || data.bodySID() == nullptr)
        return;
    // The reader takes the first key of the first partition's body; an
    // empty first body gives it none of the essence.
    for (const PlainPartition& p : plain.partitions) {
        if (p.bodySID != data.bodySID()->value())
            continue;
        if (p.firstBody == p.endBody)
            return;
        break;
    }
    const unsigned int bodySID = data.bodySID()->value();
    const unsigned int indexSID = data.indexSID() != nullptr ? data.indexSID()->value() : 0;
    const SourcePackage* package = dynamic_cast<const SourcePackage*>(data.linkedPackage());
    const FileDescriptor* descriptor = package ? dynamic_cast<const FileDescriptor*>(package->descriptor()) : nullptr;
    if (descriptor == nullptr || descriptor->essenceContainer() == nullptr)
        return;
    using namespace GenericContainer::RP224UniversalLabels;
    EssenceContainerInfo info;
    try {
        info = essenceContainerInfo(*descriptor->essenceContainer());
    } catch (const Exceptions::BaseException&) {
        return;
    }
    // A label the table does not know leaves the wrapping to the first
    // packet's size; a body with its first key more than once is framed.
    if (info.kind == EC_UNKNOWN &&
        std::count_if(body.begin(), body.end(), [&](const PlainKLV::Packet* p) {
            return std::memcmp(p->key, body.front()->key, 16) == 0;
        }) < 2)
        return;
    MXFIO::ContentStorageReader container(reader, data, true, true, noProfile());
    // Read as clip-wrapped by the first packet's size after all: not judged.
    if (info.kind == EC_UNKNOWN && (container.duration() == 1 || container.duration() < 0))
        return;
    if (info.wrapping == CLIP_WRAPPED) {
        // Every seek restarts the clip, the body's first packet.
        for (long long e : {0LL, 1LL}) {
            if (!container.seek(e))
                continue;
            Templates::auto_ptr<KLV::Packet> first = container.nextKLV(4096);
            FUZZ_CHECK(first.get() != nullptr && first->keyAbsoluteOffset() == body.front()->offset);
        }
        return;
    }
    bool indexed = false;
    for (const PlainKLV::Packet& p : plain.walk.packets)
        indexed = indexed || PlainKLV::isIndexSegment(p.key);
    std::vector<uint64_t> wanted;
    std::vector<PlainSegment> segments;
    if (!indexed) {
        // Without an index, edit unit e starts at the e-th packet with the
        // body's first key.
        if (PlainKLV::isFill(body.front()->key))
            return;
        for (const PlainKLV::Packet* p : body)
            if (std::memcmp(p->key, body.front()->key, 16) == 0)
                wanted.push_back(p->offset);
    } else if (!plainSegments(bytes, plain, indexSID, bodySID, segments)) {
        return;
    }
    uint64_t span = wanted.size();
    for (const PlainSegment& s : segments)
        span = std::max<uint64_t>(span, s.start + s.offsets.size());
    for (uint64_t e : {uint64_t(0), uint64_t(1), span / 2, span ? span - 1 : 0, span, span + 1}) {
        uint64_t absolute = 0;
        bool named = false;
        if (!indexed) {
            named = e < wanted.size();
            absolute = named ? wanted[e] : 0;
        } else {
            uint64_t stream = 0;
            if (!indexedOffset(segments, e, stream) || !absoluteOf(plain, bodySID, stream, absolute) ||
                plain.walk.find(absolute) == plain.walk.packets.size())
                continue;
            named = true;
        }
        const bool placed = container.seek(static_cast<long long>(e));
        if (!indexed && !named) {
            FUZZ_CHECK(!placed);
            continue;
        }
        if (!placed)
            continue;
        Templates::auto_ptr<KLV::Packet> first = container.nextKLV(4096);
        FUZZ_CHECK(first.get() != nullptr && first->keyAbsoluteOffset() == absolute);
    }
}

// The properties a well-formed file owes to each of its file packages, each
// judged unless the reader refuses the file first.
void judgeFilePackage(MXFIO::Reader2& reader, const Preface& preface, const SourcePackage& package,
                      const PlainFile& plain, const uint8_t* bytes, size_t size)
{
    const ContentStorage* storage = preface.contentStorage();
    EssenceContainerData* data =
        storage != nullptr && package.packageUID() ? storage->essenceContainerData(*package.packageUID()) : nullptr;
    if (data == nullptr || data->bodySID() == nullptr)
        return;
    const std::vector<const PlainKLV::Packet*> body = bodyPackets(plain, data->bodySID()->value());

    attempt([&] {
        EssenceReader essence(reader, preface, package, false, true, noProfile());
        std::vector<unsigned int> numbers;
        for (unsigned int id : essence.essenceTrackIDs()) {
            const Track* track = package.track(Types::UInt32(id));
            if (track != nullptr && track->trackNumber() != nullptr)
                numbers.push_back(track->trackNumber()->value());
        }
        if (!essence.indexTableHandlingMode(EssenceReader::IGNORE_INDEX_TABLES))
            return;
        const std::vector<Element> inFileOrder = readAll(essence, size);
        std::vector<uint64_t> expected;
        for (const PlainKLV::Packet* p : body)
            if (expected.size() < MOST_ELEMENTS && namesTrack(p->key, numbers))
                expected.push_back(p->offset);
        FUZZ_CHECK(inFileOrder.size() == expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            FUZZ_CHECK(inFileOrder[i].offset == expected[i]);
        essence.rewind();
        FUZZ_CHECK(readAll(essence, size) == inFileOrder);
    });
    attempt([&] {
        EssenceReader essence(reader, preface, package, false, true, noProfile());
        const std::vector<Element> first = readAll(essence, size);
        essence.rewind();
        FUZZ_CHECK(readAll(essence, size) == first);
    });
    attempt([&] { judgeSeeks(reader, *data, plain, bytes, body); });
}

void readPackage(MXFIO::Reader2& reader, const Preface& preface, const GenericPackage& package, size_t size)
{
    EssenceReader essence(reader, preface, package, false, true, noProfile());
    if (readAll(essence, size).size() < MOST_ELEMENTS) {
        EssenceReader::ElementEditUnit unit;
        essence.nextElementEditUnit(4096, unit);
        FUZZ_CHECK(unit.packet.get() == nullptr);
    }
    // A rewind reads the package again (on a damaged file the partitions met
    // so far may change which ones the walk finds, so not always the same
    // elements).
    essence.rewind();
    readAll(essence, size);

    const Templates::Rational<long long> duration = essence.duration();
    const Templates::Rational<long long> times[] = {Templates::Rational<long long>(0),
                                                    Templates::Rational<long long>(1, 25), duration,
                                                    Templates::Rational<long long>(-1, 25)};
    for (const Templates::Rational<long long>& t : times) {
        essence.seek(t);
        EssenceReader::ElementEditUnit unit;
        essence.nextElementEditUnit(4096, unit);
        if (unit.packet.get() != nullptr)
            inside(*unit.packet, size);
    }

    if (essence.indexTableHandlingMode(EssenceReader::IGNORE_INDEX_TABLES)) {
        essence.rewind();
        const std::vector<Element> inFileOrder = readAll(essence, size);
        for (std::size_t i = 1; i < inFileOrder.size(); ++i)
            FUZZ_CHECK(inFileOrder[i - 1].offset < inFileOrder[i].offset);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        DataIO::Memory::MemoryDataSource source(data, size);
        MXFIO::Reader2 reader(source, VelmoraDictionary::standardDictionary(), 65536);
        MXFIO::Partition* partition = reader.firstPartitionWithFinalMetadata();
        if (partition == nullptr)
            return 0;
        Templates::SharedPtr<Metadata::PartitionMetadata> metadata = partition->metadata();
        if (metadata.get() == nullptr)
            return 0;
        const Preface* preface = findPreface(*metadata);
        const ContentStorage* storage = preface != nullptr ? preface->contentStorage() : nullptr;
        if (storage == nullptr)
            return 0;
        for (unsigned int i = 0; i < storage->packagesCount() && i < 8; ++i) {
            const GenericPackage* package = storage->package(i);
            if (package != nullptr)
                attempt([&] { readPackage(reader, *preface, *package, size); });
        }

        // A reader of its own, which meets every partition before any essence.
        const PlainFile plain = plainFile(data, size);
        MXFIO::Reader2 judged(source, VelmoraDictionary::standardDictionary(), 65536);
        if (!plain.ok || !readerAgrees(judged, plain))
            return 0;
        MXFIO::Partition* final = judged.firstPartitionWithFinalMetadata();
        Templates::SharedPtr<Metadata::PartitionMetadata> judgedMetadata =
            final != nullptr ? final->metadata() : Templates::SharedPtr<Metadata::PartitionMetadata>();
        const Preface* judgedPreface = judgedMetadata.get() ? findPreface(*judgedMetadata) : nullptr;
        const ContentStorage* judgedStorage = judgedPreface ? judgedPreface->contentStorage() : nullptr;
        for (unsigned int i = 0; judgedStorage != nullptr && i < judgedStorage->packagesCount() && i < 8; ++i) {
            const SourcePackage* package = dynamic_cast<const SourcePackage*>(judgedStorage->package(i));
            if (package != nullptr)
                judgeFilePackage(judged, *judgedPreface, *package, plain, data, size);
        }
    } catch (const Exceptions::BaseException&) {
    }
    return 0;
}
