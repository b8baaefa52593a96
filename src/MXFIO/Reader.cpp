/*
 * Finds the partitions of a seekable MXF source and walks them in both directions. A scan over KLV
 * packets builds a Partition for a pack it meets and keeps it in a cache keyed by absolute offset,
 * which later steps consult first. Offsets inside packs count from the end of the run-in, so
 * headerPartition should come first: it measures the run-in that the other methods add. A loaded
 * random index pack only changes where a forward scan starts. All methods share one source
 * position and move it.
 */
#include "MXFIO/Reader.h"

#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Key.h"
#include "MXFIO/Partition.h"
#include "MXFIO/PositionArithmetic_impl.h"
#include "Packs/PartitionPack.h"
#include "Templates/Containers.h"

namespace Velmora {
namespace MXFIO {

namespace {

using Packs::PartitionPack;

const PartitionPack& packOf(const Partition* partition)
{
    return partition->partitionPack();
}

} // namespace

// The source is held by reference and has to outlive the reader.
struct Reader::Impl {
    VELMORA_CLASS_ALLOCATION

    Impl(DataIO::RandomAccessDataSource& s, Templates::SharedPtr<MetaMetadata::Dictionary> d, unsigned long long m)
        : source(s), klv(s), dictionary(d), maxRunIn(m), runInLength(0)
    {
    }

    ~Impl()
    {
        // The cache owns the partitions, so pointers handed out by the reader end with it.
        for (auto& entry : cache)
            delete entry.second;
        // The value reads from the memory source: destroyed first.
        runInValue.reset();
        runInSource.reset();
    }

    DataIO::RandomAccessDataSource& source;
    KLV::Reader klv;
    Templates::SharedPtr<MetaMetadata::Dictionary> dictionary;
    unsigned long long maxRunIn;
    unsigned long long runInLength;
    Templates::auto_ptr<DataIO::Memory::MemoryDataSource> runInSource;
    Templates::auto_ptr<KLV::Value> runInValue;
    // Keyed by the absolute offset of the pack's key. The order lets a step find the nearest
    // cached neighbour.
    Templates::map<unsigned long long, Partition*> cache;
    Templates::SharedPtr<const Packs::RandomIndexPack> rip;

    // Skips the call when the source already stands there, so reading on in sequence causes no
    // seeks.
    void seek(unsigned long long position)
    {
        if (source.absoluteOffset() != position)
            source.seek(position);
    }

    // Absolute offset of a pack offset; the largest offset when the sum wraps.
    unsigned long long absolute(unsigned long long packOffset) const { return saturatingAdd(packOffset, runInLength); }
};

Reader::Reader(DataIO::RandomAccessDataSource& source, Templates::SharedPtr<MetaMetadata::Dictionary> dictionary,
               unsigned long long maxRunIn)
    : impl_(new Impl(source, dictionary, maxRunIn))
{
}

Reader::~Reader()
{
    delete impl_;
}

Partition* Reader::find(unsigned long long offset) const
{
    // Gives the last cached partition that starts at or before offset. With entries at 0 and 5000,
    // 4999 gives the one at 0 and 5000 the other; an offset before the first entry gives null.
    // Nothing is read from the source.
    auto it = impl_->cache.upper_bound(offset);
    if (it == impl_->cache.begin())
        return nullptr;
    --it;
    return it->second;
}

Partition* Reader::readPartition(unsigned long long budget, bool forward, unsigned long long& skipped,
                                 bool& essenceSeen)
{
    // Scans from the current source position to the next partition pack and returns null if none
    // is found. The budget limits the search for a key; unless forward is set, packets passed over
    // use it up as well. essenceSeen is only ever raised here, so the caller has to clear it.
    skipped = 0;
    // Set when a packet passed over costs more than the budget left.
    bool exhausted = false;
    for (;;) {
        // A budget above the largest signed value counts as spent, so maxRunIn has to stay within
        // that range.
        if (impl_->source.remaining() == 0 || exhausted || static_cast<long long>(budget) < 0)
            return nullptr;
        Templates::auto_ptr<KLV::Packet> packet;
        // Data that cannot be parsed ends the search like the end of the source does, so a damaged
        // or growing file still yields the partitions before that point.
        try {
            unsigned long long gap = 0;
            packet = impl_->klv.nextKLV(gap, budget);
            skipped += gap;
        } catch (const Exceptions::NotEnoughData&) {
            return nullptr;
        } catch (const Exceptions::KeyNotFound&) {
            return nullptr;
        } catch (const Exceptions::InvalidFormat&) {
            return nullptr;
        } catch (const Exceptions::InvalidLength&) {
            // A length whose end passes the largest offset: damaged data.
            return nullptr;
        }
        if (Packs::isPartitionPack(packet->key())) {
            // A pack cut short by the end of the data (a file still being
            // written) is no partition yet.
            if (packet->length() > impl_->source.remaining())
                return nullptr;
            // Noted while the packet still exists; it becomes the cache key.
            unsigned long long keyOffset = packet->keyAbsoluteOffset();
            Templates::auto_ptr<PartitionPack> pack(new PartitionPack(*packet));
            packet.reset();
            unsigned long long metadataOffset = impl_->source.absoluteOffset();
            // Fill right after the pack is skipped so that the metadata offset points behind it.
            // If no key can be read there, the offset stays directly after the pack.
            try {
                unsigned long long gap = 0;
                KLV::Key next = impl_->klv.peekNextKey(gap, budget);
                if (KLV::isFillItem(next)) {
                    impl_->klv.nextKLV(gap, budget).reset();
                    metadataOffset = impl_->source.absoluteOffset();
                }
            } catch (const Exceptions::NotEnoughData&) {
            } catch (const Exceptions::KeyNotFound&) {
            } catch (const Exceptions::InvalidFormat&) {
            } catch (const Exceptions::InvalidLength&) {
            }
            // A pack met again gives the object already cached. Callers compare partitions by
            // address, and pointers handed out earlier must stay valid.
            auto cached = impl_->cache.find(keyOffset);
            if (cached != impl_->cache.end())
                return cached->second;
            Partition* partition = new Partition(*this, pack, keyOffset, metadataOffset, budget);
            impl_->cache.emplace(keyOffset, partition);
            return partition;
        }
        if (KLV::isEssence(packet->key()))
            essenceSeen = true;
        unsigned long long whole = packet->klvLength();
        skipped = saturatingAdd(skipped, whole);
        // Example: from a budget of 100 a packet of 60 leaves 40, and one of 50 then ends the
        // search before another key is read. A packet of exactly 40 would leave 0 and let it go
        // on.
        if (!forward) {
            if (whole > budget)
                exhausted = true;
            else
                budget -= whole;
        }
        packet.reset();
    }
}

Partition* Reader::headerPartition()
{
    if (!impl_->cache.empty()) {
        // The lookup may return an earlier partition, so the offset has to match exactly. Before
        // the first scan the run-in length is 0.
        Partition* cached = find(impl_->runInLength);
        if (cached != nullptr && cached->partitionAbsoluteOffset() == impl_->runInLength)
            return cached;
    }
    impl_->seek(0);
    unsigned long long skipped = 0;
    bool essence = false;
    Partition* header = readPartition(impl_->maxRunIn, false, skipped, essence);
    if (header == nullptr)
        return nullptr;
    // The key offset is where the run-in ends, whatever was skipped on the way.
    impl_->runInLength = header->partitionAbsoluteOffset();
    // The run-in is read once and kept for runIn. This moves the source back to its start, so
    // callers cannot count on it standing after the header pack.
    if (impl_->runInLength != 0 && impl_->runInSource.get() == nullptr) {
        Templates::vector<unsigned char> bytes(static_cast<size_t>(impl_->runInLength));
        impl_->seek(0);
        unsigned long long got = impl_->source.read(bytes.data(), impl_->runInLength);
        impl_->runInSource.reset(new DataIO::Memory::MemoryDataSource(bytes.data(), got));
    }
    return header;
}

KLV::Value* Reader::runIn() const
{
    // Null if the file has no run-in or headerPartition has not found a header yet. The value is
    // built on first use, and the reader keeps ownership.
    if (impl_->runInLength == 0 || impl_->runInSource.get() == nullptr)
        return nullptr;
    if (impl_->runInValue.get() == nullptr) {
        impl_->runInSource->seek(0);
        impl_->runInValue.reset(new KLV::Value(*impl_->runInSource, impl_->runInSource->remaining()));
    }
    return impl_->runInValue.get();
}

unsigned long long Reader::runInLength() const
{
    return impl_->runInLength;
}

unsigned long long Reader::sourceSize() const
{
    // Works from any position without moving the source.
    return saturatingAdd(impl_->source.absoluteOffset(), impl_->source.remaining());
}

// Prepares the forward scan. True means that the source was left at a pack which may not be the
// successor, so the caller must check it; false means that it was moved to a chosen start.
bool Reader::positionSource(const Partition* partition)
{
    unsigned long long bodyStart = partition->bodyAbsoluteOffset();
    if (impl_->rip.get() != nullptr) {
        const Packs::RandomIndexPack::OffsetMap& offsets = impl_->rip->offsetIndexedMap();
        auto it = offsets.find(packOf(partition).thisPartition());
        // With an index pack the scan can jump to the next listed partition and pass over the body
        // unread. For the last entry, or a partition not listed, it starts at the body.
        if (it != offsets.end() && ++it != offsets.end()) {
            impl_->seek(impl_->absolute(it->first));
            return false;
        }
        impl_->seek(bodyStart);
        return false;
    }
    // A source already standing at a later pack, for instance after the caller read the whole
    // body, saves scanning that body again.
    if (impl_->source.absoluteOffset() > bodyStart) {
        try {
            unsigned long long gap = 0;
            if (Packs::isPartitionPack(impl_->klv.peekNextKey(gap, 0)))
                return true;
        } catch (const Exceptions::NotEnoughData&) {
        } catch (const Exceptions::KeyNotFound&) {
        }
    }
    impl_->seek(bodyStart);
    return false;
}

Partition* Reader::nextPartition(const Partition* current)
{
    if (current == nullptr || packOf(current).partitionKind() == PartitionPack::FOOTER_PARTITION)
        return nullptr;
    unsigned long long skipped = 0;
    bool essence = false;
    auto at = impl_->cache.find(current->partitionAbsoluteOffset());
    // A Partition that is not the cached object is read again at its offset, so that the walk goes
    // on with the reader's own copy.
    if (at == impl_->cache.end() || at->second != current) {
        impl_->seek(current->partitionAbsoluteOffset());
        current = readPartition(0, true, skipped, essence);
        if (current == nullptr)
            return nullptr;
        at = impl_->cache.find(current->partitionAbsoluteOffset());
    }
    const unsigned long long currentOffset = current->partitionAbsoluteOffset();
    const unsigned long long currentThis = packOf(current).thisPartition();
    // The cached neighbour counts only if it links back to current. Example: with 0 and 9000
    // cached and 9000 naming 4000 as previous, the partition at 4000 has not been read, so a scan
    // is needed.
    auto after = impl_->cache.upper_bound(currentOffset);
    if (after != impl_->cache.end() && impl_->absolute(packOf(after->second).previousPartition()) == currentOffset)
        return after->second;

    Partition* next = nullptr;
    if (positionSource(current)) {
        // A pack met before is the successor only when it names current.
        next = readPartition(impl_->maxRunIn, true, skipped, essence);
        if (next == nullptr || next->partitionAbsoluteOffset() <= currentOffset ||
            packOf(next).previousPartition() != currentThis) {
            // The pack found was not the successor, so the body is scanned from its start.
            impl_->seek(current->bodyAbsoluteOffset());
            next = readPartition(impl_->maxRunIn, true, skipped, essence);
        }
    } else {
        next = readPartition(impl_->maxRunIn, true, skipped, essence);
    }
    // A step forward never leads back: damaged offsets end the walk.
    if (next == nullptr || next->partitionAbsoluteOffset() <= currentOffset)
        return nullptr;
    // A link further back than current is accepted; one that points past current is rejected.
    VELMORA_ASSERT(InvalidFormat,
                   next == 0 || next -> partitionPack ().previousPartition () <= current -> partitionPack ().thisPartition (),
                   "The Partition Pack has an invalid PreviousPartition value");
    return next;
}

Partition* Reader::previousPartition(const Partition* current)
{
    if (current == nullptr || packOf(current).partitionKind() == PartitionPack::HEADER_PARTITION)
        return nullptr;
    unsigned long long target = impl_->absolute(packOf(current).previousPartition());
    Partition* previous = nullptr;
    auto cached = impl_->cache.find(target);
    if (cached != impl_->cache.end()) {
        previous = cached->second;
    } else {
        // The pack is expected at the target or within maxRunIn bytes of it. Unlike a forward
        // scan, passed packets use up that budget, so a wrong link does not lead through the whole
        // file.
        impl_->seek(target);
        unsigned long long skipped = 0;
        bool essence = false;
        previous = readPartition(impl_->maxRunIn, false, skipped, essence);
    }
    // Checked for a cached partition too, so that a link to itself cannot
    // make a backward walk endless.
    VELMORA_ASSERT(InvalidFormat, previous != current && previous != 0,
                   "A Partition has an invalid PreviousPartition value");
    // Each step back must lower ThisPartition, so a chain of damaged links cannot run in a circle.
    VELMORA_ASSERT(InvalidFormat,
                   previous -> partitionPack ().thisPartition () < current -> partitionPack ().thisPartition (),
                   "Partitions have inconsistent ThisPartition values");
    return previous;
}

namespace {

template <typename Step, typename Stop>
Partition* walk(const Partition* from, Step step, Stop stop)
{
    // Testing starts one step after from, so from itself is not returned even if it matches.
    // Exceptions from a step reach the caller.
    for (Partition* p = step(from); p != nullptr; p = step(p)) {
        if (stop(packOf(p)))
            return p;
    }
    return nullptr;
}

} // namespace

Partition* Reader::nextPartition(const Partition* current, unsigned int bodySID)
{
    // Partitions passed on the way are cached, so a later search over the same stretch can follow
    // them without scanning again.
    return walk(current, [this](const Partition* p) { return nextPartition(p); },
                [bodySID](const PartitionPack& pack) { return pack.bodySID() == bodySID; });
}

Partition* Reader::nextIndexPartition(const Partition* current, unsigned int indexSID)
{
    return walk(current, [this](const Partition* p) { return nextPartition(p); },
                [indexSID](const PartitionPack& pack) { return pack.indexSID() == indexSID; });
}

Partition* Reader::nextCompletePartition(const Partition* current)
{
    return walk(current, [this](const Partition* p) { return nextPartition(p); },
                [](const PartitionPack& pack) { return pack.isComplete(); });
}

Partition* Reader::nextClosedPartition(const Partition* current)
{
    return walk(current, [this](const Partition* p) { return nextPartition(p); },
                [](const PartitionPack& pack) { return !pack.isOpen(); });
}

Partition* Reader::previousPartition(const Partition* current, unsigned int bodySID)
{
    // A backward search fails with InvalidFormat on a broken link, where a forward one may simply
    // end with null.
    return walk(current, [this](const Partition* p) { return previousPartition(p); },
                [bodySID](const PartitionPack& pack) { return pack.bodySID() == bodySID; });
}

Partition* Reader::previousIndexPartition(const Partition* current, unsigned int indexSID)
{
    return walk(current, [this](const Partition* p) { return previousPartition(p); },
                [indexSID](const PartitionPack& pack) { return pack.indexSID() == indexSID; });
}

Partition* Reader::firstPartitionWithFinalMetadata()
{
    Partition* header = headerPartition();
    VELMORA_ASSERT(InvalidFormat, header != 0, "No header partition found");
    // The first partition that is not open and has header metadata wins. Failing that, the last
    // open one with metadata is taken, and then the header. Example: an open header, a body
    // partition without metadata and a closed footer with metadata give the footer.
    Partition* lastOpen = nullptr;
    for (Partition* p = header; p != nullptr; p = nextPartition(p)) {
        if (packOf(p).headerByteCount() == 0)
            continue;
        if (!packOf(p).isOpen())
            return p;
        lastOpen = p;
    }
    return lastOpen != nullptr ? lastOpen : header;
}

Partition* Reader::lastLoadedPartition() const
{
    if (impl_->cache.empty())
        return nullptr;
    // The one at the highest offset, which need not be the one read last.
    return impl_->cache.rbegin()->second;
}

bool Reader::loadRIP()
{
    try {
        // Seeking to 0 makes remaining() the full size. The source is not put back afterwards, and
        // a failed attempt keeps an index pack loaded earlier.
        impl_->source.seek(0);
        unsigned long long size = impl_->source.remaining();
        if (size < 4)
            return false;
        impl_->source.seek(size - 4);
        unsigned char tail[4];
        if (impl_->source.read(tail, 4) != 4)
            return false;
        // The last four bytes hold the pack's length, highest byte first. Example: 00 00 00 2C is
        // 44, so in a source of 1000 bytes the pack starts at 956.
        unsigned long long length = (static_cast<unsigned long long>(tail[0]) << 24) |
                                    (static_cast<unsigned long long>(tail[1]) << 16) |
                                    (static_cast<unsigned long long>(tail[2]) << 8) | tail[3];
        // A length equal to the size or larger would put the start at or before the first byte,
        // and the subtraction below could wrap.
        if (length >= size || length < 21)
            return false;
        impl_->source.seek(size - length);
        KLV::Reader reader(impl_->source);
        unsigned long long skipped = 0;
        Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
        Templates::SharedPtr<const Packs::RandomIndexPack> rip(new Packs::RandomIndexPack(*packet), true);
        impl_->rip = rip;
        return true;
    } catch (const Exceptions::NotEnoughData&) {
    } catch (const Exceptions::InvalidFormat&) {
    } catch (const Exceptions::KeyNotFound&) {
    } catch (const Exceptions::InvalidKey&) {
    } catch (const Exceptions::InvalidLength&) {
    }
    return false;
}

bool Reader::loadRIP(Templates::auto_ptr<Packs::RandomIndexPack> rip)
{
    // Does not replace a pack already loaded, unlike the overload that reads from the source. A
    // refused pack is destroyed with the argument.
    if (impl_->rip.get() != nullptr || rip.get() == nullptr)
        return false;
    impl_->rip = Templates::SharedPtr<const Packs::RandomIndexPack>(rip.release(), true);
    return true;
}

Templates::SharedPtr<const Packs::RandomIndexPack> Reader::rip() const
{
    return impl_->rip;
}

Templates::SharedPtr<MetaMetadata::Dictionary> Reader::dictionary() const
{
    return impl_->dictionary;
}

DataIO::RandomAccessDataSource& Reader::source() const
{
    // This is the reader's own source, not a copy. Moving it is allowed: steps seek where they
    // need to, and positionSource makes use of where it stands.
    return impl_->source;
}

KLV::Reader& Reader::klvReader() const
{
    // Reads from the same source, so it moves the position that the partition walk shares.
    return impl_->klv;
}

} // namespace MXFIO
} // namespace Velmora
