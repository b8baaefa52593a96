/*
 * Gives access to one MXF partition through a KLV reader and data source that belong to the Reader
 * and are shared with it. The partition pack's byte counts fix where the header metadata, the
 * index area and the body lie, one behind the other. Header metadata is loaded on first request
 * and then cached, while index segments and body packets are pulled one per call from wherever the
 * source stands. Because other code can move that source, the pull methods compare its position
 * with the area bounds first and keep the reading state between calls.
 */
#include "MXFIO/Partition.h"

#include "Exceptions/Exceptions.h"
#include "IndexTables/IndexTableSegment.h"
#include "KLV/Key.h"
#include "MXFIO/PositionArithmetic_impl.h"
#include "MXFIO/Reader.h"
#include "MXFIO/Reader2.h"
#include "Metadata/PartitionDictionary.h"
#include "Packs/PrimerPack.h"
#include "Templates/Containers.h"

#include <cstdio>

namespace Velmora {
namespace MXFIO {

namespace {

// Second key accepted as an index table segment, beside the one IndexTableSegment reports.
const unsigned char LEGACY_SEGMENT_KEY[16] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x53, 0x01, 0x01,
                                              0x0d, 0x01, 0x02, 0x01, 0x01, 0x10, 0x00, 0x00};
const unsigned char CATEGORY_2_PREFIX[5] = {0x06, 0x0e, 0x2b, 0x34, 0x02};

// IN_INDEX and IN_BODY name the area last read or sought. ENDED is set by nextBodyKLV alone, and a
// later rewind, seek or read can leave it again.
enum ReadState { NEW = 0, IN_INDEX = 1, IN_BODY = 2, ENDED = 3 };

// Widens byte by byte. The unsigned cast keeps bytes above 0x7f from turning into negative,
// sign-extended characters.
Templates::wstring wide(const char* text)
{
    Templates::wstring result;
    for (; *text != 0; ++text)
        result.push_back(static_cast<unsigned char>(*text));
    return result;
}

// Only the first five bytes decide, so sets of differing kinds and versions pass alike and the
// remaining eleven bytes are left to the loader.
bool headerMetadataSet(const KLV::Key& key)
{
    for (int i = 0; i < 5; ++i) {
        if (key[i] != CATEGORY_2_PREFIX[i])
            return false;
    }
    return true;
}

// Faults of the data that concern one set alone; loading goes on without it.
// The end of the data, and failures of memory or devices, are no such faults.
bool refusesOneSet(const Exceptions::BaseException& e)
{
    // Codes not listed count as a fault of the single set, so a new exception that must stop
    // loading has to be added here.
    switch (e.errorCode()) {
    case Exceptions::NotEnoughData::CODE:
    case Exceptions::BadAlloc::CODE:
    case Exceptions::IOError::CODE:
    case Exceptions::OSError::CODE:
        return false;
    default:
        return true;
    }
}

} // namespace

struct Partition::Impl {
    VELMORA_CLASS_ALLOCATION

    Impl(Reader& r, Templates::auto_ptr<Packs::PartitionPack> p, unsigned long long partitionOffset,
         unsigned long long metadataOffset, unsigned long long skip)
        : reader(r), reader2(dynamic_cast<Reader2*>(&r)), klv(r.klvReader()), source(r.source()),
          dictionary(r.dictionary()), pack(p), skipAllowance(skip),
          metadataDistance(metadataOffset - partitionOffset), partitionOffset(partitionOffset), state(NEW),
          legacyKey(LEGACY_SEGMENT_KEY), indexStart(saturatingAdd(metadataOffset, pack->headerByteCount())),
          bodyStart(saturatingAdd(indexStart, pack->indexByteCount()))
    {
    }

    Reader& reader;
    // Null when the reader does not implement Reader2; nextBodyKLV then leaves out the call for
    // the following partition.
    Reader2* reader2;
    KLV::Reader& klv;
    DataIO::RandomAccessDataSource& source;
    Templates::SharedPtr<MetaMetadata::Dictionary> dictionary;
    // Owned here, and declared before indexStart and bodyStart because members are initialised in
    // declaration order and both read the pack.
    Templates::auto_ptr<Packs::PartitionPack> pack;
    unsigned long long skipAllowance;
    unsigned long long metadataDistance;
    unsigned long long partitionOffset;
    Templates::SharedPtr<Metadata::PartitionMetadata> metadata;
    unsigned int state;
    KLV::Key legacyKey;
    Templates::SharedPtr<PartitionListener> listener;
    // The pack is this partition's own and never changes: its areas are
    // found once, not per packet.
    const unsigned long long indexStart;
    // Computed from indexStart, which must stay declared above it. With metadata at 0x200, 0x1000
    // header bytes and 0x400 index bytes, the index starts at 0x1200 and the body at 0x1600. The
    // additions saturate, so huge counts cannot wrap to a small offset.
    const unsigned long long bodyStart;

    unsigned long long metadataOffset() const { return partitionOffset + metadataDistance; }
    unsigned long long indexOffset() const { return indexStart; }
    unsigned long long bodyOffset() const { return bodyStart; }

    void seek(unsigned long long position)
    {
        if (source.absoluteOffset() != position)
            source.seek(position);
    }

    Templates::auto_ptr<KLV::Packet> next(unsigned long long maxSkip)
    {
        unsigned long long skipped = 0;
        return klv.nextKLV(skipped, maxSkip);
    }

    Templates::SharedPtr<Metadata::PartitionMetadata> load();
    // A set that does not end inside the header metadata would take bytes
    // of what follows, and the sets after it would be lost unseen.
    void requireInside(const KLV::Packet& set, unsigned long long end) const;
};

void Partition::Impl::requireInside(const KLV::Packet& set, unsigned long long end) const
{
    const unsigned long long at = set.keyAbsoluteOffset();
    // A set may end exactly at the limit: with end 0x1200, a set at 0x1100 may take 0x100 bytes
    // but not 0x101. Saturation keeps an enormous length from wrapping round and passing.
    if (saturatingAdd(at, set.klvLength()) <= end)
        return;
    char before[120];
    std::snprintf(before, sizeof before, "The set at 0x%llx (key ", at);
    char after[200];
    std::snprintf(after, sizeof after,
                  ", %llu bytes with key and length) runs past the end of the header metadata of partition (0x%llx) "
                  "at 0x%llx.",
                  set.klvLength(), partitionOffset, end);
    Templates::wstring message = wide(before);
    message += set.key().toString(Types::DOTTED_HEX);
    message += wide(after);
    VELMORA_THROW(InvalidFormat, message.c_str());
}

// Reads the primer pack first, since the dictionary that the sets are loaded with is built from
// it, then walks the packets up to the start of the index area.
Templates::SharedPtr<Metadata::PartitionMetadata> Partition::Impl::load()
{
    seek(metadataOffset());
    try {
        Templates::auto_ptr<KLV::Packet> first = next(skipAllowance);
        if (first->key() != Packs::PrimerPack::key()) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "This partition (0x%llx) does not have a primer pack at the beginning of the metadata.",
                          partitionOffset);
            VELMORA_THROW(InvalidFormat, wide(text).c_str());
        }
        const unsigned long long end = indexOffset();
        requireInside(*first, end);
        Templates::auto_ptr<Packs::PrimerPack> primer(new Packs::PrimerPack(*first));
        first.reset();
        if (listener.get() != nullptr)
            listener->primerPackLoaded(primer.get());
        Templates::auto_ptr<Metadata::PartitionDictionary> partitionDictionary(
            new Metadata::PartitionDictionary(dictionary, primer));
        Templates::SharedPtr<Metadata::PartitionMetadata> loaded(
            new Metadata::PartitionMetadata(partitionDictionary), true);
        // The listener receives the object while it is still empty, before the loop loads the
        // sets.
        if (listener.get() != nullptr)
            listener->partitionMetadataCreated(loaded.get());
        while (source.absoluteOffset() < end) {
            Templates::auto_ptr<KLV::Packet> packet = next(skipAllowance);
            if (headerMetadataSet(packet->key())) {
                // Stays outside the inner try: there its InvalidFormat would count as the fault of
                // one set and be swallowed.
                requireInside(*packet, end);
                try {
                    loaded->load(*packet);
                } catch (const Exceptions::BaseException& e) {
                    // A damaged or unsupported set is left out.
                    if (!refusesOneSet(e))
                        throw;
                }
            } else if (listener.get() != nullptr) {
                // Packets that are not sets go to the listener, or are dropped when there is none.
                listener->headerMetadataKLV(*packet);
            }
        }
        return loaded;
    } catch (const Exceptions::NotEnoughData&) {
        // Data running out at a later set arrives here too, because the inner handler rethrows it
        // with its type intact.
        VELMORA_THROW(InvalidFormat, "Expected Primer Pack");
    }
}

// Takes over the pack but only refers to the reader, which must outlive this object. Nothing is
// read yet.
Partition::Partition(Reader& reader, Templates::auto_ptr<Packs::PartitionPack> pack,
                     unsigned long long partitionOffset, unsigned long long metadataOffset,
                     unsigned long long skipAllowance)
    : impl_(new Impl(reader, pack, partitionOffset, metadataOffset, skipAllowance))
{
}

Partition::~Partition()
{
    delete impl_;
}

// Returns null when the pack declares no header bytes. A load that throws leaves the cache empty,
// so the next call tries again.
Templates::SharedPtr<Metadata::PartitionMetadata> Partition::metadata()
{
    if (impl_->pack->headerByteCount() == 0)
        return Templates::SharedPtr<Metadata::PartitionMetadata>();
    if (impl_->metadata.get() == nullptr)
        impl_->metadata = impl_->load();
    return impl_->metadata;
}

const Packs::PartitionPack& Partition::partitionPack() const
{
    return *impl_->pack;
}

// Turns true when nextBodyKLV finds the end, not when it returns the last packet.
bool Partition::partitionEnded() const
{
    return impl_->state == ENDED;
}

unsigned long long Partition::partitionAbsoluteOffset() const
{
    return impl_->partitionOffset;
}

unsigned long long Partition::metadataAbsoluteOffset() const
{
    return impl_->metadataOffset();
}

unsigned long long Partition::indexTableAbsoluteOffset() const
{
    return impl_->indexOffset();
}

unsigned long long Partition::bodyAbsoluteOffset() const
{
    return impl_->bodyOffset();
}

// Only loading calls the listener, so one set after metadata() has succeeded hears nothing.
void Partition::setPartitionListener(Templates::SharedPtr<PartitionListener> listener)
{
    impl_->listener = listener;
}

// Afterwards the segments are handed out from the first again, and nextBodyKLV moves on to the
// body's start.
void Partition::rewind() const
{
    impl_->state = IN_INDEX;
    impl_->seek(impl_->indexOffset());
}

// Returns null when the partition has no index, when the area is used up, or at a key that is
// neither a segment nor fill.
Templates::auto_ptr<KLV::Packet> Partition::nextIndexTableSegmentsKLV() const
{
    if (impl_->pack->indexSID() == 0 || impl_->pack->indexByteCount() == 0)
        return Templates::auto_ptr<KLV::Packet>();
    const unsigned long long start = impl_->indexOffset();
    const unsigned long long end = impl_->bodyOffset();
    for (;;) {
        // Take an area from 0x1200 to 0x1600 and a source at 0x1700. In state IN_BODY the reading
        // restarts at 0x1200, while in IN_INDEX it is finished and null is returned. At exactly
        // 0x1600 it is finished in either state.
        unsigned long long position = impl_->source.absoluteOffset();
        // Once in the index area, a position at or past its end means that
        // every segment was handed out; only a position before the area
        // (another partition moved the source) starts it again.
        if (impl_->state == IN_INDEX ? position < start : (position < start || position > end)) {
            impl_->seek(start);
            impl_->state = IN_INDEX;
            position = start;
        }
        if (position >= end)
            return Templates::auto_ptr<KLV::Packet>();
        // Reading inside the area, also when a previous read left the
        // source at its start.
        impl_->state = IN_INDEX;
        unsigned long long skipped = 0;
        KLV::Key key = impl_->klv.peekNextKey(skipped, impl_->skipAllowance);
        // The peek may pass over bytes before it finds a key and leaves the source 16 bytes behind
        // that key's start. A key found at or past the end therefore belongs to what follows the
        // index.
        if (impl_->source.absoluteOffset() - 16 >= end)
            return Templates::auto_ptr<KLV::Packet>();
        if (key == IndexTables::IndexTableSegment::key() || key == impl_->legacyKey)
            return impl_->next(impl_->skipAllowance);
        if (!KLV::isFillItem(key)) {
            impl_->state = IN_BODY;
            return Templates::auto_ptr<KLV::Packet>();
        }
        // Fill is read as a packet and dropped at once, then the loop checks the position anew.
        impl_->next(impl_->skipAllowance).reset();
    }
}

Templates::auto_ptr<KLV::Packet> Partition::nextBodyKLV(unsigned long long maxSkip) const
{
    if (impl_->pack->bodySID() == 0)
        return Templates::auto_ptr<KLV::Packet>();
    const unsigned long long bodyStart = impl_->bodyOffset();
    // Moves forward only; a position at or past the body's start is kept, which is how successive
    // calls continue.
    if (impl_->source.absoluteOffset() < bodyStart)
        impl_->seek(bodyStart);
    impl_->state = IN_BODY;
    if (impl_->source.remaining() == 0) {
        impl_->state = ENDED;
        return Templates::auto_ptr<KLV::Packet>();
    }
    // A pointer, so that the key found inside the try block can still be used after it.
    const KLV::Key* key = nullptr;
    try {
        unsigned long long skipped = 0;
        key = &impl_->klv.peekNextKey(skipped, maxSkip);
    } catch (const Exceptions::NotEnoughData&) {
        // A tail too short for a key.
        impl_->state = ENDED;
        return Templates::auto_ptr<KLV::Packet>();
    }
    // A key left peeked by the index area's reading that starts before the
    // body (IndexByteCount ends inside it) is no body packet.
    const unsigned long long peekedAt = impl_->source.absoluteOffset() - 16;
    // With the body at 0x1600 and a key peeked at 0x15f8, the source stands at 0x1608 and passes
    // the position test above, so the key's own start has to be tested.
    if (peekedAt < bodyStart) {
        char text[200];
        std::snprintf(text, sizeof text,
                      "The packet at 0x%llx begins before the body of partition (0x%llx), which starts at 0x%llx.",
                      peekedAt, impl_->partitionOffset, bodyStart);
        VELMORA_THROW(InvalidFormat, wide(text).c_str());
    }
    if (Packs::isPartitionPack(*key)) {
        impl_->state = ENDED;
        const unsigned long long keyOffset = impl_->source.absoluteOffset() - 16;
        const unsigned long long runIn = impl_->reader.runInLength();
        // Reader2 is given offsets counted from the end of the run-in: a key at 0x8040 behind a
        // run-in of 0x40 is passed as 0x8000. The comparison keeps the unsigned subtraction from
        // wrapping.
        if (impl_->reader2 != nullptr && keyOffset >= runIn) {
            impl_->reader2->partitionAtOffset(keyOffset - runIn);
            // Back at the pack, so that the body keeps ending there.
            impl_->seek(keyOffset);
        }
        return Templates::auto_ptr<KLV::Packet>();
    }
    // Unlike in the index area, fill items are handed to the caller.
    return impl_->next(maxSkip);
}

// The offset counts along the stream, of which this partition's body begins at the pack's
// bodyOffset. With bodyOffset 0x5000 and the body at 0x1600, stream offset 0x5200 leads to 0x1800.
// Smaller offsets than bodyOffset throw before the source or the state changes.
void Partition::gotoBodyRelativePosition(unsigned long long streamOffset) const
{
    const Packs::PartitionPack& pack = *impl_->pack;
    if (streamOffset < pack.bodyOffset()) {
        char text[200];
        std::snprintf(text, sizeof text, "Trying to seek to 0x%llx but partition (0x%llx) body starts at %llx",
                      streamOffset, pack.thisPartition(), pack.bodyOffset());
        VELMORA_THROW(InvalidPosition, wide(text).c_str());
    }
    impl_->state = IN_BODY;
    impl_->seek(saturatingAdd(impl_->bodyOffset(), streamOffset - pack.bodyOffset()));
}

} // namespace MXFIO
} // namespace Velmora
