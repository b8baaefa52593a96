/*
 * Keeps the segments of one index table, ordered by start position, and finds the one that covers
 * a given position. Segments enter through add(), which checks their SIDs, may drop duplicates and
 * takes ownership; the destructor deletes them. find() and the iterators read the same ordered
 * map, so its key order decides which of several overlapping segments wins.
 */
#include "IndexTables/IndexTable.h"

#include "Exceptions/Exceptions.h"
#include "Types/Integers.h"

namespace Velmora {
namespace IndexTables {

struct IndexTable::Impl {
    VELMORA_CLASS_ALLOCATION

    Impl(unsigned int index, unsigned int body) : indexSID(index), bodySID(body) {}
    ~Impl()
    {
        for (SegmentMap::iterator i = segments.begin(); i != segments.end(); ++i)
            delete i->second;
    }

    unsigned int indexSID;
    unsigned int bodySID;
    SegmentMap segments;
};

namespace {

// True when a segment starting at start and lasting duration holds position;
// no sum is formed, so no value from a file can overflow it.
bool covers(long long start, long long duration, long long position)
{
    // A duration of zero matches whatever the position is; find() has already limited the
    // candidates to keys not above it.
    if (duration == 0)
        return true;
    if (duration < 0 || position < start)
        return false;
    // With start 100 and duration 25, position 124 gives 24 < 25 and is covered, while 125 gives
    // 25 and is not.
    return static_cast<unsigned long long>(position) - static_cast<unsigned long long>(start) <
           static_cast<unsigned long long>(duration);
}

} // namespace

IndexTable::IndexTable(unsigned int indexSID, unsigned int bodySID) : impl_(new Impl(indexSID, bodySID)) {}

IndexTable::~IndexTable() { delete impl_; }

unsigned int IndexTable::indexSID() const { return impl_->indexSID; }
unsigned int IndexTable::bodySID() const { return impl_->bodySID; }
unsigned long long IndexTable::size() const { return impl_->segments.size(); }

void IndexTable::add(Templates::auto_ptr<IndexTableSegment> segment, bool keepAll)
{
    if (!segment.get())
        return;
    if (segment->bodySID().value() != impl_->bodySID)
        VELMORA_THROW(InvalidID, "Trying to load a IndexTable segment into a IndexTable with different bodySIDs");
    // A segment without an indexSID is accepted; one that has it must match.
    if (segment->indexSID() && segment->indexSID()->value() != impl_->indexSID)
        VELMORA_THROW(InvalidID, "Trying to load a IndexTable segment into a IndexTable with different indexSIDs");
    const long long start = segment->indexStartPosition().value();
    if (!keepAll) {
        const long long duration = segment->indexDuration().value();
        // Several segments may share a start, so the whole range of equal keys is compared by
        // duration. The segment added first stays.
        std::pair<SegmentMap::iterator, SegmentMap::iterator> same = impl_->segments.equal_range(start);
        for (SegmentMap::iterator i = same.first; i != same.second; ++i)
            if (i->second->indexDuration().value() == duration)
                return; // the auto_ptr destroys the duplicate
    }
    // insert places the segment after those with an equal start.
    impl_->segments.insert(SegmentMap::value_type(start, segment.get()));
    // Released only after the insertion, so that the auto_ptr still frees the segment if insert
    // throws.
    segment.release();
}

const IndexTableSegment* IndexTable::find(long long position) const
{
    // upper_bound gives the first segment starting after position, so the walk goes backwards from
    // there: latest start first, and among equal starts the last one added. It can't stop at the
    // first miss, since an earlier segment may last longer. With segments 0 to 99 and 10 to 14,
    // position 50 misses the second and is found in the first.
    SegmentMap::const_iterator i = impl_->segments.upper_bound(position);
    while (i != impl_->segments.begin()) {
        --i;
        const IndexTableSegment& segment = *i->second;
        if (covers(segment.indexStartPosition().value(), segment.indexDuration().value(), position))
            return &segment;
    }
    return nullptr;
}

IndexTable::SegmentIterator IndexTable::segmentIteratorBegin() const { return impl_->segments.begin(); }
IndexTable::SegmentIterator IndexTable::segmentIteratorEnd() const { return impl_->segments.end(); }

} // namespace IndexTables
} // namespace Velmora
