/*
 * Walks an MXF source from front to back, one top-level packet for each call of next. The key is
 * peeked first and picks a branch; that branch reads the packet, builds an object from it where
 * there is one to build, and passes ownership to the matching handle method. A partition takes its
 * primer and header metadata along in the same call, so these do not come up as packets of their
 * own. The methods share one read position through impl_, which makes the order of reads matter.
 */
#include "MXFIO/SequentialReader.h"

#include "Exceptions/Exceptions.h"
#include "KLV/Key.h"
#include "KLV/Reader.h"
#include "Metadata/PartitionDictionary.h"

namespace Velmora {
namespace MXFIO {

using Packs::PrimerPack;

// The reader and the end-of-stream tests work on the same source, so it must outlive this object.
struct SequentialReader::Impl {
    VELMORA_CLASS_ALLOCATION

    Impl(DataIO::DataSource& s, Templates::SharedPtr<MetaMetadata::Dictionary> d)
        : source(s), klv(s), dictionary(d), maxSkip(0)
    {
    }

    DataIO::DataSource& source;
    KLV::Reader klv;
    Templates::SharedPtr<MetaMetadata::Dictionary> dictionary;
    // Set by each call of next and read again in loadMetadata, which gets no such argument.
    unsigned long long maxSkip;
};

SequentialReader::SequentialReader(DataIO::DataSource& source,
                                   Templates::SharedPtr<MetaMetadata::Dictionary> dictionary)
    : impl_(new Impl(source, dictionary))
{
}

SequentialReader::~SequentialReader()
{
    delete impl_;
}

// Returns true once a packet has been dispatched, even an unknown one. Handlers run inside the try
// block, so a NotEnoughData thrown by a handler also ends the reading with false.
bool SequentialReader::next(unsigned long long maxSkip)
{
    if (impl_->source.endOfStream())
        return false;
    try {
        impl_->maxSkip = maxSkip;
        unsigned long long skipped = 0;
        // Peeking leaves the packet for the chosen branch to read. Bytes before the key are dealt
        // with here, since readPacket itself tolerates none.
        const KLV::Key key = impl_->klv.peekNextKey(skipped, maxSkip);
        if (Packs::isPartitionPack(key))
            loadPartition();
        else if (KLV::isIndexTableKlvSegment(key))
            loadIndexTableSegment();
        else if (KLV::isEssence(key))
            handleEssence(readPacket());
        else if (Packs::isRandomIndexPack(key))
            loadRIP();
        else if (KLV::isFillItem(key))
            handleFillItem(readPacket());
        else
            handleUnknown(readPacket());
        return true;
    } catch (const Exceptions::NotEnoughData&) {
        return false;
    } catch (const Exceptions::InvalidLength&) {
        // A pack, segment or set cut short by the end of the data fails as
        // too short; the data ended, so that is the end too.
        if (impl_->source.endOfStream())
            return false;
        throw;
    }
}

// A skip limit of 0 means that the packet must start exactly at the current position.
Templates::auto_ptr<KLV::Packet> SequentialReader::readPacket()
{
    unsigned long long skipped = 0;
    return impl_->klv.nextKLV(skipped, 0);
}

// Consumes at most one fill item; any other packet stays unread for the caller.
void SequentialReader::skipFillItem()
{
    unsigned long long skipped = 0;
    if (KLV::isFillItem(impl_->klv.peekNextKey(skipped, 0)))
        readPacket().reset();
}

void SequentialReader::loadPartition()
{
    Templates::auto_ptr<Packs::PartitionPack> pack;
    {
        // The inner scope frees the packet before the header metadata is read.
        Templates::auto_ptr<KLV::Packet> packet = readPacket();
        pack.reset(new Packs::PartitionPack(*packet));
    }
    const unsigned long long headerByteCount = pack->headerByteCount();
    // Stays null when the pack declares no header bytes, so handlePartition must expect that.
    Templates::auto_ptr<Metadata::PartitionMetadata> metadata;
    if (headerByteCount != 0) {
        unsigned long long primerLength = 0;
        // With 1000 header bytes and a primer of 200, loadMetadata gets 800. A fill item skipped
        // ahead of the primer is not part of primerLength.
        Templates::auto_ptr<PrimerPack> primer = loadPrimer(primerLength);
        // A count below the primer's own length leaves no sets to read.
        metadata = loadMetadata(headerByteCount > primerLength ? headerByteCount - primerLength : 0, primer);
    }
    handlePartition(pack, metadata);
}

Templates::auto_ptr<PrimerPack> SequentialReader::loadPrimer(unsigned long long& primerLength)
{
    skipFillItem();
    Templates::auto_ptr<KLV::Packet> packet = readPacket();
    primerLength = packet->klvLength();
    VELMORA_ASSERT(InvalidFormat, packet -> key () == PrimerPack::key (),
                   "This partition does not have a primer at the beginning of the metadata.");
    return Templates::auto_ptr<PrimerPack>(new PrimerPack(*packet));
}

Templates::auto_ptr<Metadata::PartitionMetadata>
SequentialReader::loadMetadata(unsigned long long byteCount, Templates::auto_ptr<PrimerPack> primer)
{
    // The primer goes into the dictionary and the dictionary into the metadata, so neither local
    // pointer may be used afterwards.
    Templates::auto_ptr<Metadata::PartitionDictionary> partitionDictionary(
        new Metadata::PartitionDictionary(impl_->dictionary, primer));
    Templates::auto_ptr<Metadata::PartitionMetadata> metadata(new Metadata::PartitionMetadata(partitionDictionary));
    unsigned long long left = byteCount;
    // With 800 left, a packet of 300 leaves 500; 20 skipped bytes and a packet of 480 then end the
    // loop at exactly 0. A count of 0 gives an empty object, not null.
    while (left > 0) {
        unsigned long long skipped = 0;
        Templates::auto_ptr<KLV::Packet> packet = impl_->klv.nextKLV(skipped, impl_->maxSkip);
        // Compared before subtracting: a packet (with the bytes skipped
        // before it) that does not fit is dropped and ends the metadata.
        if (skipped > left || packet->klvLength() > left - skipped)
            break;
        left -= skipped + packet->klvLength();
        // Packets with other keys still use up the byte count but are not loaded.
        if (KLV::isMXFDefaultLocalSet(packet->key()))
            metadata->load(*packet);
    }
    return metadata;
}

void SequentialReader::loadIndexTableSegment()
{
    Templates::auto_ptr<KLV::Packet> packet = readPacket();
    Templates::auto_ptr<IndexTables::IndexTableSegment> segment(new IndexTables::IndexTableSegment(*packet, nullptr));
    // Freed early so that the raw packet is not held while the handler runs.
    packet.reset();
    handleIndexTableSegment(segment);
}

void SequentialReader::loadRIP()
{
    Templates::auto_ptr<KLV::Packet> packet = readPacket();
    Templates::auto_ptr<Packs::RandomIndexPack> rip(new Packs::RandomIndexPack(*packet));
    packet.reset();
    handleRIP(rip);
}

// The handlers from here on take their argument by value, so an object they ignore is freed on
// return.
void SequentialReader::handlePartition(Templates::auto_ptr<Packs::PartitionPack>,
                                       Templates::auto_ptr<Metadata::PartitionMetadata>)
{
}

void SequentialReader::handleIndexTableSegment(Templates::auto_ptr<IndexTables::IndexTableSegment>) {}

void SequentialReader::handleEssence(Templates::auto_ptr<KLV::Packet>) {}

void SequentialReader::handleRIP(Templates::auto_ptr<Packs::RandomIndexPack>) {}

void SequentialReader::handleFillItem(Templates::auto_ptr<KLV::Packet>) {}

void SequentialReader::handleUnknown(Templates::auto_ptr<KLV::Packet>) {}

} // namespace MXFIO
} // namespace Velmora
