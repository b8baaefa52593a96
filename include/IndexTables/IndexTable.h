// The index table segments of one stream, ordered by start position, with
// the lookup of the segment that covers an edit unit.
#pragma once

#include "IndexTables/IndexTableSegment.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/auto_ptr.h"

namespace Velmora {
namespace IndexTables {

class IndexTable {
public:
    VELMORA_CLASS_ALLOCATION

    typedef Templates::multimap<long long, IndexTableSegment*> SegmentMap;
    // Ascending start position; equal starts in the order they were added.
    typedef SegmentMap::const_iterator SegmentIterator;

    IndexTable(unsigned int indexSID, unsigned int bodySID);
    IndexTable(const IndexTable&) = delete;
    IndexTable& operator=(const IndexTable&) = delete;
    // Destroys every held segment.
    virtual ~IndexTable();

    unsigned int indexSID() const;
    unsigned int bodySID() const;
    unsigned long long size() const;

    // Takes the segment. Without keepAll a segment with the start and the
    // duration of a held one is destroyed instead of stored. A segment of
    // another BodySID, or with another IndexSID, throws Exceptions::InvalidID
    // and is destroyed.
    void add(Templates::auto_ptr<IndexTableSegment> segment, bool keepAll);

    // The segment covering position (one of duration 0 covers every position
    // from its start on), or null. The table keeps it.
    const IndexTableSegment* find(long long position) const;

    SegmentIterator segmentIteratorBegin() const;
    SegmentIterator segmentIteratorEnd() const;

private:
    struct Impl;
    Impl* impl_;
};

} // namespace IndexTables
} // namespace Velmora
