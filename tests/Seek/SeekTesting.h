// What the seek tests share: ffprobe's packets of a fixture, the stream
// identifiers of a file, and a Seeker over a reader of bytes in memory.
#pragma once

#include "PartitionTesting.h"
#include "TestSupport.h"

#include "DataIO/Memory/MemoryDataSource.h"
#include "MXFIO/Partition.h"
#include "MXFIO/Reader2.h"
#include "MXFIO/Seeker.h"

#include <memory>
#include <string>
#include <vector>

namespace SeekTesting {

using Bytes = PartitionTesting::Bytes;

using VelmoraTest::OutsidePacket;
using VelmoraTest::outsidePackets;

// The first non-zero BodySID and IndexSID of the file's partition packs.
struct StreamIDs {
    unsigned int bodySID = 0;
    unsigned int indexSID = 0;
};
StreamIDs streamIDs(const Bytes& file);

// The track number of a key (its last four bytes).
unsigned int trackNumber(const Velmora::KLV::Key& key);
// Is the item type of a track number that of a picture (or compound) or sound element?
bool isPictureItem(unsigned int trackNumber);
bool isSoundItem(unsigned int trackNumber);

// The first body partition of the BodySID, walking from the header.
Velmora::MXFIO::Partition* firstBody(Velmora::MXFIO::Reader& reader, unsigned int bodySID);

// From the stream offset, the partition that holds it and then the first
// KLV whose masked track number is track's: its key offset and value length.
// False when no partition holds the offset or no such KLV follows in it.
bool locate(Velmora::MXFIO::Partition& partition, unsigned long long streamOffset,
            unsigned int track, unsigned long long& keyOffset, unsigned long long& length);

// A file's bytes, a source over them and a reader of either kind.
struct Opened {
    Opened(const Bytes& bytes, bool reader2);
    Bytes bytes;
    Velmora::DataIO::Memory::MemoryDataSource source;
    std::unique_ptr<Velmora::MXFIO::Reader> reader;
};

} // namespace SeekTesting
