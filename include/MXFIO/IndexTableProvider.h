// Index table segments of one IndexSID by edit unit: a cache of every
// segment read, and providers that read segments from the file as they are
// needed, each choosing the next partition to read its own way.
#pragma once

#include "IndexTables/IndexTableSegment.h"
#include "MXFIO/ContentStorageProfile.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace MXFIO {

class Partition;
class Reader;
class Reader2;

using SegmentPtr = Templates::SharedPtr<IndexTables::IndexTableSegment>;

namespace Detail {
struct CachedEntry;
}

class IndexTableProvider {
public:
    virtual ~IndexTableProvider() {}
    // The segment that holds the edit unit, or an empty pointer.
    virtual SegmentPtr segment(long long editUnit) = 0;
    // The segment that starts last, or an empty pointer.
    virtual SegmentPtr lastSegment() = 0;

protected:
    IndexTableProvider() {}
};

class IndexTableCache : public IndexTableProvider {
public:
    IndexTableCache() {}
    virtual void add(SegmentPtr segment) = 0;
};

// Every segment added, by IndexStartPosition; equal starts keep their order.
class IndexTableCompleteCache : public IndexTableCache {
public:
    VELMORA_CLASS_ALLOCATION

    IndexTableCompleteCache(unsigned int indexSID, unsigned int bodySID);
    ~IndexTableCompleteCache() override;
    IndexTableCompleteCache(const IndexTableCompleteCache&) = delete;
    IndexTableCompleteCache& operator=(const IndexTableCompleteCache&) = delete;

    // Exceptions::InvalidID for another BodySID or IndexSID; a segment with
    // the start and duration of a cached one is dropped.
    void add(SegmentPtr segment) override;
    // The last segment starting at or before the edit unit (else the first)
    // and then the ones before it: the first that holds the edit unit or is
    // open-ended. Found where the mean segment length puts it, else by
    // bisection; only segments that overlap the next one, or are
    // open-ended, are looked at past the first. The start and duration of a
    // segment are taken when it is added.
    SegmentPtr segment(long long editUnit) override;
    SegmentPtr lastSegment() override;
    unsigned long long size() const;

private:
    // The Seeker's warm lookup reads the cache's table of segments.
    friend struct Detail::CachedEntry;
    struct Impl;
    Impl* impl_;
};

class IndexTableProviderBase : public IndexTableProvider {
public:
    VELMORA_CLASS_ALLOCATION

    IndexTableProviderBase(Templates::SharedPtr<IndexTableCache> cache, unsigned int indexSID);
    ~IndexTableProviderBase() override;
    IndexTableProviderBase(const IndexTableProviderBase&) = delete;
    IndexTableProviderBase& operator=(const IndexTableProviderBase&) = delete;

    // The cache's answer, else loadSegment's.
    SegmentPtr segment(long long editUnit) override;
    SegmentPtr lastSegment() override;
    virtual SegmentPtr loadSegment(long long editUnit);

    // The usable segments (a non-zero EditUnitByteCount or index entries) of
    // a partition with the IndexSID, each added to the cache. A library
    // exception ends the reading quietly with what was gathered.
    static Templates::vector<SegmentPtr> readPartitionSegments(Partition* partition, unsigned int indexSID,
                                                               IndexTableCache& cache);
    // Reads the partition into the cache; the first segment read that holds
    // the edit unit or is open-ended, none for a negative edit unit.
    SegmentPtr segmentInPartition(Partition* partition, long long editUnit);

protected:
    IndexTableCache& cache() const;
    unsigned int indexSID() const;

private:
    struct Impl;
    Impl* impl_;
};

// Reads index partitions in file order from the header, as far as needed.
class IndexTableParseOnRequestProvider : public IndexTableProviderBase {
public:
    VELMORA_CLASS_ALLOCATION

    IndexTableParseOnRequestProvider(Templates::SharedPtr<IndexTableCache> cache, Reader& reader,
                                     unsigned int indexSID);
    ~IndexTableParseOnRequestProvider() override;

    SegmentPtr loadSegment(long long editUnit) override;

private:
    Reader& reader_;
    Partition* current_;
    bool ended_;
};

// Guesses the body partition of an edit unit among the RIP's partitions of
// the BodySID from the edit units the footer's index starts at.
class IndexTablePositionEstimateProvider : public IndexTableProviderBase {
public:
    VELMORA_CLASS_ALLOCATION

    // Exceptions::NotFound when the RIP lists no partition of the BodySID.
    IndexTablePositionEstimateProvider(Templates::SharedPtr<IndexTableCache> cache, Reader2& reader,
                                       unsigned int indexSID, unsigned int bodySID,
                                       unsigned long long footerFirstEditUnit,
                                       unsigned long long footerEditUnitCount, Partition* footer);
    ~IndexTablePositionEstimateProvider() override;

    SegmentPtr loadSegment(long long editUnit) override;
    // Edit units per body partition; never 0.
    unsigned long long partitionEstimate() const;

private:
    struct Impl;
    Impl* impl_;
};

// Follows a file that is still growing through a reader of its own, looking
// for new index partitions at most once per poll interval.
class IndexTableStreamingProvider : public IndexTableProviderBase {
public:
    VELMORA_CLASS_ALLOCATION

    // Exceptions::InvalidFormat when the file has no header partition. The
    // profile, which may be null, is asked once and not kept.
    IndexTableStreamingProvider(Templates::SharedPtr<IndexTableCache> cache, Reader& reader,
                                unsigned int indexSID, ContentStorageProfile* profile);
    ~IndexTableStreamingProvider() override;

    SegmentPtr loadSegment(long long editUnit) override;
    SegmentPtr lastSegment() override;
    // The provider's own reader.
    Reader2& reader() const;
    // Takes the poll interval and the search window the profile gives.
    void setContentStorageProfile(ContentStorageProfile* profile);
    // Looks for new partitions when the poll interval has passed.
    void refresh();
    // Decided at construction: the header's segment is open-ended.
    bool complete() const;

private:
    struct Impl;
    Impl* impl_;
};

// Reads every index partition of the IndexSID at construction (none for IndexSID 0).
class IndexTableFullFileParseProvider : public IndexTableProviderBase {
public:
    VELMORA_CLASS_ALLOCATION

    IndexTableFullFileParseProvider(Templates::SharedPtr<IndexTableCache> cache, Reader& reader,
                                    unsigned int indexSID);
    ~IndexTableFullFileParseProvider() override;
};

// Answers only from the cache.
class IndexTableNullProvider : public IndexTableProviderBase {
public:
    VELMORA_CLASS_ALLOCATION

    IndexTableNullProvider(Templates::SharedPtr<IndexTableCache> cache, unsigned int indexSID);
    ~IndexTableNullProvider() override;
};

} // namespace MXFIO
} // namespace Velmora
