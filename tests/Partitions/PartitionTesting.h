// What the partition tests share: fixture bytes, the layout of a file found
// by a straight KLV walk, damaged variants made in memory, and a reader over
// bytes in memory.
#pragma once

#include "DataIO/Memory/MemoryDataSource.h"
#include "MXFIO/Partition.h"
#include "MXFIO/Reader2.h"

#include "TestSupport.h"

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace PartitionTesting {

using Bytes = std::vector<unsigned char>;

inline Bytes fileBytes(const std::string& name) { return VelmoraTest::fixtureBytes(name); }
inline std::vector<std::string> fixtures() { return VelmoraTest::mxfFixtures(); }

// One partition pack as found in the file.
struct PackRow {
    unsigned long long offset; // absolute
    int kind;
    bool open;
    bool complete;
    unsigned long long thisPartition, previousPartition, footerPartition, headerByteCount, indexByteCount;
    unsigned int indexSID, bodySID;
    bool operator==(const PackRow& o) const;
};
void PrintTo(const PackRow& row, std::ostream* os);
PackRow rowOf(const Velmora::MXFIO::Partition& partition);

struct Packet {
    unsigned long long offset;
    unsigned long long klvLength;
    Bytes key;
};

// The file read packet by packet from the run-in's end, without skipping.
struct Layout {
    std::vector<Packet> packets;
    std::vector<PackRow> partitions;
    std::vector<unsigned long long> metadataOffsets;
    // Key offsets of the index segments in each partition's index area and
    // of every packet of its body (up to the next partition pack).
    std::vector<std::vector<unsigned long long>> indexSegments;
    std::vector<std::vector<unsigned long long>> bodyPackets;
    // The RIP closing the file, pack offsets to BodySID.
    bool hasRIP = false;
    std::map<unsigned long long, unsigned int> rip;
    unsigned long long ripOffset = 0;
};
Layout straightWalk(const Bytes& file, unsigned long long runIn = 0);

// Field offsets within a partition pack's value.
enum PackField { FOOTER_PARTITION = 24, HEADER_BYTE_COUNT = 32, INDEX_BYTE_COUNT = 40, THIS_PARTITION = 8,
                 PREVIOUS_PARTITION = 16 };
// Offset of a partition pack's value (key offset + 16 + BER size).
unsigned long long packValueOffset(const Bytes& file, unsigned long long keyOffset);
void put64(Bytes& file, unsigned long long at, unsigned long long value);
unsigned long long get64(const Bytes& file, unsigned long long at);

// Variants.
Bytes garbageRunIn(const Bytes& file, unsigned long long length);
Bytes fillRunIn(const Bytes& file, unsigned long long length); // one fill item, length >= 17
Bytes stripRIP(const Bytes& file);
Bytes zeroFooterPartition(const Bytes& file);

struct Variant {
    std::string name;
    Bytes bytes;
};
// Damaged variants of a file: truncations, flipped bytes, damaged counts
// and offsets.
std::vector<Variant> damagedVariants(const Bytes& file);

// A reader over its own copy of the bytes.
struct InMemory {
    explicit InMemory(const Bytes& bytes, unsigned long long maxRunIn = 65536);
    Bytes bytes;
    Velmora::DataIO::Memory::MemoryDataSource source;
    Velmora::MXFIO::Reader2 reader;
};

} // namespace PartitionTesting
