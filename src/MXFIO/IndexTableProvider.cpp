/*
 * Finds the index table segment that covers an edit unit, first in a cache and then in the
 * partitions of the file. The cache keeps segments sorted by start, beside flat arrays which a
 * lookup can search without touching the segments themselves. IndexTableProviderBase::segment asks
 * the cache and falls back on the virtual loadSegment; the providers differ in which partition
 * they read next. They walk forward, estimate from the random index pack, follow a growing file,
 * or read everything at construction. Whatever they read goes into the cache through
 * readPartitionSegments, so a later question for it is answered there.
 */
#include "MXFIO/IndexTableProvider.h"

#include "Exceptions/Exceptions.h"
#include "IndexTables/EntryStorage_impl.h"
#include "IndexTables/IndexTableSegmentWithGOPInfo.h"
#include "MXFIO/CachedEntry_impl.h"
#include "KLV/Packet.h"
#include "MXFIO/Partition.h"
#include "MXFIO/PositionArithmetic_impl.h"
#include "MXFIO/Reader2.h"
#include "Packs/PartitionPack.h"
#include "Platform/Portability.h"
#include "Platform/Synchronization.h"
#include "Types/Integers.h"

#include <algorithm>
#include <limits>

namespace Velmora {
namespace MXFIO {

namespace {

// Holds the sum or difference of any two 64-bit values. The type is a compiler extension, and
// __extension__ keeps pedantic builds quiet about it.
__extension__ typedef __int128 Int128;

long long startOf(const IndexTables::IndexTableSegment& segment) { return segment.indexStartPosition().value(); }
long long durationOf(const IndexTables::IndexTableSegment& segment) { return segment.indexDuration().value(); }

// start <= editUnit < start + duration, formed without a sum.
bool holds(const IndexTables::IndexTableSegment& segment, long long editUnit)
{
    // For start 100 and duration 50, unit 149 is held (49 < 50) and unit 150 is not. The unsigned
    // difference is exact even where the signed one would overflow.
    const long long start = startOf(segment);
    const long long duration = durationOf(segment);
    if (duration <= 0 || editUnit < start)
        return false;
    return static_cast<unsigned long long>(editUnit) - static_cast<unsigned long long>(start) <
           static_cast<unsigned long long>(duration);
}

// A duration of zero or less means no stated end. holds is false for such segments, so callers
// that accept them test both.
bool openEnded(const IndexTables::IndexTableSegment& segment) { return durationOf(segment) <= 0; }

// start + duration in a wider type, so no segment can make it wrap.
Int128 endOf(const IndexTables::IndexTableSegment& segment)
{
    return static_cast<Int128>(startOf(segment)) + durationOf(segment);
}

// What a set of segments read from one partition covers: the first edit
// unit and the count up to the greatest end (at least 0).
void extent(const Templates::vector<SegmentPtr>& segments, bool smallestStart, long long& first, long long& count)
{
    // The list must not be empty. Without smallestStart the first segment in file order gives the
    // start. Segments at 100 and 150 with 50 units each give first 100 and count 100.
    first = startOf(*segments.front());
    Int128 end = 0;
    for (const SegmentPtr& s : segments) {
        if (smallestStart)
            first = std::min(first, startOf(*s));
        end = std::max(end, endOf(*s));
    }
    const Int128 span = end - first;
    // Limited to what a long long can hold; a negative span, from a set that ends before it
    // starts, counts as 0.
    count = span < 0 ? 0
                     : span > std::numeric_limits<long long>::max() ? std::numeric_limits<long long>::max()
                                                                     : static_cast<long long>(span);
}

// Grows geometrically, as insert would.
template <typename T>
void roomForOne(Templates::vector<T>& v)
{
    // Reserving exactly one more place each time would copy the whole vector on every call.
    if (v.size() == v.capacity())
        v.reserve(v.size() * 2 + 8);
}

// More than a partition pack, its fill and the key after it.
const unsigned long long PACK_OVERLAP = 4096;

// 01:00:00.250 gives 3600250. The value falls back to 0 at midnight; users subtract unsigned, so
// the difference then becomes very large instead of negative.
unsigned int millisecondsSinceMidnight()
{
    const Platform::Time t = Platform::utctime();
    return static_cast<unsigned int>(((t.hours * 60 + t.minutes) * 60 + t.seconds) * 1000 + t.milliseconds);
}

} // namespace

// ---------------------------------------------------------------------------
// IndexTableCompleteCache

struct IndexTableCompleteCache::Impl {
    VELMORA_CLASS_ALLOCATION

    struct Cached {
        // Shared with the callers that received the segment, so it lives on for them after the
        // cache is gone.
        SegmentPtr segment;
        // Open-ended, or reaching past the start of the segment after it:
        // only such a segment can hold an edit unit that the last segment
        // starting at or before it does not.
        bool overlaps;
    };
    using Segments = Templates::multimap<long long, Cached>;

    Impl(unsigned int index, unsigned int body)
        : indexSID(index), bodySID(body), generation(IndexTables::Detail::entryGeneration())
    {
    }

    // The early return keeps a segment from entering the overlapping list twice, as both its own
    // insertion and that of a later neighbour can mark it.
    void markOverlapping(Segments::iterator i)
    {
        if (i->second.overlaps)
            return;
        i->second.overlaps = true;
        // After those of equal start already there: marks come in the
        // segments' order.
        overlapping.insert(std::make_pair(i->first, i->second.segment));
    }

    // What a lookup reads of a segment: its start, where its entries lie,
    // and how many of them, from the first, lie where the cache answers
    // with the segment and the entry is that of the edit unit.
    struct Row {
        // The start at the time of adding, by which rows stays sorted even if the segment changes
        // afterwards.
        long long start;
        // Points into storage of the segment and is valid only for the generation it was read at.
        const void* entries;
        // 0 when the start moved since the segment was added.
        unsigned int reach;
        // Handed on to EntryStorage::at together with entries, which needs both to reach an entry.
        bool pointers;
    };

    // The rest of what the search compares, and the cached segment.
    struct Span {
        // Copied when the segment is added, so the search need not open the segment.
        long long duration;
        // Iterators of a multimap stay valid when other elements are inserted, so this one can be
        // kept.
        Segments::iterator at;
    };

    // Where the entries of the segment at i lie now.
    void fill(std::size_t i);
    // Each row again, after a change to the entries of a watched segment.
    void refill();

    // The number of segments that start at or before the edit unit. The
    // segments' mean length gives the place, exactly where they are even;
    // a bisection on the side it shows finds it where that misses.
    std::size_t startingBy(long long editUnit) const
    {
        // Starts 0, 100, 200 and 300 give a density of 3/300. Unit 250 leads to 2.5 and so to
        // guess 2; since 200 <= 250 < 300 the answer is 3 without a bisection.
        const std::size_t n = rows.size();
        if (n == 0 || editUnit < rows[0].start)
            return 0;
        const double ahead = static_cast<double>(static_cast<unsigned long long>(editUnit) -
                                                 static_cast<unsigned long long>(rows[0].start)) *
                             segmentsPerEditUnit;
        // Compared as double before the conversion, since a unit far past the last start could
        // give a value that does not fit the index type.
        const std::size_t guess = ahead >= static_cast<double>(n - 1) ? n - 1 : static_cast<std::size_t>(ahead);
        if (rows[guess].start <= editUnit) {
            if (guess + 1 == n || rows[guess + 1].start > editUnit)
                return guess + 1;
            // The segment at guess + 1 starts early enough too, so the answer lies further right.
            return bisect(guess + 1, n, editUnit);
        }
        // guess is at least 1 here, because rows[0] starts at or before the unit and would have
        // taken the branch above.
        if (rows[guess - 1].start <= editUnit)
            return guess;
        return bisect(0, guess - 1, editUnit);
    }
    // The first position in [from, to) whose segment starts after the edit
    // unit, else to.
    std::size_t bisect(std::size_t from, std::size_t to, long long editUnit) const;

    unsigned int indexSID;
    unsigned int bodySID;
    // Owns the cached segments. A multimap, since segments of equal start but different duration
    // are kept side by side.
    Segments segments;
    // The segments in the order of segments, by position: what a lookup
    // reads side by side, then the rest. A lookup touches no segment that
    // it does not return.
    Templates::vector<Row> rows;
    // Runs parallel to rows: the same index means the same segment, so both must be changed
    // together.
    Templates::vector<Span> spans;
    // (segments - 1) / (last start - first start), 0 while they all start
    // together.
    double segmentsPerEditUnit = 0;
    // The entry generation the rows were filled at: a row filled later
    // stays right until the generation moves on.
    unsigned long long generation;
    // The overlapping segments, in the order of segments. Marks are never
    // taken back: a segment added later only moves a successor's start
    // down.
    Templates::multimap<long long, SegmentPtr> overlapping;
    // Past every end, and with no open-ended segment, nothing holds an edit
    // unit: such questions need no search.
    Int128 greatestEnd = std::numeric_limits<long long>::min();
    // Such a segment is given for any unit past its start, which makes greatestEnd useless as a
    // limit.
    bool anyOpenEnded = false;
};

void IndexTableCompleteCache::Impl::fill(std::size_t i)
{
    Row& row = rows[i];
    // Also puts the segment under watch, so that a change to its entries moves the generation on
    // and leads to a refill.
    const IndexTables::Detail::EntryStorage storage =
        IndexTables::Detail::EntryStorage::watch(*spans[i].at->second.segment);
    row.entries = storage.entries;
    row.pointers = storage.pointers;
    // Entries count from the segment's present start. If that differs from the row's, their
    // numbering no longer fits and the row is left unused.
    unsigned long long reach = storage.start == row.start ? storage.count : 0;
    const long long duration = spans[i].duration;
    // Entries past the duration belong to no unit of this segment: 60 entries with a duration of
    // 50 give a reach of 50. An open-ended segment keeps all its entries.
    if (duration > 0 && static_cast<unsigned long long>(duration) < reach)
        reach = static_cast<unsigned long long>(duration);
    row.reach = static_cast<unsigned int>(reach);
}

void IndexTableCompleteCache::Impl::refill()
{
    // Taken before the entries are looked at: a change after that makes
    // the rows look again.
    generation = IndexTables::Detail::entryGeneration();
    for (std::size_t i = 0; i < rows.size(); ++i)
        fill(i);
}

// The result is a position in the whole array, not relative to from. Rows whose start equals the
// edit unit count as starting by it, so the place found lies after them.
std::size_t IndexTableCompleteCache::Impl::bisect(std::size_t from, std::size_t to, long long editUnit) const
{
    const auto begin = rows.begin();
    return static_cast<std::size_t>(
        std::upper_bound(begin + static_cast<std::ptrdiff_t>(from), begin + static_cast<std::ptrdiff_t>(to),
                         editUnit, [](long long e, const Row& r) { return e < r.start; }) -
        begin);
}

IndexTableCompleteCache::IndexTableCompleteCache(unsigned int indexSID, unsigned int bodySID)
    : impl_(new Impl(indexSID, bodySID))
{
}

IndexTableCompleteCache::~IndexTableCompleteCache() { delete impl_; }

unsigned long long IndexTableCompleteCache::size() const { return impl_->segments.size(); }

// A null segment is ignored, and one for another body or index stream is refused with InvalidID
// before anything changes. A segment without an index SID is accepted.
void IndexTableCompleteCache::add(SegmentPtr segment)
{
    if (segment.get() == nullptr)
        return;
    if (segment->bodySID().value() != impl_->bodySID)
        VELMORA_THROW(InvalidID, "Trying to cache an IndexTableSegment with different bodySID");
    if (segment->indexSID() != nullptr && segment->indexSID()->value() != impl_->indexSID)
        VELMORA_THROW(InvalidID, "Trying to cache an IndexTableSegment with different indexSID");
    const long long start = startOf(*segment);
    const long long duration = durationOf(*segment);
    // Equal start and duration count as the same segment, whatever the entries say, and the first
    // one added stays. Providers can therefore read a partition twice without filling the cache
    // with copies.
    auto same = impl_->segments.equal_range(start);
    for (auto i = same.first; i != same.second; ++i)
        if (durationOf(*i->second.segment) == duration)
            return;
    Impl& d = *impl_;
    // Room first, so that nothing below can fail half way.
    roomForOne(d.rows);
    roomForOne(d.spans);
    // Placed after every segment with the same start.
    Impl::Cached cached = {segment, false};
    // The hint puts it behind its equals, so among segments of equal start the latest comes last
    // and is the first one a lookup tries.
    const Impl::Segments::iterator at = d.segments.insert(same.second, std::make_pair(start, cached));
    // Segments mostly come in order: then this is an append.
    const std::size_t position = d.bisect(0, d.rows.size(), start);
    // The bisection also lands after equal starts, which keeps rows and spans in the order of the
    // multimap. The row answers nothing until fill gives it entries.
    d.rows.insert(d.rows.begin() + static_cast<std::ptrdiff_t>(position), Impl::Row{start, nullptr, 0, false});
    d.spans.insert(d.spans.begin() + static_cast<std::ptrdiff_t>(position), Impl::Span{duration, at});
    d.fill(position);
    // Any insertion changes the mean spacing. The span is formed in the wider type, as the
    // distance between two starts can exceed 64 signed bits.
    const Int128 startSpan = static_cast<Int128>(d.rows.back().start) - d.rows.front().start;
    d.segmentsPerEditUnit =
        startSpan == 0 ? 0 : static_cast<double>(d.rows.size() - 1) / static_cast<double>(startSpan);
    // Only the direct predecessor needs a look: an earlier segment that reaches past this start
    // also reaches past its own successor and is marked already. Adding a segment at 50 after one
    // covering 0 to 99 marks the latter.
    if (at != d.segments.begin()) {
        const Impl::Segments::iterator before = std::prev(at);
        if (endOf(*before->second.segment) > start)
            d.markOverlapping(before);
    }
    const Impl::Segments::iterator after = std::next(at);
    // The new segment may itself reach into the one behind it.
    if (duration <= 0 || (after != d.segments.end() && endOf(*segment) > after->first))
        d.markOverlapping(at);
    if (duration <= 0)
        d.anyOpenEnded = true;
    else
        d.greatestEnd = std::max(d.greatestEnd, endOf(*segment));
}

// Null means that nothing cached covers the unit; the provider may then load more.
SegmentPtr IndexTableCompleteCache::segment(long long editUnit)
{
    const Impl& d = *impl_;
    // Answers without a search in the common case of asking for a unit behind everything read so
    // far.
    if (d.rows.empty() || (!d.anyOpenEnded && editUnit >= d.greatestEnd))
        return SegmentPtr();
    const std::size_t after = d.startingBy(editUnit);
    // Every segment starts after the edit unit: only the first one is asked.
    if (after == 0) {
        // A unit before the first start gets the first segment only if that one is open-ended.
        const Impl::Span& first = d.spans.front();
        return first.duration <= 0 ? first.at->second.segment : SegmentPtr();
    }
    // Of the segments that start at or before the unit, the last one is the nearest and is tried
    // first.
    const std::size_t i = after - 1;
    const Impl::Span& span = d.spans[i];
    if (span.duration <= 0 || static_cast<unsigned long long>(editUnit) - static_cast<unsigned long long>(d.rows[i].start) <
                                  static_cast<unsigned long long>(span.duration))
        return span.at->second.segment;
    // Of the segments before, those that do not overlap the one after them
    // end before it starts, and so before the edit unit.
    const auto& overlapping = d.overlapping;
    // Goes from the latest start backwards, so the nearest segment wins. With 0 to 299 and 100 to
    // 149 cached, unit 200 misses the second one and is found in the first, which was marked as
    // overlapping.
    for (auto o = overlapping.upper_bound(editUnit); o != overlapping.begin();) {
        --o;
        if (holds(*o->second, editUnit) || openEnded(*o->second))
            return o->second;
    }
    return SegmentPtr();
}

// A quick way to the entry itself, without handing out the segment. Null says only that this route
// cannot answer, not that no segment covers the unit. The result points into the segment's storage
// and must not be kept across changes to it.
const IndexTables::IndexEntry* Detail::CachedEntry::find(IndexTableCompleteCache& cache, long long editUnit)
{
    IndexTableCompleteCache::Impl& d = *cache.impl_;
    // Some watched segment changed its entries, so the stored addresses may be stale and have to
    // be renewed before use.
    if (d.generation != IndexTables::Detail::entryGeneration())
        d.refill();
    // The segment segment() looks at first; where that holds the edit unit
    // segment() answers with it, and the entry is that of rel.
    const std::size_t after = d.startingBy(editUnit);
    if (after == 0)
        return nullptr;
    const IndexTableCompleteCache::Impl::Row& row = d.rows[after - 1];
    // No underflow: the row was chosen because it starts at or before the unit.
    const unsigned long long rel = static_cast<unsigned long long>(editUnit) - static_cast<unsigned long long>(row.start);
    if (rel >= row.reach)
        return nullptr;
    return &IndexTables::Detail::EntryStorage::at(row.entries, row.pointers, static_cast<unsigned int>(rel));
}

// The segment with the greatest start, and the latest added among equals. An earlier one may still
// reach further.
SegmentPtr IndexTableCompleteCache::lastSegment()
{
    if (impl_->segments.empty())
        return SegmentPtr();
    return impl_->segments.rbegin()->second.segment;
}

// ---------------------------------------------------------------------------
// IndexTableProviderBase

struct IndexTableProviderBase::Impl {
    VELMORA_CLASS_ALLOCATION

    Impl(Templates::SharedPtr<IndexTableCache> c, unsigned int sid) : cache(c), indexSID(sid) {}

    // Shared, so several users can fill and question the same cache.
    Templates::SharedPtr<IndexTableCache> cache;
    unsigned int indexSID;
};

IndexTableProviderBase::IndexTableProviderBase(Templates::SharedPtr<IndexTableCache> cache, unsigned int indexSID)
    : impl_(new Impl(cache, indexSID))
{
    // The destructor does not run when the constructor throws, so impl_ is freed here.
    if (cache.get() == nullptr) {
        delete impl_;
        VELMORA_THROW(InvalidValue, "An index table provider needs a cache");
    }
}

IndexTableProviderBase::~IndexTableProviderBase() { delete impl_; }

IndexTableCache& IndexTableProviderBase::cache() const { return *impl_->cache; }
unsigned int IndexTableProviderBase::indexSID() const { return impl_->indexSID; }

// Derived classes supply loadSegment only. It is reached just for units the cache cannot answer,
// and it leaves what it reads in the cache.
SegmentPtr IndexTableProviderBase::segment(long long editUnit)
{
    SegmentPtr found = impl_->cache->segment(editUnit);
    if (found.get() != nullptr)
        return found;
    return loadSegment(editUnit);
}

// Looks at what is cached already and reads nothing.
SegmentPtr IndexTableProviderBase::lastSegment() { return impl_->cache->lastSegment(); }

// Default for providers that have nothing to load on demand.
SegmentPtr IndexTableProviderBase::loadSegment(long long) { return SegmentPtr(); }

Templates::vector<SegmentPtr> IndexTableProviderBase::readPartitionSegments(Partition* partition,
                                                                           unsigned int indexSID,
                                                                           IndexTableCache& cache)
{
    Templates::vector<SegmentPtr> result;
    try {
        // A partition of another index stream yields an empty list, so callers may pass the header
        // without checking it.
        if (partition == nullptr || partition->partitionPack().indexSID() != indexSID)
            return result;
        // The partition may have been read before; the index segments are wanted from its
        // beginning.
        partition->rewind();
        for (;;) {
            Templates::auto_ptr<KLV::Packet> packet = partition->nextIndexTableSegmentsKLV();
            if (packet.get() == nullptr)
                break;
            SegmentPtr segment(new IndexTables::IndexTableSegmentWithGOPInfo(*packet, nullptr), true);
            const Types::UInt32* byteCount = segment->editUnitByteCount();
            // An edit unit is located either by a constant size per unit or by an entry. A segment
            // with neither could answer nothing and stays out of the cache.
            const bool usable = (byteCount != nullptr && byteCount->value() != 0) || segment->indexEntryCount() > 0;
            if (!usable)
                continue;
            // Comes before push_back, so a segment the cache refuses is in neither. Those read
            // before it remain in both, and the list up to there is returned.
            cache.add(segment);
            result.push_back(segment);
        }
    } catch (const Exceptions::BaseException&) {
        // A damaged or foreign segment ends this partition's index.
    }
    return result;
}

SegmentPtr IndexTableProviderBase::segmentInPartition(Partition* partition, long long editUnit)
{
    // Reads the partition into the cache first, whatever the edit unit is; a negative unit serves
    // to fill the cache only.
    Templates::vector<SegmentPtr> segments = readPartitionSegments(partition, impl_->indexSID, *impl_->cache);
    if (editUnit < 0)
        return SegmentPtr();
    // The first match in file order wins, and an open-ended segment matches any unit.
    for (const SegmentPtr& s : segments)
        if (holds(*s, editUnit) || openEnded(*s))
            return s;
    return SegmentPtr();
}

// ---------------------------------------------------------------------------
// IndexTableParseOnRequestProvider

IndexTableParseOnRequestProvider::IndexTableParseOnRequestProvider(Templates::SharedPtr<IndexTableCache> cache,
                                                                   Reader& reader, unsigned int indexSID)
    : IndexTableProviderBase(cache, indexSID), reader_(reader), current_(nullptr), ended_(false)
{
}

IndexTableParseOnRequestProvider::~IndexTableParseOnRequestProvider() {}

// Reads one index partition after another and remembers where it stopped, so each call continues
// behind the last one read. Units of earlier partitions are in the cache and do not get here.
SegmentPtr IndexTableParseOnRequestProvider::loadSegment(long long editUnit)
{
    if (ended_)
        return SegmentPtr();
    // The walk begins at the header partition, even if that holds no index for this stream.
    current_ = current_ != nullptr ? reader_.nextIndexPartition(current_, indexSID()) : reader_.headerPartition();
    while (current_ != nullptr) {
        SegmentPtr found = segmentInPartition(current_, editUnit);
        if (found.get() != nullptr)
            return found;
        Partition* next = reader_.nextIndexPartition(current_, indexSID());
        if (next == nullptr)
            break;
        current_ = next;
    }
    // The walk reached the last index partition. All segments are cached by now, so later misses
    // return at once without reading the file.
    ended_ = true;
    return SegmentPtr();
}

// ---------------------------------------------------------------------------
// IndexTablePositionEstimateProvider

namespace {

// What a search knows of one partition. The partition itself is not owned.
struct PartitionRecord {
    VELMORA_CLASS_ALLOCATION

    Partition* partition;
    // Byte offset by which the partition is found in the file.
    unsigned long long offset;
    // Stays -1 until segments have been read. That is below any valid unit, so a partition without
    // a usable index sends the search on to later ones.
    long long firstEditUnit;
    // Number of units from the first to the greatest end, or -1 while unread.
    long long editUnitCount;
    // Set once the partition was read, so a search does not read it again but uses the range found
    // then.
    bool visited;
};

} // namespace

struct IndexTablePositionEstimateProvider::Impl {
    VELMORA_CLASS_ALLOCATION

    Impl(Reader2& r, unsigned int sid) : reader(r), bodySID(sid) {}
    // The records are held as plain pointers and have no other owner.
    ~Impl()
    {
        for (PartitionRecord* record : records)
            delete record;
    }

    Reader2& reader;
    unsigned int bodySID;
    // Edit units per partition. It serves as a divisor and is therefore kept at 1 or more.
    unsigned long long estimate = 1;
    // One record for each body partition listed in the random index pack, then the footer's as the
    // last.
    Templates::vector<PartitionRecord*> records;
};

IndexTablePositionEstimateProvider::IndexTablePositionEstimateProvider(
    Templates::SharedPtr<IndexTableCache> cache, Reader2& reader, unsigned int indexSID, unsigned int bodySID,
    unsigned long long footerFirstEditUnit, unsigned long long footerEditUnitCount, Partition* footer)
    : IndexTableProviderBase(cache, indexSID), impl_(new Impl(reader, bodySID))
{
    try {
        Templates::SharedPtr<const Packs::RandomIndexPack> rip = reader.rip();
        if (rip.get() == nullptr)
            VELMORA_THROW(NotFound, "No random index pack to estimate index positions from");
        // Only offsets are taken here; the partitions are opened when a search reaches them.
        for (unsigned long long offset : rip->find(bodySID))
            impl_->records.push_back(new PartitionRecord{nullptr, offset, -1, -1, false});
        const unsigned long long footerOffset = footer != nullptr ? footer->partitionPack().thisPartition() : 0;
        // A footer handed in counts as visited, because the caller has supplied its range.
        impl_->records.push_back(new PartitionRecord{footer, footerOffset, static_cast<long long>(footerFirstEditUnit),
                                                     static_cast<long long>(footerEditUnitCount), footer != nullptr});
        // The edit units before the footer's first spread over every listed
        // body partition but the last; one body partition takes them all.
        const unsigned long long bodies = impl_->records.size() - 2;
        // With five body partitions there are six records, so a footer that starts at unit 1000
        // gives 1000 / 4 = 250 units each. With one body partition the divisor is raised from 0 to
        // 1.
        unsigned long long estimate =
            footerFirstEditUnit != 0 ? footerFirstEditUnit / std::max(bodies, 1ULL) : footerEditUnitCount;
        impl_->estimate = estimate == 0 ? 1 : estimate;
    } catch (...) {
        // Frees the records made so far, as the destructor does not run after a throw.
        delete impl_;
        throw;
    }
}

IndexTablePositionEstimateProvider::~IndexTablePositionEstimateProvider() { delete impl_; }

unsigned long long IndexTablePositionEstimateProvider::partitionEstimate() const { return impl_->estimate; }

// Guesses a partition from the estimate and narrows the range from lo to hi with the starts it
// finds. Each round excludes the partition just looked at, so the search ends even if the estimate
// is far off.
SegmentPtr IndexTablePositionEstimateProvider::loadSegment(long long editUnit)
{
    Templates::vector<PartitionRecord*>& records = impl_->records;
    if (editUnit < 0 || records.empty())
        return SegmentPtr();
    const unsigned long long last = records.size() - 1;
    unsigned long long lo = 0;
    unsigned long long hi = last;
    for (;;) {
        // With an estimate of 250, unit 600 gives 2 and so record 3, limited to the range left. If
        // that record starts at 700, hi becomes 2 and record 2 comes next.
        unsigned long long guess = static_cast<unsigned long long>(editUnit) / impl_->estimate;
        guess = guess >= hi ? hi : guess + 1;
        if (guess < lo)
            guess = lo;
        PartitionRecord& record = *records[guess];
        // The segments of a visited partition are cached and were tried before this call; its
        // record only steers the search now.
        if (!record.visited) {
            Partition* partition = impl_->reader.partitionAtOffset(record.offset);
            if (partition != nullptr) {
                record.partition = partition;
                record.visited = true;
                Templates::vector<SegmentPtr> segments = readPartitionSegments(partition, indexSID(), cache());
                if (!segments.empty()) {
                    // Takes the start of the first segment, which is then compared with the unit
                    // to choose a direction.
                    extent(segments, false, record.firstEditUnit, record.editUnitCount);
                    // From the last to the first, so a later segment goes before an earlier one
                    // that holds the same unit. Open-ended segments are not returned here.
                    for (auto s = segments.rbegin(); s != segments.rend(); ++s)
                        if (holds(**s, editUnit))
                            return *s;
                }
            }
        }
        // Reached when this partition did not supply the unit. A start at or before the unit means
        // looking further right, otherwise further left; at the edge of the range nothing is left
        // to try.
        if (record.firstEditUnit <= editUnit) {
            if (guess == last || guess == hi)
                return SegmentPtr();
            lo = guess + 1;
        } else {
            if (guess == 0 || guess == lo)
                return SegmentPtr();
            hi = guess - 1;
        }
    }
}

// ---------------------------------------------------------------------------
// IndexTableStreamingProvider

struct IndexTableStreamingProvider::Impl {
    // Has a Reader2 of its own over the source of the given reader, which keeps the partitions it
    // finds apart from those of the caller.
    VELMORA_CLASS_ALLOCATION

    Impl(Reader& r) : reader(r.source(), r.dictionary(), 0x10000) {}
    ~Impl()
    {
        for (auto& entry : records)
            delete entry.second;
    }

    // Reads one partition into the cache, records its range and returns the segment for the unit,
    // if any. Callers hold the mutex, apart from the constructor, where no one else knows the
    // object yet.
    SegmentPtr visit(PartitionRecord& record, long long editUnit, unsigned int indexSID, IndexTableCache& cache)
    {
        // An index area not yet wholly written is read once it is.
        const DataIO::RandomAccessDataSource& source = reader.source();
        // Returns without setting visited, so the partition is tried again by a later search when
        // more has been written.
        if (record.partition->bodyAbsoluteOffset() > saturatingAdd(source.absoluteOffset(), source.remaining()))
            return SegmentPtr();
        Templates::vector<SegmentPtr> segments = IndexTableProviderBase::readPartitionSegments(record.partition, indexSID, cache);
        // Set also when no segment was found, so an empty partition is not read over and over.
        record.visited = true;
        if (segments.empty())
            return SegmentPtr();
        extent(segments, true, record.firstEditUnit, record.editUnitCount);
        ++visitedCount;
        // A running mean over partitions that had segments: a mean of 100 after one partition and
        // 200 units in the second give (1 * 100 + 200) / 2 = 150. The wider type keeps the product
        // from overflowing.
        const Int128 n = visitedCount;
        meanEditUnitsPerPartition = static_cast<unsigned long long>(
            ((n - 1) * meanEditUnitsPerPartition + record.editUnitCount) / n);
        for (auto s = segments.rbegin(); s != segments.rend(); ++s)
            if (holds(**s, editUnit) || openEnded(**s))
                return *s;
        return SegmentPtr();
    }

    Reader2 reader;
    // Where the last poll found the end of the file. Meeting the same partition again means that
    // there is nothing new to collect.
    Partition* lastPartition = nullptr;
    // In milliseconds since midnight; meaningful only once polled is set.
    unsigned int lastPoll = 0;
    bool polled = false;
    unsigned long long lastSourceSize = 0;
    // Guards the records, keys and settings. refresh takes it itself, so callers run refresh
    // before they lock.
    Platform::Synchronization::Mutex mutex;
    unsigned long long meanEditUnitsPerPartition = 0;
    int visitedCount = 0;
    // Upper limit in bytes for the stretch at the end of the file that one poll searches.
    unsigned long long searchWindow = 0x50000000ULL;
    // In milliseconds, so at most one look at the file in five seconds unless the profile says
    // otherwise.
    unsigned int pollInterval = 5000;
    // By partition offset; owns the records.
    Templates::map<unsigned long long, PartitionRecord*> records;
    // The same offsets in ascending order, so that a search can address partitions by number.
    Templates::vector<unsigned long long> keys;
    // Set when the header's own index is open-ended: it answers for all units to come, and no
    // polling is needed.
    bool complete = false;
};

IndexTableStreamingProvider::IndexTableStreamingProvider(Templates::SharedPtr<IndexTableCache> cache,
                                                         Reader& reader, unsigned int indexSID,
                                                         ContentStorageProfile* profile)
    : IndexTableProviderBase(cache, indexSID), impl_(new Impl(reader))
{
    try {
        Partition* header = impl_->reader.headerPartition();
        if (header == nullptr)
            Exceptions::throwAssertionFailure<Exceptions::InvalidFormat>(
                "headerPartition != 0", "Cannot stream MXF file without header partition!", __FILE__, __LINE__);
        // Before the first refresh, so that poll already uses the window of the profile.
        setContentStorageProfile(profile);
        const unsigned long long offset = header->partitionAbsoluteOffset();
        PartitionRecord* record = new PartitionRecord{header, offset, -1, -1, false};
        impl_->records.insert(std::make_pair(offset, record));
        impl_->keys.push_back(offset);
        // The header is read at once, because its index decides whether the rest of the file has
        // to be watched.
        SegmentPtr first = impl_->visit(*record, 0, indexSID, this->cache());
        if (first.get() != nullptr && openEnded(*first))
            impl_->complete = true;
        // Not held back by the poll interval, as no poll has taken place yet.
        refresh();
    } catch (...) {
        delete impl_;
        throw;
    }
}

IndexTableStreamingProvider::~IndexTableStreamingProvider()
{
    {
        Platform::Synchronization::ScopedLock lock(impl_->mutex);
        for (auto& entry : impl_->records)
            delete entry.second;
        // Emptied because ~Impl walks the same map and would delete the records a second time. The
        // inner scope releases the lock before the mutex is destroyed with impl_.
        impl_->records.clear();
    }
    delete impl_;
}

Reader2& IndexTableStreamingProvider::reader() const { return impl_->reader; }
bool IndexTableStreamingProvider::complete() const { return impl_->complete; }

// Takes over only the values for which the profile gives an answer. Without a profile the present
// settings stay.
void IndexTableStreamingProvider::setContentStorageProfile(ContentStorageProfile* profile)
{
    if (profile == nullptr)
        return;
    Platform::Synchronization::ScopedLock lock(impl_->mutex);
    unsigned int interval = 0;
    // An interval of 0 lifts the limit on polling, as no elapsed time is smaller than 0.
    if (profile->streamingPollInterval(interval) == ContentStorageProfile::ANSWER_VALUE)
        impl_->pollInterval = interval;
    unsigned long long window = 0;
    if (profile->streamingWindow(window) == ContentStorageProfile::ANSWER_VALUE)
        impl_->searchWindow = window;
}

// Looks for index partitions added to the end of the file since the last poll and lists them. It
// does not read their segments; that waits until a search reaches them.
void IndexTableStreamingProvider::refresh()
{
    Platform::Synchronization::ScopedLock lock(impl_->mutex);
    if (impl_->complete)
        return;
    const unsigned int now = millisecondsSinceMidnight();
    // The clock counts from midnight, so the first poll is never throttled.
    if (impl_->polled && now - impl_->lastPoll < impl_->pollInterval)
        return;
    // Every poll that looks at the file counts, also one that throws.
    struct PollTime {
        // References to the fields in Impl, so the destructor writes there however the function is
        // left from here on.
        unsigned int& last;
        bool& polled;
        unsigned int now;
        ~PollTime()
        {
            last = now;
            polled = true;
        }
    } pollTime{impl_->lastPoll, impl_->polled, now};

    DataIO::RandomAccessDataSource& source = impl_->reader.source();
    const unsigned long long size = saturatingAdd(source.absoluteOffset(), source.remaining());
    // An unchanged or smaller source counts as not grown. Growth from 10000 to 60000 bytes gives
    // 50000, and with the overlap of 4096 a window of 54096, unless the search window is smaller.
    const unsigned long long grown = size > impl_->lastSourceSize ? size - impl_->lastSourceSize : 0;
    if (grown == 0)
        return;
    // The window reaches back over a partition pack that the last poll saw
    // only in part.
    const unsigned long long window =
        std::min(saturatingAdd(grown, std::min(impl_->lastSourceSize, PACK_OVERLAP)), impl_->searchWindow);
    // Growth is positive here, so this happens only when the profile has set the search window to
    // 0, which turns the watching off.
    if (window == 0)
        return;
    impl_->lastSourceSize = size;
    Partition* last = impl_->reader.lastPartition(window);
    if (last == nullptr || last == impl_->lastPartition)
        return;
    impl_->lastPartition = last;
    // The walk needs an index partition of this stream to begin with; the last partition of the
    // file may be of another kind.
    Partition* partition = last->partitionPack().indexSID() == indexSID()
                               ? last
                               : impl_->reader.previousIndexPartition(last, indexSID());
    Templates::vector<unsigned long long> found;
    while (partition != nullptr) {
        const unsigned long long offset = partition->partitionAbsoluteOffset();
        // Going backwards, the first partition already listed marks where an earlier poll arrived,
        // and the walk stops.
        if (impl_->records.count(offset) != 0)
            break;
        impl_->records.insert(std::make_pair(offset, new PartitionRecord{partition, offset, -1, -1, false}));
        found.push_back(offset);
        partition = impl_->reader.previousIndexPartition(partition, indexSID());
    }
    if (found.empty())
        return;
    // The walk delivers the newest first, while keys has to ascend for the search. With keys 0 and
    // 5000, finds of 9000 and 7000 merge to 0, 5000, 7000, 9000.
    std::sort(found.begin(), found.end());
    Templates::vector<unsigned long long> merged;
    merged.reserve(impl_->keys.size() + found.size());
    std::merge(impl_->keys.begin(), impl_->keys.end(), found.begin(), found.end(), std::back_inserter(merged));
    impl_->keys.swap(merged);
}

// Searches the known partitions by number, as the estimate provider does, but corrects its guess
// by the mean number of units per partition learnt so far.
SegmentPtr IndexTableStreamingProvider::loadSegment(long long editUnit)
{
    // Ahead of the lock, because refresh locks the same mutex.
    refresh();
    Platform::Synchronization::ScopedLock lock(impl_->mutex);
    const Templates::vector<unsigned long long>& keys = impl_->keys;
    if (keys.empty())
        return SegmentPtr();
    const long long last = static_cast<long long>(keys.size()) - 1;
    long long lo = 0;
    long long hi = last;
    // -1 asks for a guess from the mean; other values come from the round before.
    long long guess = -1;
    for (;;) {
        const unsigned long long mean = impl_->meanEditUnitsPerPartition;
        long long idx = guess;
        if (idx < 0)
            idx = mean == 0 || editUnit < 0 ? 0
                                            : static_cast<long long>(std::min<unsigned long long>(
                                                  static_cast<unsigned long long>(editUnit) / mean, last));
        // Keeps each guess within what is left, so a wrong mean costs extra rounds but cannot lead
        // outside the list. With a mean of 100, unit 450 starts at partition 4.
        idx = std::max(lo, std::min(hi, idx));
        PartitionRecord& record = *impl_->records[keys[idx]];
        // A partition visited before has its segments in the cache, where the unit was not found;
        // only its range is of use now.
        if (!record.visited) {
            SegmentPtr found = impl_->visit(record, editUnit, indexSID(), cache());
            if (found.get() != nullptr)
                return found;
        }
        // Read again, since the visit above may have changed it.
        const unsigned long long m = impl_->meanEditUnitsPerPartition;
        if (record.firstEditUnit > editUnit) {
            if (idx == 0 || idx == lo)
                return SegmentPtr();
            hi = idx - 1;
            if (m == 0) {
                guess = -1;
            } else {
                // Steps back by the distance in partitions: from 6, with a first unit of 700, a
                // wanted unit of 450 and a mean of 100, to 6 - 2 = 4.
                const Int128 back = idx - (static_cast<Int128>(record.firstEditUnit) - editUnit) / m;
                guess = back < 0 ? -1 : static_cast<long long>(back);
            }
        } else {
            if (idx == last || idx == hi)
                return SegmentPtr();
            // A partition without segments, or not wholly written yet, still has first unit -1 and
            // so also leads to the right.
            lo = idx + 1;
            if (m == 0) {
                guess = -1;
            } else {
                // Measures from the end of this partition's range: at 4, with 100 units from 200,
                // a wanted 750 and a mean of 100, it jumps 4 further to 8. The wider type covers
                // the extreme starts a file may state.
                const Int128 ahead =
                    (static_cast<Int128>(editUnit) - record.firstEditUnit - record.editUnitCount) / m + idx;
                guess = ahead < 0 ? -1 : ahead > last ? last : static_cast<long long>(ahead);
            }
        }
        if (guess > std::numeric_limits<int>::max())
            guess = std::numeric_limits<int>::max();
    }
}

// Unlike the base version this one looks at the file first, so the answer follows its growth.
SegmentPtr IndexTableStreamingProvider::lastSegment()
{
    refresh();
    Platform::Synchronization::ScopedLock lock(impl_->mutex);
    if (!impl_->keys.empty()) {
        // Only the last partition is read. The unit -1 is a filler, as the visit serves to fill
        // the cache and its result is not used.
        PartitionRecord& record = *impl_->records[impl_->keys.back()];
        if (!record.visited)
            impl_->visit(record, -1, indexSID(), cache());
    }
    return cache().lastSegment();
}

// ---------------------------------------------------------------------------
// Full file and null

IndexTableFullFileParseProvider::IndexTableFullFileParseProvider(Templates::SharedPtr<IndexTableCache> cache,
                                                                 Reader& reader, unsigned int indexSID)
    : IndexTableProviderBase(cache, indexSID)
{
    // With index SID 0 no partition is read and the provider answers from the cache alone.
    if (indexSID == 0)
        return;
    // Only a Reader2 can name the footer partition. From there the index partitions are followed
    // backwards; with another reader, or without a footer, the walk goes forward from the header.
    Reader2* reader2 = dynamic_cast<Reader2*>(&reader);
    Partition* footer = reader2 != nullptr ? reader2->footerPartition() : nullptr;
    if (footer != nullptr) {
        // The unit -1 asks for no segment: each partition is merely read into the cache.
        // Everything is loaded by the end of the constructor, so the inherited loadSegment has
        // nothing to add.
        for (Partition* p = footer; p != nullptr; p = reader.previousIndexPartition(p, indexSID))
            segmentInPartition(p, -1);
    } else {
        for (Partition* p = reader.headerPartition(); p != nullptr; p = reader.nextIndexPartition(p, indexSID))
            segmentInPartition(p, -1);
    }
}

IndexTableFullFileParseProvider::~IndexTableFullFileParseProvider() {}

// Reads nothing from the file; it finds only what others have put into the shared cache.
IndexTableNullProvider::IndexTableNullProvider(Templates::SharedPtr<IndexTableCache> cache, unsigned int indexSID)
    : IndexTableProviderBase(cache, indexSID)
{
}

IndexTableNullProvider::~IndexTableNullProvider() {}

} // namespace MXFIO
} // namespace Velmora
