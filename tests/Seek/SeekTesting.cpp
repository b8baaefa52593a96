/*
 * Gives the seek tests their view of a file: stream identifiers come from walking its partition
 * packs, while partitions and elements are found through a reader that Opened sets up over bytes
 * in memory. A test usually takes the body identifier from streamIDs, gets a partition from
 * firstBody or a Seeker, and hands it to locate. locate positions the partition itself and reads
 * on from there, so it moves the shared source.
 */
#include "SeekTesting.h"

#include "StandardDictionary.h"
#include "TestSupport.h"

#include "KLV/Reader.h"
#include "Packs/PartitionPack.h"

using namespace Velmora;

namespace SeekTesting {

StreamIDs streamIDs(const Bytes& file)
{
    StreamIDs ids;
    for (const PartitionTesting::PackRow& row : PartitionTesting::straightWalk(file).partitions) {
        // Zero means not found yet, so the two identifiers may come from different partitions.
        if (ids.bodySID == 0)
            ids.bodySID = row.bodySID;
        if (ids.indexSID == 0)
            ids.indexSID = row.indexSID;
    }
    return ids;
}

unsigned int trackNumber(const KLV::Key& key)
{
    // Big-endian: the bytes 15 01 05 00 give 0x15010500.
    return (static_cast<unsigned int>(key[12]) << 24) | (static_cast<unsigned int>(key[13]) << 16) |
           (static_cast<unsigned int>(key[14]) << 8) | key[15];
}

bool isPictureItem(unsigned int track)
{
    // CP picture, GC picture, GC compound (DV).
    return (track >> 24) == 0x05 || (track >> 24) == 0x15 || (track >> 24) == 0x18;
}
bool isSoundItem(unsigned int track) { return (track >> 24) == 0x06 || (track >> 24) == 0x16; }

MXFIO::Partition* firstBody(MXFIO::Reader& reader, unsigned int bodySID)
{
    MXFIO::Partition* header = reader.headerPartition();
    if (header == nullptr)
        return nullptr;
    return header->partitionPack().bodySID() == bodySID ? header : reader.nextPartition(header, bodySID);
}

bool locate(MXFIO::Partition& partition, unsigned long long streamOffset, unsigned int track,
            unsigned long long& keyOffset, unsigned long long& length)
{
    partition.gotoBodyRelativePosition(streamOffset);
    for (;;) {
        Templates::auto_ptr<KLV::Packet> packet = partition.nextBodyKLV(4096);
        if (packet.get() == nullptr)
            return false;
        // The mask ignores the second byte, so 0x15010500 also matches 0x15020500.
        if ((trackNumber(packet->key()) & 0xFF00FFFFu) == (track & 0xFF00FFFFu) && KLV::isEssence(packet->key())) {
            keyOffset = packet->keyAbsoluteOffset();
            length = packet->length();
            return true;
        }
        packet->value().discard();
    }
}

// The source points into the member copy, not the argument, so bytes must stay declared before
// source.
Opened::Opened(const Bytes& b, bool reader2) : bytes(b), source(bytes.data(), bytes.size())
{
    if (reader2)
        reader.reset(new MXFIO::Reader2(source, VelmoraDictionary::standardDictionary(), 65536));
    else
        reader.reset(new MXFIO::Reader(source, VelmoraDictionary::standardDictionary(), 65536));
}

} // namespace SeekTesting
