/*
 * Numbers the GOPs of an index table segment and records how far its entries stand from their key
 * frame, both in stored order and at the place their temporal offset points to. The records are
 * derived in one pass over the entries on the first question and then kept. That pass sees a
 * single segment, so a GOP cut by a segment boundary stays incomplete until updateMissingInfo
 * pairs the segment with its neighbours. Completion writes into the records of both segments of a
 * pair, although the methods are const.
 */
#include "IndexTables/IndexTableSegmentWithGOPInfo.h"

#include "Exceptions/Exceptions.h"
#include "IndexTables/IndexEntry.h"
#include "IndexTables/IndexEntryArray.h"
#include "Templates/auto_ptr.h"
#include "Types/Integers.h"

#include <climits>

namespace Velmora {
namespace IndexTables {

// These defaults mean "not known yet". completeFrom tests gopPosition with >= 0 for this, while
// the GOP numbers need INT_MIN because -1 is a real number there: the previous segment's last GOP,
// seen from a segment that starts with a key frame.
GOPInfo::GOPInfo() : gopPosition(-1), displayGopPosition(-1), gopIndex(INT_MIN), displayGopIndex(INT_MIN) {}

GOPStructuralInfo::GOPStructuralInfo(unsigned int size, bool isClosed) : gopSize(size), closed(isClosed) {}

struct IndexTableSegmentWithGOPInfo::GOPImpl {
    VELMORA_CLASS_ALLOCATION

    Templates::vector<GOPInfo> gopInfoVector;
    // Keyed by GOP number within this segment, counted from 0; completion adds negative keys for
    // GOPs of the previous segment that are shown in this one.
    GOPIndex2SizeMap gopIndex2SizeMap;
    // Index of the first key frame, -1 without one.
    int firstKeyFrame = -1;
    // Entries before the first key frame (all of them without one): the
    // part of a GOP that began in the previous segment.
    unsigned int leadingEntries = 0;
};

namespace {

bool isKeyFrame(const IndexEntry& entry)
{
    return !entry.forwardPrediction() && !entry.backwardPrediction();
}

// start + duration == next, false where the sum overflows.
bool adjoins(long long start, long long duration, long long next)
{
    long long end = 0;
    return !__builtin_add_overflow(start, duration, &end) && end == next;
}

// The number of a segment's last GOP; completion only adds numbers below
// the derived ones, so this is the largest key of its map.
int lastGOP(const IndexTableSegmentWithGOPInfo::GOPIndex2SizeMap& map)
{
    return map.empty() ? -1 : map.rbegin()->first;
}

// Completes the records of current (C) that continue or show the last GOP
// of previous (P), and the records of P displayed from C.
void completeFrom(const IndexTableSegmentWithGOPInfo& previousSegment,
                  Templates::vector<GOPInfo>& p,
                  IndexTableSegmentWithGOPInfo::GOPIndex2SizeMap& mapP,
                  const IndexTableSegmentWithGOPInfo& currentSegment,
                  Templates::vector<GOPInfo>& c,
                  IndexTableSegmentWithGOPInfo::GOPIndex2SizeMap& mapC, int firstKeyFrameC,
                  unsigned int leadingEntriesC)
{
    const Templates::vector<GOPInfo>& gopInfoVector_ = p;
    // For an empty p the subtraction wraps to the largest unsigned value, so the assertion below
    // fails before p is read.
    const unsigned int index = static_cast<unsigned int>(p.size()) - 1;
    // The condition is the message's text.
    // clang-format off
    VELMORA_ASSERT(IndexOutOfBounds, index < gopInfoVector_.size (),
                   "The IndexTableSegment is smaller than the given index.");
    // clang-format on
    const GOPInfo& lastInfoFromPrevious = p[index];
    // A position of -1 means that P has no key frame of its own and was not completed from its
    // predecessor, so the distance to the key frame is unknown.
    VELMORA_ASSERT(NotImplemented, lastInfoFromPrevious.gopPosition >= 0,
                   "Not supported: IndexTableSegment duration is smaller than GOP length.");

    const IndexEntryArray& entriesP = *previousSegment.indexEntryArray();
    const IndexEntryArray& entriesC = *currentSegment.indexEntryArray();
    const long long m = static_cast<long long>(p.size());
    const long long n = static_cast<long long>(c.size());
    const int q = lastInfoFromPrevious.gopPosition;
    const int lastP = lastGOP(mapP);
    // Also true for -1, a C without a key frame: all its entries then belong to P's last GOP.
    const bool continues = firstKeyFrameC != 0;

    // P's last GOP shown in C. When P was itself completed, q counts entries
    // of earlier segments too: start at P's first entry then.
    for (long long j = m - 1 - q < 0 ? 0 : m - 1 - q; j < m; ++j) {
        // Counted from P's first entry, so m to m + n - 1 lie in C: with m = 12, entry 11 with
        // offset 2 gives 13, which is C's record 1.
        const long long d = j + entriesP.at(static_cast<unsigned int>(j)).temporalOffset();
        if (d < m || d >= m + n)
            continue;
        GOPInfo& shown = c[static_cast<unsigned int>(d - m)];
        const GOPInfo& from = p[static_cast<unsigned int>(j)];
        shown.displayGopPosition = from.gopPosition;
        int k = 0;
        if (from.gopIndex != lastP || !continues) {
            // GOP 0 of C is the one continued from P, so GOPs that ended before C count backwards.
            // With lastP = 3 and C starting on a key frame, GOP 3 becomes 3 - 4 = -1, and its size
            // is copied to C's map under that key.
            k = from.gopIndex - (lastP + 1);
            IndexTableSegmentWithGOPInfo::GOPIndex2SizeMap::const_iterator gop = mapP.find(from.gopIndex);
            if (gop != mapP.end() && mapC.find(k) == mapC.end())
                mapC.emplace(k, gop->second);
        }
        shown.displayGopIndex = k;
    }

    // C's leading entries, which continue P's last GOP.
    for (long long i = 0; i < n && c[static_cast<unsigned int>(i)].gopPosition != 0; ++i) {
        GOPInfo& info = c[static_cast<unsigned int>(i)];
        // Counts on from P's last entry: with q = 4, C's first entry gets 5. The loop ends at C's
        // first key frame, whose position is 0.
        info.gopPosition = static_cast<signed char>(i + q + 1);
        const long long d = i + entriesC.at(static_cast<unsigned int>(i)).temporalOffset();
        if (d >= 0 && d < n) {
            c[static_cast<unsigned int>(d)].displayGopPosition = info.gopPosition;
        } else if (d < 0 && m + d >= 0) {
            // A negative d points back into P: with m = 12, d = -1 is P's record 11.
            GOPInfo& shown = p[static_cast<unsigned int>(m + d)];
            shown.displayGopPosition = info.gopPosition;
            shown.displayGopIndex = lastP;
        }
    }

    // The GOP across the boundary: from its key frame in P (q + 1 entries up
    // to P's end) through C's leading entries, in both maps.
    if (continues && leadingEntriesC > 0) {
        IndexTableSegmentWithGOPInfo::GOPIndex2SizeMap::iterator inP = mapP.find(lastP);
        IndexTableSegmentWithGOPInfo::GOPIndex2SizeMap::iterator inC = mapC.find(0);
        if (inP != mapP.end()) {
            // Computed from q and the leading entries rather than added to the stored size, so
            // completing the same pair again changes nothing. With q = 4 and 3 leading entries the
            // GOP has 5 + 3 = 8 entries.
            const GOPStructuralInfo whole(static_cast<unsigned int>(q) + 1 + leadingEntriesC,
                                          inP->second.closed);
            inP->second = whole;
            if (inC != mapC.end())
                inC->second = whole;
        }
    }
}

} // namespace

IndexTableSegmentWithGOPInfo::IndexTableSegmentWithGOPInfo(KLV::Packet& packet,
                                                           IndexTableSegmentListener* listener)
    : IndexTableSegment(packet, listener), gop_(nullptr)
{
}

IndexTableSegmentWithGOPInfo::GOPImpl& IndexTableSegmentWithGOPInfo::gop() const
{
    // Derived on the first question: a cache of segments that only maps
    // edit units to offsets keeps no record per entry.
    if (!gop_) {
        // If derive throws, the unfinished records are freed and gop_ stays null, so the next
        // question starts over.
        Templates::auto_ptr<GOPImpl> derived(new GOPImpl);
        derive(*derived);
        gop_ = derived.release();
    }
    return *gop_;
}

void IndexTableSegmentWithGOPInfo::derive(GOPImpl& records) const
{
    // Without an entry array the records stay empty, and gopInfo then rejects every index.
    const IndexEntryArray* entries = indexEntryArray();
    if (!entries)
        return;
    const unsigned int count = entries->size();
    records.gopInfoVector.reserve(count);
    // All records must exist before the pass below, since an entry may write ahead of itself:
    // entry 1 with offset 3 fills in record 4.
    for (unsigned int i = 0; i < count; ++i)
        records.gopInfoVector.push_back(GOPInfo());

    long long lastKey = -1;
    int gop = 0;
    bool closed = true;
    for (unsigned int i = 0; i < count; ++i) {
        const IndexEntry& entry = entries->at(i);
        GOPInfo& info = records.gopInfoVector[i];
        if (isKeyFrame(entry)) {
            const long long n = lastKey >= 0 ? i - lastKey : i;
            lastKey = i;
            if (records.firstKeyFrame < 0) {
                records.firstKeyFrame = static_cast<int>(i);
                records.leadingEntries = i;
            }
            // A key frame ends the GOP before it, except at entry 0, where nothing came before and
            // the first GOP keeps number 0. With 20 entries and key frames at 3 and 15, the sizes
            // are 3, 12 and, after the loop, 5 for GOPs 0, 1 and 2.
            if (n != 0) {
                records.gopIndex2SizeMap.emplace(gop,
                                               GOPStructuralInfo(static_cast<unsigned int>(n), closed));
                ++gop;
                closed = true;
            }
        } else if (static_cast<long long>(i) + entry.keyFrameOffset() < lastKey) {
            // The entry refers to a key frame before the one of its own GOP: with lastKey = 12,
            // entry 13 with key frame offset -13 reaches back to 0.
            closed = false;
        }
        info.gopIndex = gop;
        // Entries before the first key frame have a GOP number but keep position -1, because their
        // key frame lies in an earlier segment; completeFrom supplies the position.
        if (lastKey < 0)
            continue;
        info.gopPosition = static_cast<signed char>(i - lastKey);
        const long long t = static_cast<long long>(i) + entry.temporalOffset();
        // Targets outside the segment are dropped here; completeFrom picks up those that cross
        // into a neighbour.
        if (t >= 0 && t < static_cast<long long>(count)) {
            records.gopInfoVector[static_cast<unsigned int>(t)].displayGopPosition = info.gopPosition;
            records.gopInfoVector[static_cast<unsigned int>(t)].displayGopIndex = gop;
        }
    }
    // No key frame follows to end the last GOP, so it runs to the end of the segment. Without any
    // key frame the whole segment is GOP 0.
    const long long n = lastKey >= 0 ? static_cast<long long>(count) - lastKey : count;
    if (n != 0)
        records.gopIndex2SizeMap.emplace(gop, GOPStructuralInfo(static_cast<unsigned int>(n), closed));
    if (records.firstKeyFrame < 0)
        records.leadingEntries = count;
}

IndexTableSegmentWithGOPInfo::~IndexTableSegmentWithGOPInfo()
{
    delete gop_;
}

// The first call derives the records. The reference points into them, so a later completion shows
// through it.
const GOPInfo& IndexTableSegmentWithGOPInfo::gopInfo(unsigned int index) const
{
    const Templates::vector<GOPInfo>& gopInfoVector_ = gop().gopInfoVector;
    // The condition is the message's text.
    // clang-format off
    VELMORA_ASSERT(IndexOutOfBounds, index < gopInfoVector_.size (),
                   "The IndexTableSegment is smaller than the given index.");
    // clang-format on
    return gopInfoVector_[index];
}

const IndexTableSegmentWithGOPInfo::GOPIndex2SizeMap& IndexTableSegmentWithGOPInfo::gopIndex2SizeMap() const
{
    return gop().gopIndex2SizeMap;
}

// A neighbour that is null, has no entry array or has an entry count different from its duration
// is skipped silently; one that passes these tests but does not adjoin this segment throws
// InvalidIndexSegment.
void IndexTableSegmentWithGOPInfo::updateMissingInfo(const IndexTableSegmentWithGOPInfo* previous,
                                                     const IndexTableSegmentWithGOPInfo* next) const
{
    if (!indexEntryArray())
        return;
    if (previous && previous->indexEntryArray() &&
        static_cast<long long>(previous->indexEntryCount()) == previous->indexDuration().value()) {
        if (!adjoins(previous->indexStartPosition().value(), previous->indexDuration().value(),
                     indexStartPosition().value()))
            Exceptions::throwAssertionFailure<Exceptions::InvalidIndexSegment>(
                "previous -> indexStartPosition ().value () + previous -> indexDuration ().value () == "
                "this -> indexStartPosition ().value ()",
                "Trying to update non-consecutive IndexTableSegmentWithGOPInfo's.", __FILE__, __LINE__);
        // The previous side has to come first: without a key frame of its own, this segment ends
        // on position -1 until this call fills it in, and completing next from it would fail the
        // assertion in completeFrom.
        completeFrom(*previous, previous->gop().gopInfoVector, previous->gop().gopIndex2SizeMap, *this,
                     gop().gopInfoVector, gop().gopIndex2SizeMap, gop().firstKeyFrame, gop().leadingEntries);
    }
    if (next && next->indexEntryArray() &&
        static_cast<long long>(next->indexEntryCount()) == next->indexDuration().value()) {
        if (!adjoins(indexStartPosition().value(), indexDuration().value(),
                     next->indexStartPosition().value()))
            Exceptions::throwAssertionFailure<Exceptions::InvalidIndexSegment>(
                "this -> indexStartPosition ().value () + this -> indexDuration ().value () == "
                "next -> indexStartPosition ().value ()",
                "Trying to update non-consecutive IndexTableSegmentWithGOPInfo's.", __FILE__, __LINE__);
        completeFrom(*this, gop().gopInfoVector, gop().gopIndex2SizeMap, *next, next->gop().gopInfoVector,
                     next->gop().gopIndex2SizeMap, next->gop().firstKeyFrame, next->gop().leadingEntries);
    }
}

// Changes only the displayGopPosition of record i, and returns without effect when i is not below
// the other segment's duration or has no record here.
void IndexTableSegmentWithGOPInfo::updateMissingIndex(unsigned int i,
                                                      const IndexTableSegmentWithGOPInfo* other) const
{
    const long long duration = other->indexDuration().value();
    if (duration <= static_cast<long long>(i))
        return;
    if (other->indexStartPosition().value() == 0 && i == 0)
        return;
    if (i >= gop().gopInfoVector.size())
        return;
    GOPInfo& info = gop().gopInfoVector[i];
    // With a duration of 12, i = 2 and gopPosition 1 this gives 11.
    const long long v = duration + info.gopPosition - static_cast<long long>(i);
    // A signed char holds no more than 127; for a larger result the record keeps its former value.
    if (v <= 127)
        info.displayGopPosition = static_cast<signed char>(v);
}

} // namespace IndexTables
} // namespace Velmora
