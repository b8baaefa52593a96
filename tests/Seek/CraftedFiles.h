// Small MXF files built in memory for the cases the fixtures do not show:
// partition packs with chosen SIDs, index segments and bodies, and a RIP.
#pragma once

#include "IndexTables/DeltaEntry.h"
#include "IndexTables/IndexEntry.h"

#include <vector>

namespace SeekTesting {

using Bytes = std::vector<unsigned char>;

struct SegmentPlan {
    long long start = 0;
    long long duration = 0;
    // 0 leaves EditUnitByteCount out.
    unsigned int editUnitByteCount = 0;
    unsigned int indexSID = 2;
    unsigned int bodySID = 1;
    unsigned char sliceCount = 0;
    unsigned char posTableCount = 0;
    std::vector<Velmora::IndexTables::DeltaEntry> deltas;
    std::vector<Velmora::IndexTables::IndexEntry> entries;
};
Bytes segmentBytes(const SegmentPlan& plan);

// An essence (or fill) KLV with a 4-byte BER length and zero bytes of value.
Bytes klv(const Bytes& key, unsigned long long length);
// A generic-container element key with the given track number.
Bytes elementKey(unsigned int trackNumber);
Bytes fillKey();

struct PartitionPlan {
    int kind = 3; // 2 header, 3 body, 4 footer
    unsigned int bodySID = 0;
    unsigned int indexSID = 0;
    unsigned long long bodyOffset = 0;
    std::vector<Bytes> segments;
    Bytes body;
};

// Closed complete partitions in order, linked by their offsets, and a RIP
// listing each of them unless rip is false.
Bytes craftFile(const std::vector<PartitionPlan>& partitions, bool rip = true);

} // namespace SeekTesting
