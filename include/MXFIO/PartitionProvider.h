// Body-partition location of one BodySID: which partition's body holds a
// stream offset of the container's essence.
#pragma once

#include "MXFIO/ContentStorageProfile.h"
#include "Packs/RandomIndexPack.h"
#include "Platform/Memory.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace MXFIO {

class Partition;
class Reader;
class Reader2;

class PartitionProvider {
public:
    virtual ~PartitionProvider() {}
    // Null when no partition of the BodySID holds the stream offset. The edit
    // unit is a hint that only some providers use.
    virtual Partition* partitionFor(unsigned long long streamOffset, long long editUnit) = 0;
};

// A search over the RIP's partitions of the BodySID, guided by an index
// estimate that the subclass supplies; each step narrows the range. The
// estimate is asked once; when it misses, the search bisects the range, by
// turns with a guess from the body just read, so that it reads about
// 2 log2(count) partitions at most. An offset in a body already sized is
// answered from a sorted table of those bodies without the estimate or learn.
class BaseRandomPartitionProvider : public PartitionProvider {
public:
    VELMORA_CLASS_ALLOCATION

    // Copies the RIP's offsets of the BodySID (none when it lists none).
    BaseRandomPartitionProvider(Reader2& reader, const Packs::RandomIndexPack& rip, unsigned int bodySID);
    ~BaseRandomPartitionProvider() override;
    BaseRandomPartitionProvider(const BaseRandomPartitionProvider&) = delete;
    BaseRandomPartitionProvider& operator=(const BaseRandomPartitionProvider&) = delete;

    // Exceptions::InvalidFormat when a RIP offset holds no partition or the
    // partition found has nothing after it.
    Partition* partitionFor(unsigned long long streamOffset, long long editUnit) override;

protected:
    virtual unsigned long long partitionIndex(unsigned long long streamOffset, long long editUnit) = 0;
    virtual void learn(Partition* partition);

    Reader2& reader() const;
    unsigned int bodySID() const;
    const Templates::vector<unsigned long long>& partitionOffsets() const;
    // Bytes from the body start to the next partition; 0 for null or a
    // partition of another BodySID.
    unsigned long long bodySize(Partition* partition) const;

private:
    struct Impl;
    Impl* impl_;
};

// Guesses the partition from the running mean body size of the partitions seen.
class EstimatePartitionProvider : public BaseRandomPartitionProvider {
public:
    VELMORA_CLASS_ALLOCATION

    // Exceptions::InvalidFormat when the RIP lists no partition of the BodySID.
    EstimatePartitionProvider(Reader2& reader, const Packs::RandomIndexPack& rip, unsigned int bodySID);
    ~EstimatePartitionProvider() override;

    // The running mean; 0 only when every body seen was empty.
    unsigned long long meanBodySize() const;

protected:
    unsigned long long partitionIndex(unsigned long long streamOffset, long long editUnit) override;
    void learn(Partition* partition) override;

private:
    struct Impl;
    Impl* impl_;
};

// Guesses the partition from a fixed count of edit units per partition.
class FixedEditUnitCountPartitionProvider : public BaseRandomPartitionProvider {
public:
    VELMORA_CLASS_ALLOCATION

    // Exceptions::InvalidValue when the profile gives 0 edit units per partition.
    FixedEditUnitCountPartitionProvider(Reader2& reader, const Packs::RandomIndexPack& rip, unsigned int bodySID,
                                        Templates::SharedPtr<ContentStorageProfile> profile);
    ~FixedEditUnitCountPartitionProvider() override;

protected:
    unsigned long long partitionIndex(unsigned long long streamOffset, long long editUnit) override;

private:
    unsigned long long editUnitsPerPartition_;
};

// A walk of the partition chain: forwards on a Reader, backwards from the
// footer (or, with noFooter, from the last partition loaded) on a Reader2.
class BasicPartitionProvider : public PartitionProvider {
public:
    VELMORA_CLASS_ALLOCATION

    BasicPartitionProvider(Reader& reader, unsigned int bodySID, bool noFooter);
    ~BasicPartitionProvider() override;
    BasicPartitionProvider(const BasicPartitionProvider&) = delete;
    BasicPartitionProvider& operator=(const BasicPartitionProvider&) = delete;

    Partition* partitionFor(unsigned long long streamOffset, long long editUnit) override;

private:
    Reader& reader_;
    Reader2* reader2_;
    unsigned int bodySID_;
    bool noFooter_;
};

// Follows a growing file: learns the reader's partitions of the BodySID as
// it loads them.
class StreamingPartitionProvider : public PartitionProvider {
public:
    VELMORA_CLASS_ALLOCATION

    StreamingPartitionProvider(Reader& reader, unsigned int bodySID);
    ~StreamingPartitionProvider() override;
    StreamingPartitionProvider(const StreamingPartitionProvider&) = delete;
    StreamingPartitionProvider& operator=(const StreamingPartitionProvider&) = delete;

    Partition* partitionFor(unsigned long long streamOffset, long long editUnit) override;

private:
    void update();
    struct Impl;
    Impl* impl_;
};

// The partition of the BodySID whose body holds the stream offset, or null.
// Exceptions::InvalidFormat without a header (Reader) or without any
// partition to start from (Reader2).
Partition* partitionContainingRelativeOffset(Reader& reader, unsigned int bodySID, unsigned long long streamOffset);
Partition* partitionContainingRelativeOffset(Reader2& reader, unsigned int bodySID, unsigned long long streamOffset,
                                             bool noFooter);

// Bytes of the container's essence stream; 0 when no partition has the BodySID.
unsigned long long containerSize(Reader& reader, unsigned int bodySID);
unsigned long long containerSize(Reader2& reader, unsigned int bodySID);

} // namespace MXFIO
} // namespace Velmora
