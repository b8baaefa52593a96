/*
 * Writes a file unit by unit to a sink and later patches values that were not known when their
 * bytes went out. Each writeUnit pulls one unit from the base class into a chain, notes the
 * constant-size index segments in it and pushes the chain to the sink. While the unit is built,
 * the listener callbacks of Impl collect partition packs and future updaters, keyed by position.
 * finishWork uses the updaters and noted segments to overwrite bytes in a seekable sink, and
 * updatePartition rewrites one pack with its header metadata at its first size.
 */
#include "MXFIO/Creator.h"

#include "ByteCoders/BER.h"
#include "DataIO/Chain.h"
#include "DataIO/ChainDataSinkAdapter.h"
#include "DataIO/ChainSinkDataAdapter.h"
#include "DataIO/DataSink.h"
#include "DataIO/Memory/MemoryBlockFactory.h"
#include "DataIO/RandomAccessDataSink.h"
#include "Exceptions/Exceptions.h"
#include "IndexTables/IndexTableSegment.h"
#include "KLV/Key.h"
#include "MXFIO/CreatorListener.h"
#include "MXFIO/FutureUpdater.h"
#include "Metadata/PartitionMetadataUtilities.h"
#include "Packs/PackCoding_impl.h"
#include "Types/LocalTag.h"
#include "Utils/Padding.h"

namespace Velmora {
namespace MXFIO {

namespace {
const unsigned long long REWRITE_BLOCK_SIZE = 10240;
const unsigned char FILL_BER_SIZE = 4;
// The smallest fill item with a 4-byte length.
const unsigned long long MINIMUM_FILL = 16 + FILL_BER_SIZE;

// A gap that is empty or holds a fill item.
bool fillable(unsigned long long gap)
{
    // A gap of 1 to 19 bytes cannot be filled, since key and length alone take 20; a gap of
    // exactly 20 is a fill item with an empty value.
    return gap == 0 || gap >= MINIMUM_FILL;
}

bool isTag(const unsigned char* bytes, const Types::LocalTag& tag) { return bytes[0] == tag[0] && bytes[1] == tag[1]; }

// A constant-size index segment as written: where its IndexDuration value
// lies (pack position of the byte) and what it says.
struct ConstantSegment {
    unsigned long long indexSID;
    unsigned long long bodySID;
    unsigned long long start;
    // Relative to where the sink stood when the Creator was built; startOffset is added before
    // seeking.
    unsigned long long durationAt;
    // Zero marks a segment that still needs its duration patched.
    unsigned long long duration;
};

// The constant-size segments among index bytes written at `position`: KLVs
// of the segment key, read as the local set of fixed tags they are.
void constantSegments(const Templates::vector<unsigned char>& bytes, unsigned long long position,
                      Templates::vector<ConstantSegment>& found)
{
    using Tags = IndexTables::IndexTableLocalTag;
    unsigned long long at = 0;
    // The subtraction cannot wrap, because each round leaves `at` no greater than the size. A
    // remainder of 17 bytes or fewer ends the scan.
    while (bytes.size() - at > 17) {
        const unsigned char* klv = &bytes[at];
        const unsigned char berSize = ByteCoders::decodeBERSize(klv[16]);
        // Nine bytes are one prefix byte and an eight-byte length, the most that fits the 64-bit
        // variable. The second test keeps the length field inside the buffer before it is decoded.
        if (berSize > 9 || bytes.size() - at < 16ULL + berSize)
            return;
        unsigned long long length = 0;
        ByteCoders::decodeBER(klv + 16, berSize, length);
        const unsigned long long valueAt = at + 16 + berSize;
        // Compared with the bytes left rather than by adding to valueAt, so a huge length cannot
        // wrap around and pass.
        if (length > bytes.size() - valueAt)
            return;
        if (KLV::isIndexTableKlvSegment(KLV::Key(klv))) {
            ConstantSegment segment = {0, 0, 0, 0, 0};
            bool constant = false, hasDuration = false;
            // Each item is a 2-byte tag, a 2-byte size and the value, so fewer than 4 remaining
            // bytes cannot start another one.
            for (unsigned long long item = valueAt; valueAt + length - item >= 4;) {
                const unsigned char* tag = &bytes[item];
                const unsigned int size = static_cast<unsigned int>(Packs::Detail::getBigEndian(tag + 2, 2));
                if (size > valueAt + length - item - 4)
                    break;
                const unsigned char* value = tag + 4;
                // A non-zero EditUnitByteCount is what makes the segment constant-size; with zero
                // or no such item it is not recorded.
                if (isTag(tag, Tags::editUnitByteCount()) && size == 4)
                    constant = Packs::Detail::getBigEndian(value, 4) != 0;
                else if (isTag(tag, Tags::indexSID()) && size == 4)
                    segment.indexSID = Packs::Detail::getBigEndian(value, 4);
                else if (isTag(tag, Tags::bodySID()) && size == 4)
                    segment.bodySID = Packs::Detail::getBigEndian(value, 4);
                else if (isTag(tag, Tags::indexStartPosition()) && size == 8)
                    segment.start = Packs::Detail::getBigEndian(value, 8);
                else if (isTag(tag, Tags::indexDuration()) && size == 8) {
                    segment.duration = Packs::Detail::getBigEndian(value, 8);
                    // Skips the item's tag and size to reach the value: with position 1000 and
                    // item 40, the duration lies at 1044.
                    segment.durationAt = position + (item + 4);
                    // Kept apart from the value, because a duration of 0 is valid here and is the
                    // very case to be patched.
                    hasDuration = true;
                }
                item += 4 + size;
            }
            if (constant && hasDuration)
                found.push_back(segment);
        }
        // KLVs with other keys are stepped over in the same way, so they do not end the scan.
        at = valueAt + length;
    }
}

} // namespace

struct Creator::Impl : public CreatorListener {
    VELMORA_CLASS_ALLOCATION

    Impl(Templates::SharedPtr<Metadata::PartitionMetadata> m, DataIO::DataSink& s)
        : metadata(m), sink(s), adapter(s), footerOffset(0), startOffset(s.absoluteOffset()), failed(false)
    {
    }

    // Remembers the pack twice: as the current unit's pack for recordIndexSegments, and by
    // position for updatePartition. The footer offset is taken from the latest pack reported, so
    // updatePartition gives older packs the value that the last one carried.
    void partitionPackWritten(unsigned long long position, Templates::SharedPtr<Packs::PartitionPack> pack,
                              unsigned long long byteCount) override
    {
        unitPack = pack;
        unitPackPosition = position;
        unitPackByteCount = byteCount;
        footerOffset = pack->footerPartition();
        PackField field;
        field.pack = pack;
        field.packByteCount = byteCount;
        offsetPartitionPacksMap_.insert(PartitionPacks::value_type(position, field));
    }

    void futureUpdaterCreated(unsigned long long position, Templates::SharedPtr<FutureUpdater> updater) override
    {
        // The position is kept as the key because finishWork hands it back to the updater.
        updaters.insert(Updaters::value_type(position, updater));
    }

    typedef Templates::map<unsigned long long, Templates::SharedPtr<FutureUpdater>> Updaters;

    void refuseAfterFailure() const
    {
        VELMORA_ASSERT(InvalidState, !failed, "A previous writeUnit failed; the output is incomplete.");
    }

    // The constant-size index segments of the partition this unit wrote,
    // whose pack is first in it.
    void recordIndexSegments(const DataIO::Chain& chain)
    {
        // Taken and cleared at once, so that a pack is used for one unit only.
        Templates::SharedPtr<Packs::PartitionPack> pack = unitPack;
        unitPack.reset();
        if (!pack.get() || pack->indexByteCount() == 0)
            return;
        // Index bytes follow the pack with its fill and the header metadata: a 512-byte pack and
        // 15872 header bytes put them at 16384 in the unit.
        const unsigned long long from = unitPackByteCount + pack->headerByteCount();
        const unsigned long long size = pack->indexByteCount();
        // Both tests avoid a sum that could wrap. A unit that does not hold the whole index area
        // records nothing.
        if (chain.data_size() < from || chain.data_size() - from < size)
            return;
        Templates::vector<unsigned char> bytes;
        bytes.reserve(static_cast<size_t>(size));
        unsigned long long skip = from;
        // The index area may span several slices. With from = 300 and slices of 200 bytes, the
        // first is passed over, leaving skip = 100, and copying starts at byte 100 of the second.
        for (DataIO::Chain::const_iterator it = chain.begin(); it != chain.end() && bytes.size() < size; ++it) {
            const unsigned long long sliceSize = (*it)->size();
            if (skip >= sliceSize) {
                skip -= sliceSize;
                continue;
            }
            const unsigned long long wanted = size - bytes.size();
            const unsigned long long take = sliceSize - skip < wanted ? sliceSize - skip : wanted;
            bytes.insert(bytes.end(), (*it)->begin() + skip, (*it)->begin() + skip + take);
            skip = 0;
        }
        constantSegments(bytes, unitPackPosition + from, segments);
    }

    void completeIndexDurations(DataIO::RandomAccessDataSink& sink)
    {
        // A constant-size segment written before the end of its essence says
        // IndexDuration 0; a copy written after it (the footer's) knows the
        // duration, and readers that take the first copy need it there too.
        typedef Templates::vector<ConstantSegment> Segments;
        typedef Templates::map<Templates::pair<unsigned long long, unsigned long long>,
                               Templates::map<unsigned long long, unsigned long long>>
            Known;
        Known known; // (IndexSID, BodySID) -> start -> duration
        // The known durations are gathered in a first pass because the copy that has the value
        // usually comes later in the file than the one that lacks it. If several copies share a
        // start, the last one wins.
        for (Segments::const_iterator it = segments.begin(); it != segments.end(); ++it)
            if (it->duration != 0)
                known[Templates::pair<unsigned long long, unsigned long long>(it->indexSID, it->bodySID)]
                     [it->start] = it->duration;
        for (Segments::const_iterator it = segments.begin(); it != segments.end(); ++it) {
            if (it->duration != 0)
                continue;
            Known::const_iterator stream = known.find(
                Templates::pair<unsigned long long, unsigned long long>(it->indexSID, it->bodySID));
            // Without a copy for the same stream and start position, the written 0 stays.
            if (stream == known.end())
                continue;
            Templates::map<unsigned long long, unsigned long long>::const_iterator copy =
                stream->second.find(it->start);
            if (copy == stream->second.end())
                continue;
            // The value keeps its 8-byte size, so only these bytes change and the tag, size and
            // following items stay as they are.
            unsigned char bytes[8];
            Packs::Detail::putBigEndian(bytes, copy->second, 8);
            const unsigned long long target = startOffset + it->durationAt;
            const unsigned long long reached = sink.seek(target);
            VELMORA_ASSERT(InvalidValue, reached == target, "Patch position lies beyond the end of the sink");
            sink.write(bytes, 8);
        }
    }

    // The pull creator has moved past the unit already: a unit the sink
    // refused leaves a hole.
    void push(DataIO::Chain& chain)
    {
        // Once set, the flag makes further writeUnit calls throw, as later units would land at
        // positions that no longer match the ones reported.
        try {
            adapter.write(chain);
        } catch (...) {
            failed = true;
            throw;
        }
    }

    Templates::SharedPtr<Metadata::PartitionMetadata> metadata;
    DataIO::DataSink& sink;
    DataIO::ChainSinkDataAdapter adapter;
    PartitionPacks offsetPartitionPacksMap_;
    unsigned long long footerOffset;
    // Sink offset at construction, the origin to which finishWork adds its patch positions.
    unsigned long long startOffset;
    Updaters updaters;
    bool failed;
    // The pack reported during the unit being written.
    Templates::SharedPtr<Packs::PartitionPack> unitPack;
    unsigned long long unitPackPosition = 0;
    unsigned long long unitPackByteCount = 0;
    // Every constant-size index segment written, in file order.
    Templates::vector<ConstantSegment> segments;
};

Creator::Creator(Templates::SharedPtr<Metadata::PartitionMetadata> metadata, DataIO::DataSink& sink,
                 unsigned long long metadataSpareSpace, unsigned long long metadataMaximumSpace)
    : PullCreator(metadata, metadataSpareSpace, metadataMaximumSpace, sink.absoluteOffset()),
      impl_(new Impl(metadata, sink))
{
    // From here on the base class reports packs and updaters to Impl, so this must come before the
    // first unit is pulled.
    addListener(impl_);
}

Creator::~Creator()
{
    // The base class outlives this body, so the listener is unregistered before it is deleted.
    removeListener(impl_);
    delete impl_;
}

Creator::Status Creator::writeUnit(Packs::PartitionPack::PartitionStatus status)
{
    impl_->refuseAfterFailure();
    DataIO::Chain chain;
    // Clears any pack left from an earlier unit, so recordIndexSegments sees only one reported by
    // the nextUnit call below.
    impl_->unitPack.reset();
    const Status state = nextUnit(status, chain);
    // Reads the chain before push hands it to the sink adapter.
    impl_->recordIndexSegments(chain);
    impl_->push(chain);
    return state;
}

// Same steps and order as the overload above; only the argument that selects the partition status
// differs.
Creator::Status Creator::writeUnit(bool closing)
{
    impl_->refuseAfterFailure();
    DataIO::Chain chain;
    impl_->unitPack.reset();
    const Status state = nextUnit(closing, chain);
    impl_->recordIndexSegments(chain);
    impl_->push(chain);
    return state;
}

const Creator::PartitionPacks& Creator::partitionPacks() const
{
    return impl_->offsetPartitionPacksMap_;
}

// The given sink must hold the written output at the same offsets as the original one, since
// targets are counted from startOffset.
void Creator::finishWork(DataIO::RandomAccessDataSink& sink)
{
    for (Impl::Updaters::iterator it = impl_->updaters.begin(); it != impl_->updaters.end(); ++it) {
        FutureUpdater& updater = *it->second;
        // An updater that is not ready is passed over, and its bytes stay as first written.
        if (!updater.ready())
            continue;
        DataIO::Chain chain;
        unsigned long long patchPosition = 0;
        updater.update(it->first, patchPosition, chain);
        const unsigned long long target = impl_->startOffset + patchPosition;
        // A seek clamped to the end would put the bytes in the wrong place.
        const unsigned long long reached = sink.seek(target);
        VELMORA_ASSERT(InvalidValue, reached == target, "Patch position lies beyond the end of the sink");
        DataIO::ChainSinkDataAdapter(sink).write(chain);
    }
    impl_->completeIndexDurations(sink);
}

// Writes at the sink's current position and does not seek, so the caller must first place the sink
// at the partition. Call it once the pack carrying the final footer offset has been reported. A
// false return means the new form does not fit the old size and nothing was written, though the
// pack object already has its new key and footer offset.
bool Creator::updatePartition(unsigned long long offset, Packs::PartitionPack::PartitionStatus status)
{
    PartitionPacks::iterator it = impl_->offsetPartitionPacksMap_.find(offset);
    VELMORA_ASSERT(InvalidValue, it != impl_ -> offsetPartitionPacksMap_.end (), "Invalid partition offset");
    Packs::PartitionPack& pack = *it->second.pack;
    const unsigned long long packByteCount = it->second.packByteCount;
    pack.key(Packs::buildPartitionPackKey(pack.partitionKind(), status));
    pack.footerPartition(impl_->footerOffset);

    // The rewrite covers exactly the bytes first written: the pack with its
    // fill, then HeaderByteCount bytes of metadata and fill.
    Metadata::PartitionMetadata& metadata = *impl_->metadata;
    const unsigned long long headerByteCount = pack.headerByteCount();
    const unsigned long long serialized = metadata.serializedSize(true, true);
    // The metadata may shrink or grow within its old space if the rest can be filled: 16000 bytes
    // in 16384 leave 384 for fill, while 16370 leave 14 and are refused.
    if (headerByteCount == 0 || headerByteCount < serialized || !fillable(headerByteCount - serialized))
        return false;
    const unsigned long long packBytes = pack.serializedSize();
    if (packBytes > packByteCount || !fillable(packByteCount - packBytes))
        return false;

    DataIO::Chain chain;
    // Sets the offset that the serializers see as their starting point; it does not move the sink.
    const unsigned long long start = offset == 0 && !runInKagAligned() ? 0 : impl_->sink.absoluteOffset();
    DataIO::ChainDataSinkAdapter bytes(DataIO::Memory::MemoryBlockFactory::instance(), chain, start,
                                       REWRITE_BLOCK_SIZE);
    pack.serialize(bytes);
    if (packByteCount != packBytes)
        Utils::writeFillKLV(bytes, packByteCount - packBytes, FILL_BER_SIZE);
    metadata.serialize(bytes, true, serializationOrder(), true);
    if (headerByteCount != serialized)
        Utils::writeFillKLV(bytes, headerByteCount - serialized, FILL_BER_SIZE);
    // Checked while the bytes are still only in memory, so a mismatch throws before the sink is
    // touched and cannot overwrite what follows the header.
    VELMORA_ASSERT(InvalidState, bytes.absoluteOffset() - start == packByteCount + headerByteCount,
                   "The rewritten partition differs in size from its first form");
    impl_->adapter.write(chain);
    return true;
}

bool Creator::updatePartition(unsigned long long offset, bool closing)
{
    // Derives the status from the metadata and the closing flag, then does the same rewrite.
    return updatePartition(offset, Metadata::verifyPartitionMetadataStatus(*impl_->metadata, closing));
}

} // namespace MXFIO
} // namespace Velmora
