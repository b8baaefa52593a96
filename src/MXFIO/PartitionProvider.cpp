/*
 * Finds which partition's body holds a given stream offset for one BodySID, and measures how long
 * such a stream is. With a random index pack, the base provider first asks a table of bodies
 * already sized, then searches the listed offsets from an index its subclass estimates; what each
 * search reads feeds both the table and the estimate. The streaming provider instead keeps a map
 * of the partitions the reader has loaded so far. The free functions need neither and walk the
 * partitions, forward from the header or backward from the footer. Partitions are held as plain
 * pointers and are not deleted here.
 */
#include "MXFIO/PartitionProvider.h"

#include "Exceptions/Exceptions.h"
#include "MXFIO/Partition.h"
#include "MXFIO/GrowingSource_impl.h"
#include "MXFIO/PositionArithmetic_impl.h"
#include "MXFIO/Reader2.h"
#include "Packs/PartitionPack.h"
#include "Platform/Portability.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

namespace Velmora {
namespace MXFIO {

namespace {

using Exceptions::throwAssertionFailure;

// Wide enough for a 64-bit mean times a count, which learn() needs. The __extension__ keyword
// keeps pedantic builds from warning about the non-standard type.
__extension__ typedef unsigned __int128 UInt128;

// True when offset lies in [start, start + size), formed without a sum.
bool within(unsigned long long offset, unsigned long long start, unsigned long long size)
{
    // The first test must come first: it keeps the unsigned difference from wrapping. A size of 0
    // matches nothing.
    return offset >= start && offset - start < size;
}

[[noreturn]] void throwBodyBeyond(const char* what, unsigned long long partition, const char* beyond,
                                  unsigned long long next)
{
    char text[256];
    std::snprintf(text, sizeof text, "Expected %s 0x%llxis higher than %s (0x%llx).", what, partition, beyond, next);
    VELMORA_THROW(InvalidFormat, Platform::stringToWstring(text).c_str());
}

} // namespace

// ---------------------------------------------------------------------------
// BaseRandomPartitionProvider

struct BaseRandomPartitionProvider::Impl {
    VELMORA_CLASS_ALLOCATION

    Impl(Reader2& r, unsigned int sid) : reader(r), bodySID(sid) {}

    // What a search learnt of the partition at one RIP offset: partitions
    // stay with the reader, and a complete file's bodies keep their size.
    struct Known {
        Partition* partition = nullptr;
        unsigned long long bodyOffset = 0;
        unsigned long long size = 0;
        bool sized = false;
    };

    // A body of the table of bodies already sized, beside its start.
    struct Extent {
        unsigned long long size;
        Partition* partition;
    };

    // Null means only that the table has no answer, not that the offset lies outside the stream.
    Partition* fromTable(unsigned long long streamOffset) const;
    void rebuildTable();

    Reader2& reader;
    unsigned int bodySID;
    // Parallel to known: entry i of both stands for the same partition of the RIP.
    Templates::vector<unsigned long long> offsets;
    Templates::vector<Known> known;

    // The non-empty bodies sized so far, in RIP order, their starts apart so
    // that a bisection reads few cache lines. Built again from known once
    // enough has been learnt since; given up for good when the known bodies
    // are out of order or overlap, so that the search alone answers.
    Templates::vector<unsigned long long> starts;
    Templates::vector<Extent> extents;
    double bodiesPerByte = 0;
    std::size_t sized = 0;
    std::size_t sizedSince = 0;
    std::size_t searchesSince = 0;
    // Once false it stays false, and partitionFor neither reads nor rebuilds the table again.
    bool ordered = true;
};

Partition* BaseRandomPartitionProvider::Impl::fromTable(unsigned long long streamOffset) const
{
    std::size_t n = starts.size();
    if (n == 0 || streamOffset < starts[0])
        return nullptr;
    // From here on, base[0] <= streamOffset holds and the wanted start is among the n entries from
    // base. Both narrowing steps below must keep this true.
    const unsigned long long* base = starts.data();
    // Where the offset would lie were the bodies of one size: when the starts
    // around that place enclose it, only they are bisected.
    const std::size_t window = 16;
    if (n > 2 * window) {
        // With 100 bodies of 1000 bytes each, offset 50500 gives 50500 * 99 / 99000 = 50.5, so
        // guess is 50 and only starts 34 to 65 are bisected, in five halvings.
        const double at = static_cast<double>(streamOffset - starts[0]) * bodiesPerByte;
        // Clamped while still a double, since converting a value too large for size_t would be
        // undefined.
        const std::size_t guess = at < static_cast<double>(n - 1) ? static_cast<std::size_t>(at) : n - 1;
        const std::size_t from = guess > window ? guess - window : 0;
        const std::size_t to = std::min(n, guess + window);
        // With to == n there is no start after the window to compare with, so the left side alone
        // decides. When the test fails, the whole table is bisected and only time is lost.
        if (starts[from] <= streamOffset && (to == n || streamOffset < starts[to])) {
            base += from;
            n = to - from;
        }
    }
    // The last start at or before the offset, by halves without a branch.
    while (n > 1) {
        const std::size_t half = n / 2;
        base = base[half] <= streamOffset ? base + half : base;
        // Rounding n / 2 down leaves the larger part, so with n = 5 three entries remain whichever
        // way base went and none that could match is dropped.
        n -= half;
    }
    const Extent& extent = extents[static_cast<std::size_t>(base - starts.data())];
    // The offset can lie past this body, in a gap left by a body not yet sized, so the size has to
    // be checked as well.
    return streamOffset - *base < extent.size ? extent.partition : nullptr;
}

// Copies the sized, non-empty bodies out of known, after checking that all known bodies follow
// each other without overlap.
void BaseRandomPartitionProvider::Impl::rebuildTable()
{
    sized += sizedSince;
    sizedSince = 0;
    searchesSince = 0;
    starts.clear();
    extents.clear();
    // The lowest offset at which the next known body may start.
    unsigned long long end = 0;
    for (const Known& k : known) {
        if (k.partition == nullptr)
            continue;
        // A body starting exactly at end is fine. One at 900 after a body covering 0 to 999 is
        // not, and the bisection would then be unreliable.
        if (k.bodyOffset < end) {
            ordered = false;
            // Swapping with an empty vector gives the memory back, which clear() need not do; the
            // table will not be filled again.
            Templates::vector<unsigned long long>().swap(starts);
            Templates::vector<Extent>().swap(extents);
            return;
        }
        // A body read but not yet sized still sets a lower bound with its start, though it gets no
        // entry in the table.
        end = k.sized ? saturatingAdd(k.bodyOffset, k.size) : k.bodyOffset;
        if (k.sized && k.size != 0) {
            starts.push_back(k.bodyOffset);
            extents.push_back(Extent{k.size, k.partition});
        }
    }
    // Starts rise strictly: each body before the last holds a byte.
    bodiesPerByte = starts.size() < 2 ? 0
                                      : static_cast<double>(starts.size() - 1) /
                                            static_cast<double>(starts.back() - starts.front());
}

BaseRandomPartitionProvider::BaseRandomPartitionProvider(Reader2& reader, const Packs::RandomIndexPack& rip,
                                                         unsigned int bodySID)
    : impl_(new Impl(reader, bodySID))
{
    // The destructor does not run when a constructor throws, so impl_ has to be deleted here by
    // hand.
    try {
        impl_->offsets = rip.find(bodySID);
        impl_->known.resize(impl_->offsets.size());
    } catch (const Exceptions::NotFound&) {
        // Left empty: the subclass decides whether that is an error.
    } catch (...) {
        delete impl_;
        throw;
    }
}

BaseRandomPartitionProvider::~BaseRandomPartitionProvider() { delete impl_; }

Reader2& BaseRandomPartitionProvider::reader() const { return impl_->reader; }
unsigned int BaseRandomPartitionProvider::bodySID() const { return impl_->bodySID; }
const Templates::vector<unsigned long long>& BaseRandomPartitionProvider::partitionOffsets() const
{
    return impl_->offsets;
}

// Hook that partitionFor calls at each step of a search, also for partitions seen before and ahead
// of its null check, so an override must cope with both.
void BaseRandomPartitionProvider::learn(Partition*) {}

// Measures from the start of the body to the next partition of whatever BodySID: a body at 5000
// followed by a partition at 12000 has 7000 bytes. Null, or a partition of another BodySID, counts
// as 0 bytes.
unsigned long long BaseRandomPartitionProvider::bodySize(Partition* partition) const
{
    if (partition == nullptr || partition->partitionPack().bodySID() != impl_->bodySID)
        return 0;
    Partition* after = impl_->reader.nextPartition(partition);
    if (after == nullptr)
        throwAssertionFailure<Exceptions::InvalidFormat>(
            "partitionAfter != 0", "File has no footer. No partition found after the last body partition for this bodySID.",
            __FILE__, __LINE__);
    // Checked before the subtraction below, which would wrap to a huge size. Equal offsets are
    // allowed and mean an empty body.
    if (partition->bodyAbsoluteOffset() > after->partitionAbsoluteOffset())
        throwBodyBeyond("body absolute offset of last body partition", partition->partitionPack().thisPartition(),
                        "begin of footer/next partition", after->partitionPack().thisPartition());
    return after->partitionAbsoluteOffset() - partition->bodyAbsoluteOffset();
}

namespace {

// As many partitions on from idx as offset lies bodies of size bytes beyond
// the end of the body at idx, or back as it lies before its start.
unsigned long long guessFrom(unsigned long long idx, unsigned long long bodyOffset, unsigned long long size,
                             unsigned long long offset, bool after)
{
    // Callers pass a size other than 0 and an offset outside the body at idx; both the divisions
    // and the unsigned differences depend on it.
    if (after) {
        // From body 3 at 3000 with size 1000, offset 7500 gives 1 + 3500 / 1000 = 4 steps, so
        // index 7.
        const unsigned long long steps = 1 + (offset - bodyOffset - size) / size;
        // Stops at the greatest value instead of wrapping round to a low index; the caller then
        // clamps the result to its range.
        return steps > ~0ULL - idx ? ~0ULL : idx + steps;
    }
    // From body 5 at 5000 with size 1000, offset 2500 gives 1 + 2499 / 1000 = 3 steps back, so
    // index 2. The offset is below bodyOffset here, so taking 1 away cannot wrap.
    const unsigned long long steps = 1 + (bodyOffset - 1 - offset) / size;
    return steps > idx ? 0 : idx - steps;
}

} // namespace

// Answers from the table of sized bodies when it can, and otherwise narrows a range of RIP entries
// by reading partitions. Returns null when the RIP lists no partition for the BodySID or no body
// holds the offset; throws when a listed offset has no partition.
Partition* BaseRandomPartitionProvider::partitionFor(unsigned long long streamOffset, long long editUnit)
{
    const Templates::vector<unsigned long long>& offsets = impl_->offsets;
    if (offsets.empty())
        return nullptr;
    if (impl_->ordered) {
        // Built again, in count steps, once the bodies sized since are an
        // eighth of those sized before or count / 8 searches have passed:
        // about count log(count) steps while bodies are learnt, then at most
        // 8 per search.
        ++impl_->searchesSince;
        // With 80 bodies in the count of those sized, the tenth new one triggers a rebuild, as 10
        // * 8 >= 80. While sized is 0, the first new body does so at once. Without new bodies a
        // rebuild could change nothing.
        if (impl_->sizedSince != 0 &&
            (impl_->sizedSince * 8 >= impl_->sized || impl_->searchesSince * 8 >= offsets.size()))
            impl_->rebuildTable();
        if (Partition* partition = impl_->fromTable(streamOffset))
            return partition;
    }
    unsigned long long lo = 0;
    // Cannot wrap, since an empty list has already returned.
    unsigned long long hi = offsets.size() - 1;
    // The estimate is asked once. After it, [lo, hi] is searched by turns
    // with a guess from the partition just read and with its midpoint, so
    // that a search reads at most about twice log2(count) partitions however
    // far the estimate is off.
    unsigned long long idx = std::min(partitionIndex(streamOffset, editUnit), hi);
    bool guess = true;
    for (;;) {
        Impl::Known& known = impl_->known[idx];
        // A partition once found is taken from known, so a repeated step costs the reader nothing
        // here.
        Partition* partition = known.partition ? known.partition : impl_->reader.partitionAtOffset(offsets[idx]);
        learn(partition);
        if (partition == nullptr)
            throwAssertionFailure<Exceptions::InvalidFormat>(
                "partition != 0", "Unable to find a partition in an offset indicated in RIP.", __FILE__, __LINE__);
        if (!known.partition) {
            known.partition = partition;
            known.bodyOffset = partition->partitionPack().bodyOffset();
        }
        const unsigned long long bodyOffset = known.bodyOffset;
        const bool after = streamOffset >= bodyOffset;
        // Before the body, the mean of the bodies before it serves as size:
        // the size of this one needs the partition after it.
        unsigned long long size = 0;
        if (after) {
            // Sized only when the offset is at or past the body's start, because bodySize needs
            // the following partition from the reader.
            if (!known.sized) {
                known.size = bodySize(partition);
                known.sized = true;
                ++impl_->sizedSince;
            }
            size = known.size;
            if (within(streamOffset, bodyOffset, size))
                return partition;
            // Tested before lo moves, so lo never passes hi. At hi, no entry that could still hold
            // the offset is left.
            if (idx == hi)
                return nullptr;
            lo = idx + 1;
        } else {
            // Tested before hi moves; past it idx is above lo and so at least 1, which keeps both
            // the division and idx - 1 below valid.
            if (idx == lo)
                return nullptr;
            // Body 4 starting at 8000 means that the four bodies before it average 2000 bytes.
            size = bodyOffset / idx;
            hi = idx - 1;
        }
        // The guess may fall outside what is left and is clamped to [lo, hi]. A size of 0 gives
        // nothing to step by, so the midpoint is used instead.
        idx = guess && size != 0 ? std::min(std::max(guessFrom(idx, bodyOffset, size, streamOffset, after), lo), hi)
                                 : lo + (hi - lo) / 2;
        // Alternating bounds the search: a guess can shave off a single entry, but the midpoint
        // step after it halves the range.
        guess = !guess;
    }
}

// ---------------------------------------------------------------------------
// EstimatePartitionProvider

struct EstimatePartitionProvider::Impl {
    VELMORA_CLASS_ALLOCATION

    unsigned long long mean = 0;
    // Asked at every step of every search.
    std::unordered_set<Partition*, std::hash<Partition*>, std::equal_to<Partition*>, Templates::allocator<Partition*>>
        learnt;
};

EstimatePartitionProvider::EstimatePartitionProvider(Reader2& reader, const Packs::RandomIndexPack& rip,
                                                     unsigned int bodySID)
    : BaseRandomPartitionProvider(reader, rip, bodySID), impl_(new Impl)
{
    // As in the base class, impl_ must be deleted by hand if anything here throws; the base
    // destructor still runs and frees its own part.
    try {
        const Templates::vector<unsigned long long>& offsets = partitionOffsets();
        if (offsets.empty())
            throwAssertionFailure<Exceptions::InvalidFormat>(
                "partitionOffsets_.size () > 1", "No partition for this bodySID was found in RIP.", __FILE__, __LINE__);
        // Takes the last but one entry, or the sole one: with 5 offsets, index 3.
        Partition* partition = reader.partitionAtOffset(offsets[offsets.size() == 1 ? 0 : offsets.size() - 2]);
        // Marked as learnt because its size goes into the mean directly; otherwise learn() would
        // count it a second time.
        impl_->learnt.insert(partition);
        impl_->mean = bodySize(partition);
        if (offsets.size() > 1) {
            // An empty body gives no useful estimate, so this goes back through the BodySID's
            // partitions until one has bytes. If none has, the mean stays 0.
            while (impl_->mean == 0 && partition != nullptr) {
                partition = reader.previousPartition(partition, bodySID);
                if (partition != nullptr)
                    impl_->mean = bodySize(partition);
            }
        }
    } catch (...) {
        delete impl_;
        throw;
    }
}

EstimatePartitionProvider::~EstimatePartitionProvider() { delete impl_; }

unsigned long long EstimatePartitionProvider::meanBodySize() const { return impl_->mean; }

// With a mean of 1000, offset 7500 gives index 7. The result can exceed the number of partitions;
// partitionFor clamps it.
unsigned long long EstimatePartitionProvider::partitionIndex(unsigned long long streamOffset, long long)
{
    // A mean of 0 (every body seen empty) counts as 1.
    return streamOffset / (impl_->mean == 0 ? 1 : impl_->mean);
}

// Works the body's size into the running mean, once per partition, so later searches start closer
// to their target.
void EstimatePartitionProvider::learn(Partition* partition)
{
    if (!impl_->learnt.insert(partition).second)
        return;
    // The partition has just been inserted, so the mean so far stands for one fewer than the set
    // holds.
    const UInt128 n = impl_->learnt.size() - 1;
    // A mean of 1000 from one partition and a new body of 4000 give (4000 + 1000 * 1) / 2 = 2500.
    // The product is formed in 128 bits, as it may not fit in 64.
    impl_->mean = static_cast<unsigned long long>((bodySize(partition) + impl_->mean * n) / (n + 1));
}

// ---------------------------------------------------------------------------
// FixedEditUnitCountPartitionProvider

FixedEditUnitCountPartitionProvider::FixedEditUnitCountPartitionProvider(
    Reader2& reader, const Packs::RandomIndexPack& rip, unsigned int bodySID,
    Templates::SharedPtr<ContentStorageProfile> profile)
    : BaseRandomPartitionProvider(reader, rip, bodySID), editUnitsPerPartition_(0)
{
    // Without a profile the count keeps its initial 0 and the check below throws.
    if (profile.get() != nullptr)
        profile->editUnitsPerPartition(editUnitsPerPartition_);
    // This check also guarantees that partitionIndex never divides by zero.
    if (editUnitsPerPartition_ == 0)
        throwAssertionFailure<Exceptions::InvalidValue>(
            "editUnitsPerPartition_ != 0", "ContentStorageProfile indicates '0' as the editUnitsPerPartition value.",
            __FILE__, __LINE__);
}

FixedEditUnitCountPartitionProvider::~FixedEditUnitCountPartitionProvider() {}

// With 25 edit units per partition, edit unit 60 gives index 2. A negative edit unit starts the
// search at the first partition. The index is only a first guess: partitionFor still checks it
// against the stream offset.
unsigned long long FixedEditUnitCountPartitionProvider::partitionIndex(unsigned long long, long long editUnit)
{
    return editUnit < 0 ? 0 : static_cast<unsigned long long>(editUnit) / editUnitsPerPartition_;
}

// ---------------------------------------------------------------------------
// BasicPartitionProvider

BasicPartitionProvider::BasicPartitionProvider(Reader& reader, unsigned int bodySID, bool noFooter)
    : reader_(reader), reader2_(dynamic_cast<Reader2*>(&reader)), bodySID_(bodySID), noFooter_(noFooter)
{
}

BasicPartitionProvider::~BasicPartitionProvider() {}

// The kind of reader, settled once by the cast in the constructor, picks the search: backward from
// the end for a Reader2, forward from the header for a plain Reader. noFooter_ matters only to the
// former.
Partition* BasicPartitionProvider::partitionFor(unsigned long long streamOffset, long long)
{
    if (reader2_ != nullptr)
        return partitionContainingRelativeOffset(*reader2_, bodySID_, streamOffset, noFooter_);
    return partitionContainingRelativeOffset(reader_, bodySID_, streamOffset);
}

// ---------------------------------------------------------------------------
// StreamingPartitionProvider

struct StreamingPartitionProvider::Impl {
    VELMORA_CLASS_ALLOCATION

    Impl(Reader& r, unsigned int sid) : reader(r), bodySID(sid) {}

    Reader& reader;
    unsigned int bodySID;
    // The partitions found so far, keyed by body offset, so that a lookup by stream offset is a
    // search in the map.
    Templates::map<unsigned long long, Partition*> known;
};

StreamingPartitionProvider::StreamingPartitionProvider(Reader& reader, unsigned int bodySID)
    : impl_(new Impl(reader, bodySID))
{
    // Records what the reader has loaded before this provider existed.
    try {
        update();
    } catch (...) {
        delete impl_;
        throw;
    }
}

StreamingPartitionProvider::~StreamingPartitionProvider() { delete impl_; }

// Adds the partitions loaded since the last call, walking back from the newest until it meets one
// already recorded or runs out.
void StreamingPartitionProvider::update()
{
    Partition* greatest = impl_->known.empty() ? nullptr : impl_->known.rbegin()->second;
    Partition* partition = impl_->reader.lastLoadedPartition();
    // Nothing has been loaded, or nothing since the newest partition on record.
    if (partition == nullptr || partition == greatest)
        return;
    // The last partition loaded may belong to another stream; the walk then starts from the
    // nearest earlier one of this BodySID.
    if (partition->partitionPack().bodySID() != impl_->bodySID)
        partition = impl_->reader.previousPartition(partition, impl_->bodySID);
    while (partition != nullptr && partition != greatest) {
        // insert() keeps an existing entry, so when several partitions in one walk share a body
        // offset, as those with empty bodies do, the latest of them stays.
        impl_->known.insert(std::make_pair(partition->partitionPack().bodyOffset(), partition));
        partition = impl_->reader.previousPartition(partition, impl_->bodySID);
    }
}

// Brings the map up to date, then checks the offset against the one body that could hold it. As
// the source grows, an offset that gave null may be found by a later call.
Partition* StreamingPartitionProvider::partitionFor(unsigned long long streamOffset, long long)
{
    update();
    Templates::map<unsigned long long, Partition*>& known = impl_->known;
    if (known.empty())
        return nullptr;
    // With bodies at 0, 1000 and 2500, offset 1200 finds 2500 and steps back to 1000. If even the
    // first body starts beyond the offset, entry stays on it and the final check returns null.
    Templates::map<unsigned long long, Partition*>::iterator entry = known.upper_bound(streamOffset);
    if (entry != known.begin())
        --entry;
    Partition* partition = entry->second;
    const unsigned long long bodyOffset = entry->first;
    const unsigned long long bodyStart = partition->bodyAbsoluteOffset();
    unsigned long long size = 0;
    Templates::map<unsigned long long, Partition*>::iterator next = entry;
    ++next;
    if (next != known.end()) {
        // With a later body on record, the distance between the two body offsets is the size, and
        // no partition has to be asked for.
        size = next->first - bodyOffset;
    } else {
        // The reader is asked for a following partition only when one has been loaded after this
        // one; for the last one loaded, the end comes from the source below.
        Partition* after = partition != impl_->reader.lastLoadedPartition() ? impl_->reader.nextPartition(partition)
                                                                            : nullptr;
        unsigned long long end = 0;
        if (after != nullptr) {
            end = after->partitionAbsoluteOffset();
        } else {
            const DataIO::RandomAccessDataSource& source = impl_->reader.source();
            // The current position plus the bytes left gives the end of the data available now, so
            // the size of the last body can grow from call to call.
            end = saturatingAdd(source.absoluteOffset(), source.remaining());
        }
        // When the available data ends before the body starts, the body counts as empty instead of
        // wrapping to a huge size.
        size = end > bodyStart ? end - bodyStart : 0;
    }
    return within(streamOffset, bodyOffset, size) ? partition : nullptr;
}

// ---------------------------------------------------------------------------
// Free functions

namespace {

// The last absolute offset of partition's body: the byte before the next
// partition, or the size of the source when none follows.
unsigned long long bodyEnd(Reader& reader, Partition* partition)
{
    Partition* after = reader.nextPartition(partition);
    if (after == nullptr)
        return dataEnd(reader.source());
    // A next partition at offset 0 has no byte before it, and subtracting 1 would wrap.
    return after->partitionAbsoluteOffset() == 0 ? 0 : after->partitionAbsoluteOffset() - 1;
}

// offset <= BodyOffset + (end - body start), without a sum.
bool reaches(unsigned long long offset, const Partition* partition, unsigned long long end)
{
    const unsigned long long bodyOffset = partition->partitionPack().bodyOffset();
    // Both callers return early when end is not past the body's start, so this cannot wrap. A body
    // offset of 1000, a start at 5000 and an end of 5999 give a span of 999, reaching stream
    // offsets 1000 to 1999.
    const unsigned long long span = end - partition->bodyAbsoluteOffset();
    return offset >= bodyOffset && offset - bodyOffset <= span;
}

} // namespace

// Goes forward from the header through the partitions of the BodySID. Throws without a header
// partition, and returns null when the walk ends without a match.
Partition* partitionContainingRelativeOffset(Reader& reader, unsigned int bodySID, unsigned long long streamOffset)
{
    Partition* header = reader.headerPartition();
    if (header == nullptr)
        throwAssertionFailure<Exceptions::InvalidFormat>("currentPartition != 0", "Could not find header partition.",
                                                          __FILE__, __LINE__);
    Partition* partition =
        header->partitionPack().bodySID() == bodySID ? header : reader.nextPartition(header, bodySID);
    while (partition != nullptr) {
        // Accepted before the size is looked at, so a partition with an empty body is found by its
        // exact offset. containerSize relies on this when it asks for offset 0.
        if (streamOffset == partition->partitionPack().bodyOffset())
            return partition;
        const unsigned long long end = bodyEnd(reader, partition);
        if (end <= partition->bodyAbsoluteOffset())
            return nullptr;
        if (reaches(streamOffset, partition, end))
            return partition;
        partition = reader.nextPartition(partition, bodySID);
    }
    return nullptr;
}

// Goes backward from the footer, or from the last partition loaded when noFooter is set or there
// is no footer. Throws when the reader has neither.
Partition* partitionContainingRelativeOffset(Reader2& reader, unsigned int bodySID, unsigned long long streamOffset,
                                             bool noFooter)
{
    Partition* partition = noFooter ? reader.lastLoadedPartition() : reader.footerPartition();
    if (partition == nullptr)
        partition = reader.lastLoadedPartition();
    if (partition == nullptr)
        throwAssertionFailure<Exceptions::InvalidFormat>("currentPartition != 0", "Could not find footer partition.",
                                                          __FILE__, __LINE__);
    // Starting from a partition of another BodySID, such as the footer, steps back to the stream's
    // last partition and first rules out an offset beyond that body's end.
    if (partition->partitionPack().bodySID() != bodySID) {
        partition = reader.previousPartition(partition, bodySID);
        if (partition == nullptr)
            return nullptr;
        const unsigned long long end = bodyEnd(reader, partition);
        if (end <= partition->bodyAbsoluteOffset())
            return nullptr;
        // Offsets before this last body are left to the loop below.
        if (streamOffset >= partition->partitionPack().bodyOffset() && !reaches(streamOffset, partition, end))
            return nullptr;
    }
    // With bodies at 0, 1000 and 2500, offset 1200 passes over 2500 and stops at 1000.
    while (partition->partitionPack().bodyOffset() > streamOffset) {
        partition = reader.previousPartition(partition, bodySID);
        if (partition == nullptr)
            return nullptr;
    }
    return partition;
}

// Adds up the body sizes from the partition holding offset 0 onward: bodies of 4000 and 3000 bytes
// give 7000. Without such a partition the size is 0.
unsigned long long containerSize(Reader& reader, unsigned int bodySID)
{
    Partition* partition = partitionContainingRelativeOffset(reader, bodySID, 0);
    unsigned long long total = 0;
    while (partition != nullptr) {
        // The next partition of whatever BodySID ends this body, while the step at the foot of the
        // loop goes to the next one of the same BodySID.
        Partition* after = reader.nextPartition(partition);
        const unsigned long long start = partition->bodyAbsoluteOffset();
        if (after != nullptr) {
            // Keeps the unsigned difference below from wrapping; equal offsets pass as an empty
            // body.
            if (start > after->partitionAbsoluteOffset())
                throwBodyBeyond("body offset of partition", partition->partitionPack().thisPartition(),
                                "begin of next partition", after->partitionPack().thisPartition());
            total = saturatingAdd(total, after->partitionAbsoluteOffset() - start);
        } else {
            const unsigned long long size = dataEnd(reader.source());
            if (start > size)
                throwBodyBeyond("body offset of partition", partition->partitionPack().thisPartition(),
                                "the total file size", size);
            total = saturatingAdd(total, size - start);
        }
        partition = reader.nextPartition(partition, bodySID);
    }
    return total;
}

// Needs only the last partition of the stream, whose body offset already counts the bytes before
// it. With a body offset of 7000, a body at 20000 and the next partition at 23000, the size is
// 7000 + 3000 = 10000.
unsigned long long containerSize(Reader2& reader, unsigned int bodySID)
{
    Partition* last = nullptr;
    Partition* footer = reader.footerPartition();
    if (footer != nullptr) {
        // With a footer, the stream's last partition is the nearest one of the BodySID before it;
        // without one, the search starts from the last partition loaded.
        last = reader.previousPartition(footer, bodySID);
    } else {
        last = reader.lastLoadedPartition();
        if (last != nullptr && last->partitionPack().bodySID() != bodySID) {
            last = reader.previousPartition(last, bodySID);
        } else if (last != nullptr) {
            // The last partition loaded holds the stream's end: measure to the end of the source.
            const unsigned long long end = dataEnd(reader.source());
            const unsigned long long start = last->bodyAbsoluteOffset();
            return saturatingAdd(last->partitionPack().bodyOffset(), end > start ? end - start : 0);
        }
    }
    // No partition of the BodySID: no stream.
    if (last == nullptr)
        return 0;
    const unsigned long long bodyOffset = last->partitionPack().bodyOffset();
    const unsigned long long start = last->bodyAbsoluteOffset();
    // Any BodySID will do: whichever partition comes next ends the body.
    Partition* after = reader.nextPartition(last);
    if (after == nullptr) {
        // Nothing after the last body: it runs to the end of the source.
        const unsigned long long end = dataEnd(reader.source());
        return saturatingAdd(bodyOffset, end > start ? end - start : 0);
    }
    if (start > after->partitionAbsoluteOffset())
        throwBodyBeyond("body absolute offset of last body partition", last->partitionPack().thisPartition(),
                        "begin of footer/next partition", after->partitionPack().thisPartition());
    return saturatingAdd(bodyOffset, after->partitionAbsoluteOffset() - start);
}

} // namespace MXFIO
} // namespace Velmora
