// Producer of the index table segments of one essence container, sized and
// written per partition by the writers.
#pragma once

#include "Platform/Memory.h"

namespace Velmora {
namespace DataIO {
class DataSink;
}
namespace MXFIO {

// What each byte count or write of a partition covers. Values other than 0
// and 1 all mean INDEX_ALL_SEGMENTS.
enum IndexTableGeneration : int {
    INDEX_NONE = 0,         // no index table
    INDEX_NEW_SEGMENTS = 1, // only the segments not written yet
    INDEX_ALL_SEGMENTS = 2  // every segment kept
};

// The layout of the segments (see GenericContainerIndexTableGenerator).
enum IndexTableSegmentType : int {
    INDEX_SEGMENT_EDIT_UNIT_BYTE_COUNT = 0,   // one segment, no delta entries
    INDEX_SEGMENT_CONSTANT = 1,               // one segment with delta entries
    INDEX_SEGMENT_CONSTANT_WITH_FILL = 2,     // the same, fill items in the delta entries
    INDEX_SEGMENT_VARIABLE = 3,               // segments with one index entry per edit unit
    INDEX_SEGMENT_VARIABLE_WITH_FILL = 4,     // the same, fill items in the delta entries
    INDEX_SEGMENT_CHOOSE = 5,                 // 1 or 3, as the element sizes allow
    INDEX_SEGMENT_CHOOSE_WITH_FILL = 6        // 2 or 4, as the element sizes allow
};

class IndexTableGenerator {
public:
    VELMORA_CLASS_ALLOCATION

    IndexTableGenerator() {}
    IndexTableGenerator(const IndexTableGenerator&) {}
    IndexTableGenerator& operator=(const IndexTableGenerator&) { return *this; }
    virtual ~IndexTableGenerator() {}

    // Closes the current segment and opens the next one.
    virtual void updateIndex() = 0;
    // Bytes of the segments that the partition being written carries; a
    // writer calls writeIndexSegments with the same flag only after a count
    // that is not zero, and then writes exactly that many bytes.
    virtual unsigned int rawIndexByteCount(bool finalPartition) const = 0;
    virtual void writeIndexSegments(bool finalPartition, DataIO::DataSink& sink) = 0;
    // The stream identifiers written into every segment.
    virtual void indexSID(unsigned int sid) = 0;
    virtual void bodySID(unsigned int sid) = 0;
    // bodyPartitions governs the header and body partitions (calls with the
    // final-partition flag false), finalPartition the last one.
    virtual void indexStrategies(IndexTableGeneration bodyPartitions, IndexTableGeneration finalPartition,
                                 IndexTableSegmentType type) = 0;
    // The layout actually used (never 5 or 6 once resolved).
    virtual IndexTableSegmentType indexSegmentType() = 0;
    // Whether segments remain to be written after the last content unit.
    virtual bool indexesAfterEndOfEssence() const = 0;
};

} // namespace MXFIO
} // namespace Velmora
