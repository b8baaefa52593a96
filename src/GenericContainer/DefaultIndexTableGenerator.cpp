/*
 * Builds index table segments for one essence container in memory and serializes them partition by
 * partition. The strategies and the element description come first; the first real use then
 * resolves the layout and opens a segment. Package counts and index entries flow into the last
 * segment of the list, which is closed when it is full or when updateIndex is called. Writing
 * selects segments by the strategy of the partition and remembers the last one written, so that
 * later partitions can go on from there. Layouts that need no entries per package keep one segment
 * throughout.
 */
#include "GenericContainer/DefaultIndexTableGenerator.h"

#include "Exceptions/Exceptions.h"
#include "GenericContainer/IndexSegmentInfo.h"
#include "IndexTables/DeltaEntry.h"
#include "IndexTables/IndexEntry.h"
#include "IndexTables/IndexTableSegment.h"
#include "Templates/Containers.h"
#include "Templates/SharedPtr.h"
#include "Templates/auto_ptr.h"
#include "Types/Integers.h"
#include "Types/Rational.h"

namespace Velmora {
namespace GenericContainer {

namespace {

using MXFIO::IndexTableGeneration;
using MXFIO::IndexTableSegmentType;
using Segment = IndexTables::IndexTableSegment;
using SegmentList = Templates::list<Templates::SharedPtr<Segment>>;

// Segments pass this size only by their last entry.
const unsigned long long FULL_SEGMENT_SIZE = 0xFC00;

bool hasIndexEntries(IndexTableSegmentType layout)
{
    return layout == MXFIO::INDEX_SEGMENT_VARIABLE || layout == MXFIO::INDEX_SEGMENT_VARIABLE_WITH_FILL;
}

bool hasFillDeltas(IndexTableSegmentType layout)
{
    return layout == MXFIO::INDEX_SEGMENT_CONSTANT_WITH_FILL || layout == MXFIO::INDEX_SEGMENT_VARIABLE_WITH_FILL;
}

// An entryByteCount of 0 marks an element of varying size. With no elements at all the answer is
// true, which is why layFrameWrapped tests the count separately.
bool allConstant(const IndexSegmentInfo& info)
{
    for (unsigned int i = 0; i < info.indexEntryDataCount(); ++i)
        if (info.indexEntryData(i)->entryByteCount == 0)
            return false;
    return true;
}

} // namespace

// The state behind the generator. The public methods that need a layout call initialize first, so
// the members below it can rely on layout and singleSegment being resolved once info is there.
struct DefaultIndexTableGenerator::Impl {
    VELMORA_CLASS_ALLOCATION

    unsigned int bodySID = 0;
    unsigned int indexSID = 0;
    IndexTableGeneration bodyStrategy = MXFIO::INDEX_NONE;
    IndexTableGeneration finalStrategy = MXFIO::INDEX_NONE;
    // As asked, and as resolved against the elements.
    IndexTableSegmentType requested = MXFIO::INDEX_SEGMENT_EDIT_UNIT_BYTE_COUNT;
    IndexTableSegmentType layout = MXFIO::INDEX_SEGMENT_EDIT_UNIT_BYTE_COUNT;

    SegmentList segments;
    // Valid while written is true. Appending to the list or erasing other segments leaves this
    // iterator intact, so it can serve as a marker between partitions.
    SegmentList::iterator lastWritten;
    bool written = false;
    // True for layouts without index entries: one segment then describes all packages, and
    // writeIndexEntry ignores its input.
    bool singleSegment = false;
    // The start position of the next segment and, at the same time, the end of the open one.
    unsigned long long packageCount = 0;
    Templates::auto_ptr<IndexSegmentInfo> info;
    // Set by the layout functions; while it is false, the slice and PosTable queries answer 0 or
    // NO_SLICE_START.
    bool reportsCounts = false;
    bool initialized = false;
    // Per element, the SliceStart bits of the resolved layout.
    Templates::vector<unsigned char> sliceStarts;

    bool noIndex() const { return bodyStrategy == MXFIO::INDEX_NONE && finalStrategy == MXFIO::INDEX_NONE; }

    // Turns a "choose" request into a concrete layout. For INDEX_SEGMENT_CHOOSE without an
    // extended table, one element of constant size ends as EDIT_UNIT_BYTE_COUNT, two constant ones
    // as CONSTANT, and a varying one among them makes it VARIABLE.
    void resolveLayout()
    {
        layout = requested;
        const bool constant = allConstant(*info);
        const bool chosen =
            layout == MXFIO::INDEX_SEGMENT_CHOOSE || layout == MXFIO::INDEX_SEGMENT_CHOOSE_WITH_FILL;
        if (layout == MXFIO::INDEX_SEGMENT_CHOOSE)
            layout = constant ? MXFIO::INDEX_SEGMENT_CONSTANT : MXFIO::INDEX_SEGMENT_VARIABLE;
        else if (layout == MXFIO::INDEX_SEGMENT_CHOOSE_WITH_FILL)
            layout = constant ? MXFIO::INDEX_SEGMENT_CONSTANT_WITH_FILL : MXFIO::INDEX_SEGMENT_VARIABLE_WITH_FILL;
        // A layout that was asked for by name is kept as it is, even if the elements would suit
        // another one.
        if (chosen) {
            // An extended table needs index entries, so the constant layouts give way to the
            // variable ones even when all sizes are constant.
            if (info->extendedTable()) {
                if (layout == MXFIO::INDEX_SEGMENT_CONSTANT)
                    layout = MXFIO::INDEX_SEGMENT_VARIABLE;
                else if (layout == MXFIO::INDEX_SEGMENT_CONSTANT_WITH_FILL)
                    layout = MXFIO::INDEX_SEGMENT_VARIABLE_WITH_FILL;
            } else if (info->indexEntryDataCount() == 1 && constant) {
                // With one constant element the byte count alone locates each package, so the
                // delta entries are dropped, also when fill was asked for.
                layout = MXFIO::INDEX_SEGMENT_EDIT_UNIT_BYTE_COUNT;
            }
        }
        singleSegment = layout == MXFIO::INDEX_SEGMENT_EDIT_UNIT_BYTE_COUNT ||
                        layout == MXFIO::INDEX_SEGMENT_CONSTANT || layout == MXFIO::INDEX_SEGMENT_CONSTANT_WITH_FILL;
    }

    // Builds a segment that starts at the current package count, but does not put it in the list;
    // startSegment does that once the layout has succeeded.
    Templates::SharedPtr<Segment> newSegment()
    {
        Templates::SharedPtr<Segment> segment(new Segment(4), true);
        segment->bodySID(Types::UInt32(bodySID));
        segment->indexSID(Types::UInt32(indexSID));
        segment->indexEditRate(Types::Rational(info->indexRate()));
        segment->indexStartPosition(Types::Position(static_cast<long long>(packageCount)));
        // The duration stays 0 until the segment is closed by startSegment or completed by the
        // final write.
        segment->indexDuration(Types::Length(0));
        segment->editUnitByteCount(Types::UInt32(0));
        // Cleared for each segment, because the layout below only adds bits with |=.
        sliceStarts.assign(info->indexEntryDataCount(), GenericContainerIndexTableGenerator::NO_SLICE_START);
        if (info->wrapKind() == IndexSegmentInfo::CLIP_WRAP)
            layClipWrapped(*segment);
        else
            layFrameWrapped(*segment);
        return segment;
    }

    // Walks the elements in package order and gives each a delta entry: its slice and its offset
    // within that slice. An element of varying size ends the slice, since offsets after it are not
    // fixed. In a variable layout, constant 100, varying, constant 50 without padding give (slice
    // 0, offset 0), (0, 100) and (1, 0), and a slice count of 1.
    void layFrameWrapped(Segment& segment)
    {
        const bool variableLayout = hasIndexEntries(layout);
        const bool fillDeltas = hasFillDeltas(layout);
        unsigned char slice = 0;
        unsigned char posTables = 0;
        unsigned int elementOffset = 0;
        unsigned int itemBytes = 0;
        // The package's bytes for EditUnitByteCount, counted apart from the
        // offsets: an element whose fill starts a slice adds nothing to the
        // offsets but its bytes are still in the package.
        unsigned long long total = 0;
        unsigned long long itemTotal = 0;
        unsigned int deltas = 0;
        const unsigned int count = info->indexEntryDataCount();
        for (unsigned int i = 0; i < count; ++i) {
            const IndexSegmentInfo::IndexEntryData& data = *info->indexEntryData(i);
            unsigned int size = data.entryByteCount;
            const bool variable = size == 0;
            // -1 marks an element with temporal dependencies, which takes precedence over an
            // extended entry; a positive value is a PosTable index counted from 1, and 0 means
            // neither.
            const signed char posTableIndex = data.temporalDependencies ? -1
                                              : data.extendedEntry  ? static_cast<signed char>(posTables + 1)
                                                                    : 0;
            if (layout != MXFIO::INDEX_SEGMENT_EDIT_UNIT_BYTE_COUNT) {
                segment.addDeltaEntry(deltas++, IndexTables::DeltaEntry(posTableIndex, slice, elementOffset));
                // Overwritten by each element, so it ends as the slice of the last delta entry. A
                // last element of varying size therefore adds no slice, although the local counter
                // moves on.
                segment.sliceCount(Types::UInt8(slice));
                if (posTableIndex > 0 && variableLayout)
                    segment.posTableCount(Types::UInt8(static_cast<unsigned char>(posTables + 1)));
            }
            // A fill of varying size after the value: the fill starts a slice,
            // and so does the next element, whose offset from the fill varies.
            bool fillSliced = false;
            if (fillDeltas && data.fillFollows) {
                if (!data.constantSize) {
                    fillSliced = true;
                    ++slice;
                    elementOffset = 0;
                    segment.addDeltaEntry(deltas++, IndexTables::DeltaEntry(0, slice, 0));
                    segment.sliceCount(Types::UInt8(slice));
                    sliceStarts[i] |= GenericContainerIndexTableGenerator::SLICE_AT_FILL;
                    size = 0;
                } else {
                    // A value of constant size puts its fill at a fixed distance, so no new slice
                    // is needed: with klLength 20, boundedSize 1000 and an element offset of 0 the
                    // fill is at 1020.
                    segment.addDeltaEntry(
                        deltas++, IndexTables::DeltaEntry(0, slice, info->klLength() + data.boundedSize + elementOffset));
                }
            }
            itemBytes += size;
            itemTotal += data.entryByteCount;
            // The last element of a padded item takes up the padding, so that the next offset
            // falls on the item's end. Elements of 300 and 400 bytes in an item of 1024 give
            // itemBytes 700; the second one's size grows by 324 to 724, and 300 + 724 is 1024.
            if (data.padded) {
                const unsigned int itemSize = data.itemPadSize != 0 ? data.itemPadSize : info->paddedSize();
                if (itemSize > itemBytes)
                    size += itemSize - itemBytes;
                itemBytes = 0;
                // An item larger than its padded size counts with its real bytes: 1100 against
                // 1024 adds 1100.
                total += itemSize > itemTotal ? itemSize : itemTotal;
                itemTotal = 0;
            }
            bool sliceEnds = variable || fillSliced;
            // An extended entry ends the slice even when its element has a constant size.
            if (!sliceEnds) {
                elementOffset += size;
                sliceEnds = data.extendedEntry;
            }
            if (sliceEnds) {
                elementOffset = 0;
                ++slice;
                // Moves on after the element has used its PosTable index, so that the next
                // extended element gets the next one.
                if (variableLayout && posTableIndex > 0)
                    ++posTables;
                // Nothing follows the last element, so it gets no such bit; SLICE_AT_FILL can
                // still be set for it.
                if (i + 1 < count)
                    sliceStarts[i] |= GenericContainerIndexTableGenerator::SLICE_AFTER_ELEMENT;
            }
        }
        // Adds the elements after the last padded one, whose item was not closed in the loop.
        total += itemTotal;
        reportsCounts = variableLayout;
        if (count != 0 && allConstant(*info))
            segment.editUnitByteCount(Types::UInt32(static_cast<unsigned int>(total)));
        // Comes after the sum so that a padded package size replaces it, also when the elements
        // vary.
        if (info->paddedSize() != 0)
            segment.editUnitByteCount(Types::UInt32(info->paddedSize()));
    }

    // A clip holds one element, so its single delta entry is at slice 0, offset 0. Without
    // elements the segment keeps the values from newSegment; more than one throws before
    // startSegment has changed the list.
    void layClipWrapped(Segment& segment)
    {
        const unsigned int count = info->indexEntryDataCount();
        if (count > 1)
            VELMORA_THROW(NotImplemented, "Cannot generate IndexTables for more then one Clip wrapped element. "
                                          "Please use OP1b or higher or discard indexTables.");
        if (count == 0)
            return;
        const IndexSegmentInfo::IndexEntryData& data = *info->indexEntryData(0);
        const signed char posTableIndex = data.temporalDependencies ? -1 : data.extendedEntry ? 1 : 0;
        if (layout != MXFIO::INDEX_SEGMENT_EDIT_UNIT_BYTE_COUNT) {
            segment.addDeltaEntry(0, IndexTables::DeltaEntry(posTableIndex, 0, 0));
            segment.sliceCount(Types::UInt8(0));
            if (posTableIndex > 0 && hasIndexEntries(layout))
                segment.posTableCount(Types::UInt8(1));
        }
        reportsCounts = hasIndexEntries(layout);
        // A varying size leaves the 0 that newSegment set.
        if (data.entryByteCount != 0)
            segment.editUnitByteCount(Types::UInt32(data.entryByteCount));
    }

    // Closes the last segment and opens the next at the current package count. Does nothing
    // without strategies, or when a single-segment layout already has its segment.
    void startSegment()
    {
        if (noIndex())
            return;
        if (singleSegment && !segments.empty())
            return;
        if (!info.get())
            Exceptions::throwAssertionFailure<Exceptions::InvalidState>(
                "indexSegmentInfo_.get () != 0", "Default implementation of IndexTableGenerator was already configured.",
                __FILE__, __LINE__);
        // Laid out before anything changes, so that a refused layout leaves
        // the segments as they were.
        Templates::SharedPtr<Segment> segment = newSegment();
        // The old segment ends where the new one starts: begun at 0 and closed at package 250 it
        // gets duration 250, and the new one starts at 250.
        if (!segments.empty()) {
            Segment& last = *segments.back();
            last.indexDuration(
                Types::Length(static_cast<long long>(packageCount) - last.indexStartPosition().value()));
            // A segment without entries is replaced, so repeated calls do not pile up empty ones.
            // lastWritten cannot point to it, since forEachSelected passes over such segments.
            if (!singleSegment && last.indexEntryCount() == 0)
                segments.pop_back();
        }
        // Written segments can go when both strategies ask for new ones alone, as no later
        // partition selects them. lastWritten itself stays, because forEachSelected starts from
        // the segment after it.
        if (bodyStrategy == MXFIO::INDEX_NEW_SEGMENTS && finalStrategy == MXFIO::INDEX_NEW_SEGMENTS && written)
            segments.erase(segments.begin(), lastWritten);
        segments.push_back(segment);
    }

    // Once, before the first operation other than the setters. Without a
    // layout nothing counts as done, so that a later setup still resolves it.
    void initialize(bool startsSegment)
    {
        if (initialized)
            return;
        if (!info.get()) {
            if (startsSegment)
                startSegment(); // refused for want of a layout
            return;
        }
        resolveLayout();
        initialized = true;
        if (startsSegment)
            startSegment();
    }

    // The segments of a partition, by the strategy for it.
    template <typename F>
    void forEachSelected(bool finalPartition, F f)
    {
        const IndexTableGeneration strategy = finalPartition ? finalStrategy : bodyStrategy;
        if (noIndex() || strategy == MXFIO::INDEX_NONE)
            return;
        SegmentList::iterator from = segments.begin();
        // Goes on after the last segment written; with other strategies, or before the first
        // write, the selection starts at the front of the list.
        if (!singleSegment && strategy == MXFIO::INDEX_NEW_SEGMENTS && written) {
            from = lastWritten;
            ++from;
        }
        // The open segment is included once it has entries. A single segment has none by design
        // and is passed on regardless.
        for (SegmentList::iterator i = from; i != segments.end(); ++i)
            if (singleSegment || (*i)->indexEntryCount() != 0)
                f(i);
    }
};

DefaultIndexTableGenerator::DefaultIndexTableGenerator() : impl_(new Impl) {}

DefaultIndexTableGenerator::~DefaultIndexTableGenerator() { delete impl_; }

void DefaultIndexTableGenerator::indexSID(unsigned int sid) { impl_->indexSID = sid; }

void DefaultIndexTableGenerator::bodySID(unsigned int sid) { impl_->bodySID = sid; }

// Strategies take effect at once, but the requested layout does so only while there are no
// segments; after that the resolved layout stays.
void DefaultIndexTableGenerator::indexStrategies(MXFIO::IndexTableGeneration bodyPartitions,
                                                 MXFIO::IndexTableGeneration finalPartition,
                                                 MXFIO::IndexTableSegmentType type)
{
    impl_->bodyStrategy = bodyPartitions;
    impl_->finalStrategy = finalPartition;
    impl_->requested = type;
    // Used before, without strategies, it has no segment yet: the next use
    // resolves the new layout.
    if (impl_->segments.empty())
        impl_->initialized = false;
}

void DefaultIndexTableGenerator::setupIndexSegments(const IndexSegmentInfo& info)
{
    if (impl_->info.get())
        Exceptions::throwAssertionFailure<Exceptions::InvalidState>(
            "indexSegmentInfo_.get () == 0", "DefaultIndexTableGenerator was already configured.", __FILE__, __LINE__);
    // Keeps its own copy, so the caller's object need not outlive this call.
    impl_->info.reset(new IndexSegmentInfo(info));
}

// Ends the current segment at the known package count and begins another; in a single-segment
// layout a segment that exists is left alone.
void DefaultIndexTableGenerator::updateIndex()
{
    // Its own segment start is the first one.
    impl_->initialize(false);
    impl_->startSegment();
}

// Const in its signature, yet the first call may resolve the layout and create the first segment
// through impl_, as the other const queries here do.
unsigned int DefaultIndexTableGenerator::rawIndexByteCount(bool finalPartition) const
{
    impl_->initialize(true);
    if (!finalPartition && impl_->singleSegment && impl_->written &&
        impl_->bodyStrategy == MXFIO::INDEX_NEW_SEGMENTS)
        return 0;
    unsigned long long bytes = 0;
    impl_->forEachSelected(finalPartition, [&bytes](SegmentList::iterator i) { bytes += (*i)->serializedSize(); });
    return static_cast<unsigned int>(bytes);
}

void DefaultIndexTableGenerator::writeIndexSegments(bool finalPartition, DataIO::DataSink& sink)
{
    impl_->initialize(true);
    // The final partition follows the last package, so the open segment's
    // duration is known: GStreamer multiplies a clip's EditUnitByteCount by
    // it. Segments written before keep 0 (not known yet), and so does a
    // frame-wrapped constant-size one, which ffmpeg writes with 0 and reads,
    // given its duration, as if its last edit unit had no size.
    if (finalPartition && !impl_->segments.empty()) {
        Segment& open = *impl_->segments.back();
        // info is set at this point, because startSegment creates no segment without it. The byte
        // count is tested as a pointer before its value is read.
        const bool frameConstant = impl_->info->wrapKind() == IndexSegmentInfo::FRAME_WRAP &&
                                   open.editUnitByteCount() && open.editUnitByteCount()->value() != 0;
        if (!frameConstant)
            open.indexDuration(
                Types::Length(static_cast<long long>(impl_->packageCount) - open.indexStartPosition().value()));
    }
    // Stays at end() when nothing is selected; written and lastWritten then keep their values, and
    // the next partition goes on from the same place.
    SegmentList::iterator last = impl_->segments.end();
    impl_->forEachSelected(finalPartition, [&sink, &last](SegmentList::iterator i) {
        (*i)->serialize(sink);
        last = i;
    });
    if (last != impl_->segments.end()) {
        impl_->written = true;
        impl_->lastWritten = last;
    }
}

MXFIO::IndexTableSegmentType DefaultIndexTableGenerator::indexSegmentType()
{
    impl_->initialize(true);
    return impl_->layout;
}

bool DefaultIndexTableGenerator::indexesAfterEndOfEssence() const
{
    impl_->initialize(true);
    switch (impl_->finalStrategy) {
    case MXFIO::INDEX_NONE:
        return false;
    case MXFIO::INDEX_NEW_SEGMENTS:
    case MXFIO::INDEX_ALL_SEGMENTS:
        return true;
    default:
        // For the remaining strategies, a segmented index is reported as following the essence and
        // a single segment is not.
        return !impl_->singleSegment;
    }
}

// Must be up to date before a segment is closed or the final partition is written, since durations
// and start positions come from this count. The second argument is ignored.
void DefaultIndexTableGenerator::currentContentInfo(unsigned long long packageCount, unsigned long long)
{
    // Runs before the new count is stored: a segment created here starts at the count before this
    // call, so the first one does not skip the packages just reported.
    impl_->initialize(true);
    impl_->packageCount = packageCount;
}

unsigned char DefaultIndexTableGenerator::posTableCount() const
{
    impl_->initialize(true);
    if (!impl_->reportsCounts || impl_->segments.empty() || !impl_->segments.back()->posTableCount())
        return 0;
    return impl_->segments.back()->posTableCount()->value();
}

unsigned char DefaultIndexTableGenerator::sliceCount() const
{
    impl_->initialize(true);
    if (!impl_->reportsCounts || impl_->segments.empty() || !impl_->segments.back()->sliceCount())
        return 0;
    return impl_->segments.back()->sliceCount()->value();
}

// Returns the bits set by the last frame layout, possibly both SLICE_AT_FILL and
// SLICE_AFTER_ELEMENT. An element number beyond the list gives NO_SLICE_START.
unsigned char DefaultIndexTableGenerator::sliceStarts(unsigned int element) const
{
    impl_->initialize(true);
    if (!impl_->reportsCounts || element >= impl_->sliceStarts.size())
        return NO_SLICE_START;
    return impl_->sliceStarts[element];
}

void DefaultIndexTableGenerator::writeIndexEntry(const IndexTables::IndexEntry& entry)
{
    impl_->initialize(true);
    if (impl_->singleSegment)
        return;
    // Checked before adding, so an entry that takes a segment past the limit stays in it, and the
    // one after it opens a new segment.
    if (isCurrentFull())
        updateIndex();
    if (impl_->noIndex())
        return;
    // Strategies set after the first use leave no segment yet.
    if (impl_->segments.empty())
        impl_->startSegment();
    Segment& last = *impl_->segments.back();
    // The current count as index appends the entry at the end.
    last.addIndexEntry(last.indexEntryCount(), entry);
}

// A segment of exactly 0xFC00 bytes still takes one more entry; without segments nothing is full.
bool DefaultIndexTableGenerator::isCurrentFull() const
{
    return !impl_->segments.empty() && impl_->segments.back()->serializedSize() > FULL_SEGMENT_SIZE;
}

} // namespace GenericContainer
} // namespace Velmora
