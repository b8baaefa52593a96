// One partition of a file read by a Reader, which creates and owns it: its
// pack, where its header metadata, index segments and body lie, its header
// metadata loaded on first demand, and its index and body packets one at a
// time. Every operation positions the shared source itself.
#pragma once

#include "KLV/Packet.h"
#include "MXFIO/AbstractPartition.h"
#include "MXFIO/PartitionListener.h"
#include "Platform/Memory.h"
#include "Templates/auto_ptr.h"

namespace Velmora {
namespace MXFIO {

class Reader;

class Partition : public AbstractPartition {
public:
    VELMORA_CLASS_ALLOCATION

    // Takes the pack. skipAllowance bounds the bytes skipped before a key in
    // the partition's own searches.
    Partition(Reader& reader, Templates::auto_ptr<Packs::PartitionPack> pack, unsigned long long partitionOffset,
              unsigned long long metadataOffset, unsigned long long skipAllowance);
    ~Partition() override;
    Partition(const Partition&) = delete;
    Partition& operator=(const Partition&) = delete;

    // Null when HeaderByteCount is 0. A metadata area that does not start with
    // a primer pack or is cut short throws Exceptions::InvalidFormat; a later
    // call tries again. A set that the header metadata refuses is left out.
    Templates::SharedPtr<Metadata::PartitionMetadata> metadata() override;
    const Packs::PartitionPack& partitionPack() const override;
    bool partitionEnded() const override;

    // Absolute offsets. Sums past the largest 64-bit offset stay at it.
    unsigned long long partitionAbsoluteOffset() const;
    unsigned long long metadataAbsoluteOffset() const;
    unsigned long long indexTableAbsoluteOffset() const;
    unsigned long long bodyAbsoluteOffset() const;

    // Told of later loads only.
    void setPartitionListener(Templates::SharedPtr<PartitionListener> listener);

    void rewind() const;
    // The next index table segment of the index area, or null at its end.
    Templates::auto_ptr<KLV::Packet> nextIndexTableSegmentsKLV() const;
    // The next packet of the body, or null at the next partition pack (which a
    // Reader2 then caches) or at the end of the data.
    Templates::auto_ptr<KLV::Packet> nextBodyKLV(unsigned long long maxSkip) const;
    // Exceptions::InvalidPosition for a stream offset below BodyOffset.
    void gotoBodyRelativePosition(unsigned long long streamOffset) const;

private:
    struct Impl;
    Impl* impl_;
};

} // namespace MXFIO
} // namespace Velmora
