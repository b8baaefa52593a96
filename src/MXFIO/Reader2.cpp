/*
 * Finds the footer, the last partition or the partition at a given offset in an MXF file, from the
 * cheapest source of knowledge to the dearest. The header's footer offset is tried first, then the
 * random index pack (RIP), then a scan of the bytes back from the end of the file. A footer once
 * found is kept in footer_, which footerPartition and lastPartition share, so later calls return
 * at once. The lookups seek the reader's one source and do not put its position back, so callers
 * that need the position must save it.
 */
#include "MXFIO/Reader2.h"

#include "Exceptions/Exceptions.h"
#include "MXFIO/Partition.h"
#include "MXFIO/PositionArithmetic_impl.h"
#include "Packs/PartitionPack.h"

#include <algorithm>

namespace Velmora {
namespace MXFIO {

namespace {

using Packs::PartitionPack;

// Must stay at least a key's 16 bytes below WINDOW_BUDGET: a key that begins one byte before a
// window's start is then still read whole by the next window back.
const unsigned long long SCAN_STEP = 6144;
// A key's length more than the step, so that windows overlap by one key.
const unsigned long long WINDOW_BUDGET = 6160;

// Takes null as "not a footer", so lookup results can be passed in unchecked.
bool isFooter(const Partition* partition)
{
    return partition != nullptr && partition->partitionPack().partitionKind() == PartitionPack::FOOTER_PARTITION;
}

} // namespace

Reader2::Reader2(DataIO::RandomAccessDataSource& source, Templates::SharedPtr<MetaMetadata::Dictionary> dictionary,
                 unsigned long long maxRunIn)
    : Reader(source, dictionary, maxRunIn), footer_(nullptr)
{
}

Reader2::~Reader2() {}

// Returns null when the header gives no usable offset, so that the caller can try another source,
// but throws InvalidFormat when the offset leads to something other than a footer.
Partition* Reader2::lastPartitionFromHeaderFooterOffset()
{
    Partition* header = headerPartition();
    if (header == 0)
        Exceptions::throwAssertionFailure<Exceptions::InvalidFormat>("header != 0", "No header partition found",
                                                                     __FILE__, __LINE__);
    const unsigned long long footerOffset = header->partitionPack().footerPartition();
    // Offsets in partition packs do not count the run-in, while the source's positions do.
    const unsigned long long target = saturatingAdd(footerOffset, runInLength());
    Partition* cached = find(target);
    if (isFooter(cached) && cached->partitionAbsoluteOffset() == target)
        return cached;
    // Zero is how a header says that it does not know its footer's offset.
    if (footerOffset == 0 || footerOffset > sourceSize())
        return nullptr;
    source().seek(target);
    unsigned long long skipped = 0;
    bool essence = false;
    Partition* partition = readPartition(0, true, skipped, essence);
    if (!isFooter(partition))
        VELMORA_THROW(InvalidFormat, "Footer not found where indicated in header partition");
    return partition;
}

// Null means the RIP is absent or empty. A partition read afresh may be of another kind, so
// callers test the result with isFooter.
Partition* Reader2::lastPartitionFromRIP()
{
    Templates::SharedPtr<const Packs::RandomIndexPack> index = rip();
    if (index.get() == nullptr || index->size() == 0)
        return nullptr;
    // The map is ordered by offset, so its last key is the greatest offset listed.
    const unsigned long long last = index->offsetIndexedMap().rbegin()->first;
    const unsigned long long target = saturatingAdd(last, runInLength());
    Partition* partition = find(target);
    if (partition != nullptr && partition->partitionPack().thisPartition() == last) {
        VELMORA_ASSERT(InvalidFormat,
                       partition -> partitionPack ().partitionKind () == PartitionPack::FOOTER_PARTITION,
                       "Last Partition indicated by RIP is not a Footer Partition");
        return partition;
    }
    source().seek(target);
    unsigned long long skipped = 0;
    bool essence = false;
    return readPartition(0, true, skipped, essence);
}

// Steps windows back from the end until one holds a partition, then follows the chain forward from
// it. With a size of 10000 the windows start at 3856 and then at 0.
Partition* Reader2::searchLastPartition(bool footerOnly)
{
    DataIO::RandomAccessDataSource& src = source();
    src.seek(0);
    const unsigned long long size = src.remaining();
    unsigned long long windowStart = size;
    for (;;) {
        // The window before this one started at 0, so the whole file has been covered.
        if (windowStart == 0)
            Exceptions::throwAssertionFailure<Exceptions::InvalidFormat>("partition != 0", "No partition found",
                                                                         __FILE__, __LINE__);
        windowStart = windowStart > SCAN_STEP ? windowStart - SCAN_STEP : 0;
        src.seek(windowStart);
        unsigned long long skipped = 0;
        bool essence = false;
        Partition* partition = readPartition(std::min(src.remaining(), WINDOW_BUDGET), false, skipped, essence);
        if (partition == nullptr) {
            // Essence with no partition after it belongs to a partition further back that cannot
            // be a footer, so a search for a footer can stop here.
            if (footerOnly && essence)
                return nullptr;
            if (src.absoluteOffset() > size)
                VELMORA_THROW(InvalidFormat, "No partition found in file");
            continue;
        }
        // Chain forward to the end; offsets must grow, so damaged counts or
        // offsets that point back end the chain.
        for (;;) {
            if (isFooter(partition)) {
                footer_ = partition;
                return partition;
            }
            positionSource(partition);
            essence = false;
            Partition* next = readPartition(std::min(src.remaining(), WINDOW_BUDGET), false, skipped, essence);
            if (next == nullptr || next->partitionAbsoluteOffset() <= partition->partitionAbsoluteOffset())
                break;
            partition = next;
        }
        return footerOnly ? nullptr : partition;
    }
}

// InvalidFormat from any step gives null, so a wrong footer offset in the header ends the search,
// whereas lastPartition goes on to the RIP. A null result is not remembered, and the next call
// searches again.
Partition* Reader2::footerPartition()
{
    if (footer_ != nullptr)
        return footer_;
    try {
        Partition* partition = lastPartitionFromHeaderFooterOffset();
        if (partition == nullptr)
            partition = lastPartitionFromRIP();
        if (isFooter(partition)) {
            footer_ = partition;
            return partition;
        }
        return searchLastPartition(true);
    } catch (const Exceptions::InvalidFormat&) {
        return nullptr;
    }
}

Partition* Reader2::lastPartition()
{
    if (footer_ != nullptr)
        return footer_;
    Partition* partition = nullptr;
    // A header that is missing or points to the wrong place is no reason to give up here; errors
    // from the RIP and the scan still reach the caller.
    try {
        partition = lastPartitionFromHeaderFooterOffset();
    } catch (const Exceptions::InvalidFormat&) {
    }
    if (partition == nullptr)
        partition = lastPartitionFromRIP();
    if (partition == nullptr)
        partition = searchLastPartition(false);
    if (isFooter(partition))
        footer_ = partition;
    return partition;
}

// The argument's type picks the overload: unsigned long long means the forward search below, bool
// the backward scan above. A plain int would be ambiguous.
Partition* Reader2::lastPartition(unsigned long long window)
{
    return searchLastPartition(window);
}

// Reads forward through the last window bytes and keeps the latest partition met, or null if there
// is none. A window larger than the file starts at 0.
Partition* Reader2::searchLastPartition(unsigned long long window)
{
    DataIO::RandomAccessDataSource& src = source();
    const unsigned long long end = sourceSize();
    src.seek(window > end ? 0 : end - window);
    Partition* last = nullptr;
    while (src.remaining() > 0 && src.absoluteOffset() <= end) {
        const unsigned long long before = src.absoluteOffset();
        unsigned long long skipped = 0;
        bool essence = false;
        Partition* partition = readPartition(src.remaining(), false, skipped, essence);
        if (partition != nullptr)
            last = partition;
        // A read that moves nothing would repeat itself.
        if (src.absoluteOffset() == before)
            break;
    }
    return last;
}

Partition* Reader2::partitionAtOffset(unsigned long long packOffset)
{
    const unsigned long long target = saturatingAdd(packOffset, runInLength());
    Partition* partition = find(target);
    if (partition != nullptr && partition->partitionPack().thisPartition() == packOffset)
        return partition;
    source().seek(target);
    unsigned long long skipped = 0;
    bool essence = false;
    return readPartition(0, true, skipped, essence);
}

// A closed header with metadata is final and wins at once. Otherwise the walk goes from the last
// partition towards the first and takes the first one that carries header metadata.
Partition* Reader2::backwardFirstPartitionWithFinalMetadata()
{
    Partition* header = headerPartition();
    if (header == 0)
        Exceptions::throwAssertionFailure<Exceptions::InvalidFormat>("header != 0", "No header partition found",
                                                                     __FILE__, __LINE__);
    if (header->partitionPack().headerByteCount() != 0 && !header->partitionPack().isOpen())
        return header;
    Partition* last = lastPartition();
    if (last == nullptr)
        return header;
    for (Partition* p = last; p != nullptr; p = previousPartition(p)) {
        if (p->partitionPack().headerByteCount() != 0)
            return p;
    }
    return last;
}

// A RIP that the file itself supplies is preferred. Otherwise one is built by walking back from
// the footer, so without a footer there is nothing to build from.
bool Reader2::loadRipFromFooter()
{
    if (loadRIP())
        return true;
    Partition* footer = footerPartition();
    if (footer == nullptr)
        return false;
    Templates::auto_ptr<Packs::RandomIndexPack> built(new Packs::RandomIndexPack);
    for (Partition* p = footer; p != nullptr; p = previousPartition(p))
        built->add(p->partitionPack().bodySID(), p->partitionPack().thisPartition());
    return loadRIP(built);
}

} // namespace MXFIO
} // namespace Velmora
