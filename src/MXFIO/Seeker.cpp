/*
 * Turns edit units into stream offsets, partitions and element positions by means of index tables.
 * The constructor picks one provider for index segments and one for partitions, to suit the
 * reader, the RIP and streaming, and then reads the segment of edit unit 0 for the constants
 * shared by later calls. Offset lookups go from the constant byte count to the cache, then to the
 * provider, and end with an estimate if there is no index at all. Questions about single elements
 * depend on the map that buildElementMap fills, so it has to run before them.
 */
#include "MXFIO/Seeker.h"

#include "Exceptions/Exceptions.h"
#include "IndexTables/IndexTableSegmentWithGOPInfo.h"
#include "KLV/Reader.h"
#include "MXFIO/CachedEntry_impl.h"
#include "MXFIO/ElementKeys_impl.h"
#include "MXFIO/EssenceElementKeys.h"
#include "MXFIO/Partition.h"
#include "MXFIO/PositionArithmetic_impl.h"
#include "MXFIO/Reader2.h"
#include "MXFIO/SourcePosition_impl.h"
#include "Packs/PartitionPack.h"
#include "Types/Integers.h"
#include "Types/Rational.h"

#include <limits>

namespace Velmora {
namespace MXFIO {

namespace {

// Wide enough for a 64-bit position times a 32-bit byte count, or the sum of two 64-bit values, so
// range checks can come after the arithmetic.
__extension__ typedef __int128 Int128;

// Compared with the top byte of a track number in elementStreamOffset.
const unsigned char CP_SYSTEM_ITEM = 0x04;


// Has to pass before an Int128 is cast to an unsigned 64-bit offset, since the cast would silently
// drop the sign or the high bits.
bool fitsOffset(Int128 value) { return value >= 0 && value <= static_cast<Int128>(~0ULL); }

// A copy of one delta entry. posTableIndex is negative for a reordered element, 0 for none, and
// otherwise a position table number counted from 1; elementDelta counts from the start of the
// slice.
struct Delta {
    signed char posTableIndex;
    unsigned char slice;
    unsigned int elementDelta;
};

struct ElementRecord {
    Delta delta;
    // Order of the element within the content package, which is also its index in byPosition and
    // in the delta entry array.
    unsigned int position;
};

} // namespace

struct Seeker::Impl {
    VELMORA_CLASS_ALLOCATION

    Impl(Reader& r, unsigned int body, unsigned int index, bool stream)
        : reader(r), reader2(dynamic_cast<Reader2*>(&r)), bodySID(body), indexSID(index), streaming(stream)
    {
    }

    Reader& reader;
    // Null when the reader is not a Reader2; the providers that need a footer or the RIP are then
    // passed over.
    Reader2* reader2;
    unsigned int bodySID;
    unsigned int indexSID;
    bool streaming;

    Templates::SharedPtr<IndexTableProvider> indexProvider;
    // The cache behind indexProvider, which asks it before anything else:
    // warm lookups go to it directly.
    IndexTableCompleteCache* completeCache = nullptr;
    // The same object that indexProvider holds, kept under its own type, so it must not be deleted
    // through this pointer. Null unless the streaming provider was chosen.
    IndexTableStreamingProvider* streamingProvider = nullptr;
    Templates::SharedPtr<PartitionProvider> partitionProvider;
    // The segment holding edit unit 0 keeps deltaEntries alive.
    SegmentPtr firstSegment;
    // The segment of the entry entryOf last found past the cache's table.
    SegmentPtr held;
    // Null when the index has no delta entries, and also once addElement finds that they do not
    // fit the essence; elementStreamOffset then answers false.
    const IndexTables::DeltaEntryArray* deltaEntries = nullptr;
    // Zero when the index gives no constant size, in which case offsets have to come from index
    // entries or an estimate.
    unsigned int editUnitByteCount = 0;
    // -1/1 stands for "not known". setBytesPerEditUnit replaces that value or 0/1 and leaves any
    // other rate alone.
    Templates::Rational<long long> bytesPerEditUnit{-1, 1};
    Templates::Rational<int> indexEditRate;
    // The greatest values reported to recordStreamOffset. They outlive a reset of
    // bytesPerEditUnit, and estimate falls back on them.
    unsigned long long greatestEditUnit = 0;
    unsigned long long greatestStreamOffset = 0;

    // Keyed by track number with the element count masked out. byPosition lists the same keys in
    // package order, so the two must be filled and cleared together.
    Templates::map<unsigned int, ElementRecord> elements;
    Templates::vector<unsigned int> byPosition;
    unsigned int reorderedTrackNumber = 0;

    // The reader's RIP when it lists a partition of the BodySID; a RIP that
    // does not leaves the partitions to be found by walking them.
    Templates::SharedPtr<const Packs::RandomIndexPack> ripOfBody() const;
    void chooseIndexProvider(const Templates::SharedPtr<ContentStorageProfile>& profile);
    void choosePartitionProvider();
    void applyProfile(const Templates::SharedPtr<ContentStorageProfile>& profile);
    void readFirstSegment();

    // The index entry of the edit unit in segment, or null. An edit unit
    // before an open-ended segment's start has no entry: with strict, that is
    // Exceptions::IndexOutOfBounds. An entry found by edit unit stays valid
    // until the next such lookup.
    const IndexTables::IndexEntry* entryOf(const IndexTables::IndexTableSegment& segment, long long editUnit,
                                           bool strict, unsigned int* position = nullptr) const;
    const IndexTables::IndexEntry* entryOf(long long editUnit, bool strict, SegmentPtr* segment = nullptr,
                                           unsigned int* position = nullptr);
    bool estimate(long long editUnit, unsigned long long& streamOffset) const;
    // editUnitToStreamOffset past the constant byte count and the cache's table.
    bool providedStreamOffset(long long editUnit, unsigned long long& streamOffset);

    // True when the content package is complete.
    bool addElement(unsigned int trackNumber, unsigned long long& runningOffset, unsigned int& runningSlice);
    const ElementRecord* element(unsigned int trackNumber) const;
    bool elementStreamOffset(long long editUnit, const ElementRecord& record, unsigned long long& streamOffset);
};

Templates::SharedPtr<const Packs::RandomIndexPack> Seeker::Impl::ripOfBody() const
{
    // Asked anew on each call, so a RIP loaded after construction is seen as well.
    Templates::SharedPtr<const Packs::RandomIndexPack> rip = reader.rip();
    if (rip.get() == nullptr || rip->sidIndexedMap().count(bodySID) == 0)
        return Templates::SharedPtr<const Packs::RandomIndexPack>();
    return rip;
}

// Prefers the streaming provider, then one that estimates positions from the footer's segments,
// and falls back on parsing when asked, which works with any Reader.
void Seeker::Impl::chooseIndexProvider(const Templates::SharedPtr<ContentStorageProfile>& profile)
{
    IndexTableCompleteCache* complete = new IndexTableCompleteCache(indexSID, bodySID);
    Templates::SharedPtr<IndexTableCache> cache(complete, true);
    completeCache = complete;
    if (streaming && reader2 != nullptr) {
        streamingProvider = new IndexTableStreamingProvider(cache, reader, indexSID, profile.get());
        indexProvider = Templates::SharedPtr<IndexTableProvider>(streamingProvider, true);
        return;
    }
    if (reader2 != nullptr && ripOfBody().get() != nullptr) {
        Partition* footer = reader2->footerPartition();
        if (footer != nullptr) {
            // The footer's segments show which edit units its index covers. Two segments of 250
            // edit units starting at 0 and 250 give start 0 and end 500, so the provider is told
            // 500 edit units from 0.
            Templates::vector<SegmentPtr> segments =
                IndexTableProviderBase::readPartitionSegments(footer, indexSID, *cache);
            if (!segments.empty()) {
                const long long start = segments.front()->indexStartPosition().value();
                Int128 end = 0;
                for (const SegmentPtr& s : segments) {
                    const Int128 e = static_cast<Int128>(s->indexStartPosition().value()) + s->indexDuration().value();
                    if (e > end)
                        end = e;
                }
                // Segments of zero duration give no span to estimate within, so they end up with
                // the parsing provider below.
                if (end > start && start >= 0 && fitsOffset(end)) {
                    indexProvider = Templates::SharedPtr<IndexTableProvider>(
                        new IndexTablePositionEstimateProvider(cache, *reader2, indexSID, bodySID,
                                                               static_cast<unsigned long long>(start),
                                                               static_cast<unsigned long long>(end - start), footer),
                        true);
                    return;
                }
            }
        }
    }
    indexProvider = Templates::SharedPtr<IndexTableProvider>(new IndexTableParseOnRequestProvider(cache, reader, indexSID), true);
}

// Has to run after chooseIndexProvider, because it looks at streamingProvider and reads partitions
// through that provider's reader.
void Seeker::Impl::choosePartitionProvider()
{
    if (streamingProvider != nullptr) {
        partitionProvider = Templates::SharedPtr<PartitionProvider>(
            new StreamingPartitionProvider(streamingProvider->reader(), bodySID), true);
        return;
    }
    Templates::SharedPtr<const Packs::RandomIndexPack> rip = ripOfBody();
    if (reader2 != nullptr && rip.get() != nullptr) {
        partitionProvider =
            Templates::SharedPtr<PartitionProvider>(new EstimatePartitionProvider(*reader2, *rip, bodySID), true);
        return;
    }
    // When streaming, the footer is not even looked for, as that could scan the file. A reader
    // that is not a Reader2 cannot be asked, so a footer is not ruled out.
    const bool noFooter = streaming || (reader2 != nullptr && reader2->footerPartition() == nullptr);
    partitionProvider =
        Templates::SharedPtr<PartitionProvider>(new BasicPartitionProvider(reader, bodySID, noFooter), true);
}

// Replaces the partition provider only if the profile answers ANSWER_FIXED and there is both a
// Reader2 and a RIP that lists the BodySID. In other cases the provider already chosen stays.
void Seeker::Impl::applyProfile(const Templates::SharedPtr<ContentStorageProfile>& profile)
{
    unsigned long long count = 0;
    if (profile->editUnitsPerPartition(count) == ContentStorageProfile::ANSWER_VALUE)
        return;
    if (profile->editUnitsPerPartition(count) != ContentStorageProfile::ANSWER_FIXED)
        return;
    Templates::SharedPtr<const Packs::RandomIndexPack> rip = ripOfBody();
    if (reader2 == nullptr || rip.get() == nullptr)
        return;
    // A reference obtained earlier from Seeker::partitionProvider may end here, so callers should
    // ask again after setting a profile.
    partitionProvider = Templates::SharedPtr<PartitionProvider>(
        new FixedEditUnitCountPartitionProvider(*reader2, *rip, bodySID, profile), true);
}

// Runs in the constructor and, for a stream whose index comes later, again from learnFirstSegment.
// Without a segment the fields keep their defaults.
void Seeker::Impl::readFirstSegment()
{
    firstSegment = indexProvider->segment(0);
    if (firstSegment.get() == nullptr)
        return;
    const Types::UInt32* byteCount = firstSegment->editUnitByteCount();
    // A zero byte count is treated like an absent one: edit units vary in size.
    if (byteCount != nullptr && byteCount->value() != 0)
        editUnitByteCount = byteCount->value();
    // An array of no entries is no delta entries.
    const IndexTables::DeltaEntryArray* deltas = firstSegment->deltaEntryArray();
    deltaEntries = deltas != nullptr && deltas->size() > 0 ? deltas : nullptr;
    try {
        indexEditRate = firstSegment->indexEditRate().value();
    } catch (const Exceptions::BaseException&) {
        // A rate that does not reduce into 32 bits stays unknown.
    }
}

// Takes the distance from the segment's start as the entry's index. With a start of 100 and 50
// entries, edit unit 120 gives entry 20, 150 gives null, and 90 throws when strict or else gives
// null.
const IndexTables::IndexEntry* Seeker::Impl::entryOf(const IndexTables::IndexTableSegment& segment,
                                                     long long editUnit, bool strict, unsigned int* position) const
{
    const Int128 rel = static_cast<Int128>(editUnit) - segment.indexStartPosition().value();
    if (rel >= segment.indexEntryCount())
        return nullptr;
    if (rel < 0) {
        if (strict)
            VELMORA_THROW(IndexOutOfBounds, "IndexTableSegment::indexEntry IndexOutOfBounds");
        return nullptr;
    }
    if (position != nullptr)
        *position = static_cast<unsigned int>(rel);
    return &segment.indexEntry(static_cast<unsigned int>(rel));
}

const IndexTables::IndexEntry* Seeker::Impl::entryOf(long long editUnit, bool strict, SegmentPtr* segment,
                                                     unsigned int* position)
{
    // The cache's table yields the entry alone, so a caller that also wants the segment or the
    // position goes to the provider.
    if (segment == nullptr && position == nullptr && editUnit >= 0)
        if (const IndexTables::IndexEntry* cached = Detail::CachedEntry::find(*completeCache, editUnit))
            return cached;
    // A provider may answer with a segment the cache dropped as a repeat:
    // held here, its entry stays valid until the next lookup.
    held = indexProvider->segment(editUnit);
    if (segment != nullptr)
        *segment = held;
    if (held.get() == nullptr)
        return nullptr;
    return entryOf(*held, editUnit, strict, position);
}

// Uses the set rate if there is one, otherwise the greatest offset and edit unit recorded. Returns
// false, with streamOffset untouched, for a result that is negative or beyond 64 bits.
bool Seeker::Impl::estimate(long long editUnit, unsigned long long& streamOffset) const
{
    Templates::Rational<long long> rate;
    if (bytesPerEditUnit.numerator() >= 0)
        rate = bytesPerEditUnit;
    else if (greatestStreamOffset != 0 && greatestEditUnit != 0)
        rate = Templates::Rational<long long>(static_cast<long long>(greatestStreamOffset),
                                              static_cast<long long>(greatestEditUnit));
    // The product formed exactly, then truncated.
    const Int128 n = rate.numerator();
    const Int128 d = rate.denominator() == 0 ? 1 : rate.denominator();
    // Multiplying before dividing keeps the fraction: at 1000/3 bytes per edit unit, edit unit 10
    // gives 3333, while a rate rounded first would give 3330.
    const Int128 product = n * editUnit / d;
    if (!fitsOffset(product))
        return false;
    streamOffset = static_cast<unsigned long long>(product);
    return true;
}

const ElementRecord* Seeker::Impl::element(unsigned int trackNumber) const
{
    auto found = elements.find(ElementKeys::withoutElementCount(trackNumber));
    return found == elements.end() ? nullptr : &found->second;
}

// Called for one element after another in package order, with the offset and slice reached so far.
// An element seen before marks the start of the next package. With deltas 0 and 1000 in one slice,
// the first element is recorded at offset 0, the second at 1000, and the first one's return gives
// true.
bool Seeker::Impl::addElement(unsigned int trackNumber, unsigned long long& runningOffset, unsigned int& runningSlice)
{
    Delta delta{0, 0, 0};
    const unsigned int masked = ElementKeys::withoutElementCount(trackNumber);
    const bool known = elements.count(masked) != 0;
    if (deltaEntries != nullptr) {
        if (deltaEntries->size() > elements.size()) {
            // The number of elements recorded so far is the position the next one would take, and
            // so picks its delta entry.
            const IndexTables::DeltaEntry& entry = deltaEntries->at(static_cast<unsigned int>(elements.size()));
            delta = Delta{entry.posTableIndex(), entry.slice(), entry.elementDelta()};
            // Deltas count from the start of their slice, so the running offset starts over with
            // each new slice.
            if (delta.slice != runningSlice) {
                runningOffset = 0;
                ++runningSlice;
            }
            // The running offset only grows within a slice, so an entry it has already passed can
            // no longer match. From here on the entries are not used.
            if (delta.elementDelta < runningOffset)
                deltaEntries = nullptr;
        } else if (!known) {
            // More elements than delta entries: the entries do not describe
            // the package, and an element without one is still an element.
            deltaEntries = nullptr;
        }
    }
    if (known)
        return true;
    // The entry lies further on than this element. It is left out of the map, and the next element
    // is tried against the same entry.
    if (deltaEntries != nullptr && delta.elementDelta != runningOffset)
        return false;
    if (delta.posTableIndex == -1)
        reorderedTrackNumber = trackNumber;
    // Taken before the insertion, so that byPosition[position] is this element's key.
    const unsigned int position = static_cast<unsigned int>(elements.size());
    elements.insert(std::make_pair(masked, ElementRecord{delta, position}));
    byPosition.push_back(masked);
    return false;
}

// Adds up the entry's stream offset, the start of the slice and the delta within it. A stream
// offset of 5000, slice offset of 1200 and delta of 300 give 6500.
bool Seeker::Impl::elementStreamOffset(long long editUnit, const ElementRecord& record,
                                       unsigned long long& streamOffset)
{
    const ElementRecord* target = &record;
    // An element after a CP-compatible system item is located where the system item is.
    while (target->position != 0 && (byPosition[target->position - 1] >> 24) == CP_SYSTEM_ITEM)
        target = &elements.find(byPosition[target->position - 1])->second;
    const IndexTables::IndexEntry* entry = entryOf(editUnit, true);
    if (entry == nullptr)
        return false;
    const unsigned char slice = target->delta.slice;
    // Slice 0 starts at the stream offset itself and has no stored offset; slice n uses slice
    // offset n - 1. Slice 2 therefore needs an entry with at least two slice offsets.
    if (slice > entry->sliceOffsetCount())
        return false;
    Int128 offset = entry->streamOffset();
    if (slice > 0)
        offset += entry->sliceOffset(static_cast<unsigned char>(slice - 1));
    offset += target->delta.elementDelta;
    if (!fitsOffset(offset))
        return false;
    streamOffset = static_cast<unsigned long long>(offset);
    return true;
}

// ---------------------------------------------------------------------------

Seeker::Seeker(Reader& reader, bool loadRIP, unsigned int bodySID, unsigned int indexSID, bool streaming,
               Templates::SharedPtr<ContentStorageProfile> profile)
    : impl_(new Impl(reader, bodySID, indexSID, streaming))
{
    // The destructor does not run for an object whose constructor throws, so impl_ has to be freed
    // here.
    try {
        SourcePosition keep(reader.source());
        // Comes before the providers are chosen, since both choices depend on whether the RIP
        // lists the BodySID.
        if (loadRIP)
            reader.loadRIP();
        impl_->chooseIndexProvider(profile);
        impl_->choosePartitionProvider();
        impl_->readFirstSegment();
        // Comes last because the profile may replace the partition provider that was just chosen.
        if (profile.get() != nullptr)
            impl_->applyProfile(profile);
    } catch (...) {
        delete impl_;
        throw;
    }
}

Seeker::~Seeker() { delete impl_; }

IndexTableProvider& Seeker::indexTableProvider() const { return *impl_->indexProvider; }
PartitionProvider& Seeker::partitionProvider() const { return *impl_->partitionProvider; }

// Writes streamOffset only when it returns true. A constant byte count answers by multiplication,
// so 2000 bytes put edit unit 5 at 10000. The source position is saved only on the last path,
// where the provider may have to read.
bool Seeker::editUnitToStreamOffset(long long editUnit, unsigned long long& streamOffset)
{
    if (editUnit < 0)
        return false;
    if (impl_->editUnitByteCount != 0) {
        const Int128 product = static_cast<Int128>(impl_->editUnitByteCount) * editUnit;
        if (!fitsOffset(product))
            return false;
        streamOffset = static_cast<unsigned long long>(product);
        return true;
    }
    if (const IndexTables::IndexEntry* cached = Detail::CachedEntry::find(*impl_->completeCache, editUnit)) {
        streamOffset = cached->streamOffset();
        return true;
    }
    return impl_->providedStreamOffset(editUnit, streamOffset);
}

bool Seeker::Impl::providedStreamOffset(long long editUnit, unsigned long long& streamOffset)
{
    SourcePosition keep(reader.source());
    SegmentPtr segment = indexProvider->segment(editUnit);
    if (segment.get() != nullptr) {
        if (segment->indexEntryCount() == 0)
            return false;
        // Strict, so an edit unit before the segment's start throws IndexOutOfBounds rather than
        // returning false.
        const IndexTables::IndexEntry* entry = entryOf(*segment, editUnit, true);
        if (entry == nullptr)
            return false;
        streamOffset = entry->streamOffset();
        return true;
    }
    // An index exists but does not cover this edit unit: the answer is false, not a guess. Only a
    // file with no index segment at all gets an estimate.
    if (indexProvider->lastSegment().get() != nullptr)
        return false;
    return estimate(editUnit, streamOffset);
}

Partition* Seeker::partitionForStreamOffset(unsigned long long streamOffset, long long editUnit)
{
    SourcePosition keep(impl_->reader.source());
    return impl_->partitionProvider->partitionFor(streamOffset, editUnit);
}

// Supplies a starting rate from the container's size, for example 1000000 bytes over 250 edit
// units for 4000. It gives way to a constant byte count and to any rate already learned.
void Seeker::setBytesPerEditUnit(unsigned long long containerSize, const Templates::Rational<long long>& duration)
{
    if (impl_->editUnitByteCount != 0)
        return;
    const Templates::Rational<long long>& current = impl_->bytesPerEditUnit;
    if (!(current == Templates::Rational<long long>(-1, 1) || current == Templates::Rational<long long>(0, 1)))
        return;
    // A duration that is not positive gives no rate.
    if (duration.numerator() <= 0 || duration.denominator() <= 0 ||
        containerSize > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
        return;
    try {
        Templates::Rational<long long> rate(static_cast<long long>(containerSize));
        rate /= duration;
        impl_->bytesPerEditUnit = rate;
    } catch (const Exceptions::InvalidValue&) {
        // A rate that does not fit leaves the estimate as it was.
    }
}

// Refines the rate from offsets actually met. Edit unit 10 at 50000 gives 5000, then 20 at 110000
// gives 5500; a later report of a smaller edit unit and offset changes nothing. Edit unit 0 is
// ignored, as it would become the denominator.
void Seeker::recordStreamOffset(unsigned long long editUnit, unsigned long long streamOffset)
{
    if (impl_->editUnitByteCount != 0 || editUnit == 0)
        return;
    // Rational holds signed 64-bit values, so anything larger is turned away before the casts
    // below.
    const unsigned long long limit = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    if (editUnit > limit || streamOffset > limit)
        return;
    if (editUnit > impl_->greatestEditUnit)
        impl_->greatestEditUnit = editUnit;
    if (streamOffset > impl_->greatestStreamOffset)
        impl_->greatestStreamOffset = streamOffset;
    impl_->bytesPerEditUnit =
        impl_->greatestStreamOffset == 0
            ? Templates::Rational<long long>(0, 1)
            : Templates::Rational<long long>(static_cast<long long>(impl_->greatestStreamOffset),
                                             static_cast<long long>(impl_->greatestEditUnit));
}

Templates::Rational<long long> Seeker::bytesPerEditUnit() const { return impl_->bytesPerEditUnit; }
unsigned int Seeker::editUnitByteCount() const { return impl_->editUnitByteCount; }
Templates::Rational<int> Seeker::indexEditRate() const { return impl_->indexEditRate; }

bool Seeker::hasIndexTable()
{
    SourcePosition keep(impl_->reader.source());
    return impl_->indexProvider->lastSegment().get() != nullptr;
}

// Gives the end of the last segment counted from edit unit 0, so a start of 500 and a duration of
// 250 give 750. It is -1 without an index, and an end outside the range of long long is clamped.
long long Seeker::indexedDuration()
{
    SourcePosition keep(impl_->reader.source());
    SegmentPtr last = impl_->indexProvider->lastSegment();
    if (last.get() == nullptr)
        return -1;
    const Int128 end = static_cast<Int128>(last->indexStartPosition().value()) + last->indexDuration().value();
    if (end > std::numeric_limits<long long>::max())
        return std::numeric_limits<long long>::max();
    if (end < std::numeric_limits<long long>::min())
        return std::numeric_limits<long long>::min();
    return static_cast<long long>(end);
}

// Adds the entry's temporal offset to go from display order to stored order: edit unit 3 with an
// offset of -2 is stored at 1. An edit unit before its segment's start throws.
bool Seeker::storedEditUnit(long long editUnit, long long& stored)
{
    SourcePosition keep(impl_->reader.source());
    const IndexTables::IndexEntry* entry = impl_->entryOf(editUnit, true);
    if (entry == nullptr)
        return false;
    stored = editUnit + entry->temporalOffset();
    return true;
}

// Needs two entries: the displayed edit unit's for the temporal offset, and the stored one's for
// the key frame offset. Edit unit 5 with offset -1 is stored at 4, and a key frame offset of -4
// there leads to 0. If the second entry is missing, the stored edit unit is returned.
bool Seeker::keyFrameEditUnit(long long editUnit, long long& keyFrame)
{
    SourcePosition keep(impl_->reader.source());
    const IndexTables::IndexEntry* entry = impl_->entryOf(editUnit, true);
    if (entry == nullptr)
        return false;
    // Worked out before the second lookup, which may end the life of the first entry.
    long long result = editUnit + entry->temporalOffset();
    const IndexTables::IndexEntry* stored = impl_->entryOf(result, false);
    if (stored != nullptr)
        result += stored->keyFrameOffset();
    keyFrame = result;
    return true;
}

// May return true without having set gopOffset and gopClosed, when the GOP position is still
// unknown, so callers should give both a value beforehand.
bool Seeker::gopInfo(long long editUnit, signed char& temporalOffset, unsigned char& flags,
                     signed char& keyFrameOffset, unsigned char& gopOffset, short& reorderedGOPPosition,
                     unsigned char& gopClosed)
{
    SourcePosition keep(impl_->reader.source());
    SegmentPtr found;
    unsigned int rel = 0;
    // Asking for the segment as well bypasses the cache's table. found then keeps the segment, and
    // with it the entry, alive while the neighbours are fetched.
    const IndexTables::IndexEntry* entry = impl_->entryOf(editUnit, true, &found, &rel);
    if (entry == nullptr)
        return false;
    const IndexTables::IndexTableSegmentWithGOPInfo* segment =
        dynamic_cast<const IndexTables::IndexTableSegmentWithGOPInfo*>(found.get());
    if (segment == nullptr)
        return false;
    const IndexTables::GOPInfo* record = &segment->gopInfo(rel);
    // A negative position is one not worked out yet. A GOP can run across segment borders, so the
    // neighbouring segments may be needed to complete it.
    if (record->gopPosition < 0 || record->displayGopPosition < 0) {
        const long long start = segment->indexStartPosition().value();
        const long long duration = segment->indexDuration().value();
        SegmentPtr previous;
        SegmentPtr next;
        if (start > 0)
            previous = impl_->indexProvider->segment(start - 1);
        // Without a positive duration the place where the next segment starts is unknown, and the
        // second test keeps the sum from overflowing.
        if (duration > 0 && start <= std::numeric_limits<long long>::max() - duration)
            next = impl_->indexProvider->segment(start + duration);
        // An open-ended segment answers for its neighbours too: it is none of them.
        if (previous.get() == segment)
            previous = SegmentPtr();
        if (next.get() == segment)
            next = SegmentPtr();
        const auto* before = dynamic_cast<const IndexTables::IndexTableSegmentWithGOPInfo*>(previous.get());
        const auto* after = dynamic_cast<const IndexTables::IndexTableSegmentWithGOPInfo*>(next.get());
        try {
            if (before == nullptr && after == nullptr)
                segment->updateMissingIndex(rel, segment);
            else
                segment->updateMissingInfo(before, after);
        } catch (const Exceptions::NotImplemented&) {
            // A file still being written may not hold the segments that
            // complete the GOP yet: the entry's own facts are what is known.
            if (!impl_->streaming)
                throw;
        }
        // Looked up again so that the values just filled in are the ones read.
        record = &segment->gopInfo(rel);
    }
    temporalOffset = entry->temporalOffset();
    flags = entry->flags();
    keyFrameOffset = entry->keyFrameOffset();
    reorderedGOPPosition = record->displayGopPosition;
    if (record->gopPosition < 0)
        return true;
    const IndexTables::IndexTableSegmentWithGOPInfo::GOPIndex2SizeMap& sizes = segment->gopIndex2SizeMap();
    if (record->displayGopPosition >= 0) {
        const int gop = record->gopIndex;
        const int displayGop = record->displayGopIndex;
        const int unknown = std::numeric_limits<int>::min();
        // The sizes of the GOPs between the two indexes bring both positions onto one scale. With
        // GOP 2 of size 12, position 11 in GOP 2 shown at position 1 of GOP 3 has distance -12,
        // and 1 - 11 + 12 gives an offset of 2.
        long long distance = 0;
        if (gop != displayGop && gop != unknown && displayGop != unknown && sizes.count(gop) != 0 &&
            sizes.count(displayGop) != 0) {
            const int low = gop < displayGop ? gop : displayGop;
            const int high = gop < displayGop ? displayGop : gop;
            for (auto i = sizes.lower_bound(low); i != sizes.end() && i->first < high; ++i)
                distance += i->second.gopSize;
            if (displayGop > gop)
                distance = -distance;
        }
        // The cast wraps a negative difference modulo 256, so -2 comes out as 254.
        gopOffset = static_cast<unsigned char>(record->displayGopPosition - record->gopPosition - distance);
        if (record->gopIndex != unknown) {
            auto gopRecord = sizes.find(record->gopIndex);
            if (gopRecord != sizes.end())
                gopClosed = gopRecord->second.closed ? 1 : 0;
        }
    }
    return true;
}

// For a stream whose first index segment had not arrived at construction. Returns true once, when
// the segment is first read; the element map is then empty and buildElementMap has to be run
// again.
bool Seeker::learnFirstSegment()
{
    if (impl_->firstSegment.get() != nullptr || impl_->streamingProvider == nullptr)
        return false;
    SourcePosition keep(impl_->reader.source());
    impl_->readFirstSegment();
    if (impl_->firstSegment.get() == nullptr)
        return false;
    // These were gathered without delta entries, so their records hold zero deltas that would give
    // wrong offsets now.
    impl_->elements.clear();
    impl_->byPosition.clear();
    impl_->reorderedTrackNumber = 0;
    return true;
}

void Seeker::setContentStorageProfile(Templates::SharedPtr<ContentStorageProfile> profile)
{
    if (profile.get() == nullptr)
        return;
    SourcePosition keep(impl_->reader.source());
    impl_->applyProfile(profile);
    if (impl_->streamingProvider != nullptr)
        impl_->streamingProvider->setContentStorageProfile(profile.get());
}

// Walks the partition's KLVs until an element repeats, which shows that one content package has
// been seen. Elements already in the map are kept, so the first one known from an earlier call
// ends the walk.
void Seeker::buildElementMap(Partition* partition, unsigned long long maxSkip, bool clipWrapped)
{
    if (partition == nullptr)
        return;
    SourcePosition keep(impl_->reader.source());
    partition->rewind();
    unsigned long long runningOffset = 0;
    unsigned int runningSlice = 0;
    // A clip-wrapped partition holds its essence in one KLV, so its key alone gives the single
    // element, and the value is not read.
    if (clipWrapped) {
        impl_->reader.source().seek(partition->bodyAbsoluteOffset());
        unsigned long long skipped = 0;
        const KLV::Key key = impl_->reader.klvReader().peekNextKey(skipped, maxSkip);
        if (KLV::isFillItem(key))
            Exceptions::throwAssertionFailure<Exceptions::InvalidFormat>(
                "!KLV::isFillItem (key)", "Expected Essence KLV on clip-wrapped body partition", __FILE__, __LINE__);
        impl_->addElement(key2TrackNumber(key), runningOffset, runningSlice);
    } else {
        Templates::auto_ptr<KLV::Packet> packet = partition->nextBodyKLV(maxSkip);
        try {
            while (packet.get() != nullptr) {
                if (!KLV::isFillItem(packet->key()) &&
                    impl_->addElement(key2TrackNumber(packet->key()), runningOffset, runningSlice))
                    break;
                // Fill items are no elements but do take up room in the package, so their length
                // counts towards the offset that the deltas are compared with.
                runningOffset = saturatingAdd(runningOffset, packet->klvLength());
                packet->value().discard();
                packet.reset();
                packet = partition->nextBodyKLV(maxSkip);
            }
        } catch (const Exceptions::KeyNotFound&) {
        } catch (const Exceptions::NotEnoughData&) {
        }
    }
    // When the bytes walked differ from the constant size in the index, the rate goes back to
    // unknown. editUnitByteCount itself stays and is still used for offsets.
    if (impl_->editUnitByteCount != 0 && impl_->editUnitByteCount != runningOffset)
        impl_->bytesPerEditUnit = Templates::Rational<long long>(-1, 1);
}

// With next, the index wraps round: of three elements, the one at 2 is followed by 0. An unknown
// key gives 0 too, so trackNumberExists is the way to tell it from the first element.
unsigned int Seeker::elementIndex(const KLV::Key& key, bool next)
{
    const ElementRecord* record = impl_->element(key2TrackNumber(key));
    if (record == nullptr)
        return 0;
    if (!next)
        return record->position;
    return record->position + 1 == impl_->elements.size() ? 0 : record->position + 1;
}

bool Seeker::trackNumberExists(unsigned int trackNumber) { return impl_->element(trackNumber) != nullptr; }

Templates::vector<unsigned int> Seeker::elementTrackNumbers() const { return impl_->byPosition; }

unsigned int Seeker::reorderedTrackNumber() const { return impl_->reorderedTrackNumber; }

bool Seeker::isTemporallyReordered(unsigned int trackNumber)
{
    const ElementRecord* record = impl_->element(trackNumber);
    return record != nullptr && record->delta.posTableIndex < 0;
}

// Without delta entries the answer is false for any track number, known or not. With them, a track
// number that is not in the map throws KeyNotFound.
bool Seeker::elementStreamOffset(long long editUnit, unsigned int trackNumber, unsigned long long& streamOffset)
{
    if (impl_->deltaEntries == nullptr)
        return false;
    const ElementRecord* record = impl_->element(trackNumber);
    if (record == nullptr)
        Exceptions::throwAssertionFailure<Exceptions::KeyNotFound>(
            "element != elements_.end ()", "Track number not in Essence container", __FILE__, __LINE__);
    SourcePosition keep(impl_->reader.source());
    return impl_->elementStreamOffset(editUnit, *record, streamOffset);
}

Templates::Rational<long long> Seeker::positionTableOffset(long long editUnit, unsigned int trackNumber)
{
    const ElementRecord* record = impl_->element(trackNumber);
    // An element without a position table has no offset: no index lookup.
    if (record == nullptr || record->delta.posTableIndex <= 0)
        return Templates::Rational<long long>();
    SourcePosition keep(impl_->reader.source());
    const IndexTables::IndexEntry* entry = impl_->entryOf(editUnit, false);
    if (entry == nullptr)
        return Templates::Rational<long long>();
    // Position tables are numbered from 1, so index 1 reads posTable(0), and an index equal to the
    // entry's count is still valid.
    const int p = record->delta.posTableIndex;
    if (p > entry->posTableCount())
        return Templates::Rational<long long>();
    return Templates::Rational<long long>(entry->posTable(static_cast<unsigned char>(p - 1)));
}

// Takes the size as the distance to the next delta, or to the end of the edit unit for the last
// element. With 10000 bytes and deltas 0, 8000 and 9000 in one slice, the sizes are 8000, 1000 and
// 1000. Zero means an unknown track or no byte count to go by.
unsigned int Seeker::elementSize(unsigned int trackNumber, long long editUnit)
{
    const ElementRecord* record = impl_->element(trackNumber);
    if (record == nullptr)
        return 0;
    SourcePosition keep(impl_->reader.source());
    SegmentPtr segment = impl_->indexProvider->segment(0);
    if (segment.get() == nullptr || segment->editUnitByteCount() == nullptr)
        return 0;
    const unsigned int byteCount = segment->editUnitByteCount()->value();
    const long long duration = segment->indexDuration().value();
    if (duration > 0 && static_cast<Int128>(segment->indexStartPosition().value()) + duration < editUnit)
        return 0;
    const IndexTables::DeltaEntryArray* deltas = impl_->deltaEntries;
    const unsigned int i = record->position;
    if (deltas != nullptr && i < deltas->size()) {
        const unsigned int delta = deltas->at(i).elementDelta();
        if (i + 1 == deltas->size())
            return byteCount > delta ? byteCount - delta : byteCount;
        const IndexTables::DeltaEntry& after = deltas->at(i + 1);
        // Deltas in different slices have different starting points and cannot be subtracted; the
        // whole byte count is returned instead.
        if (after.slice() == deltas->at(i).slice() && after.elementDelta() > delta)
            return after.elementDelta() - delta;
    }
    return byteCount;
}

} // namespace MXFIO
} // namespace Velmora
