// Writers of one kind of partition: the pack with its KAG fill, and, as the
// kind allows, header metadata, index segments and the content of a source.
#pragma once

#include "MXFIO/FutureUpdater.h"
#include "Packs/PartitionPack.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/Rational.h"
#include "Templates/SharedPtr.h"
#include "Templates/auto_ptr.h"

namespace Velmora {
namespace DataIO {
class Chain;
}
namespace Metadata {
class PartitionMetadata;
}
namespace Types {
class Batch;
class UniversalLabel;
} // namespace Types
namespace MXFIO {

class AbstractPartitionWriter {
public:
    enum Status { NOTHING_WRITTEN = 0, IN_PROGRESS = 1, FINISHED = 2 };

    // The pack that was written and the bytes of the pack and its KAG fill.
    typedef Templates::pair<Templates::SharedPtr<Packs::PartitionPack>, unsigned long long> PartitionResult;

    AbstractPartitionWriter() {}
    AbstractPartitionWriter(const AbstractPartitionWriter&) {}
    AbstractPartitionWriter& operator=(const AbstractPartitionWriter&) { return *this; }
    virtual ~AbstractPartitionWriter() {}

    virtual unsigned int bodySID() const = 0;
    virtual unsigned int indexSID() const = 0;
    virtual unsigned long long bodyOffset() const = 0;
    virtual unsigned long long headerByteCount(Metadata::PartitionMetadata& metadata) const = 0;
    virtual unsigned int indexByteCount(bool finalPartition) const = 0;
    // Appends one partition's leading bytes to chain. metadata may be null
    // when writeMetadata is false.
    virtual PartitionResult writePartition(Metadata::PartitionMetadata* metadata,
                                           Packs::PartitionPack::PartitionKind partitionKind,
                                           Packs::PartitionPack::PartitionStatus status,
                                           unsigned long long thisPartition, unsigned long long previousPartition,
                                           unsigned long long footerPartition,
                                           const Types::UniversalLabel& operationalPattern,
                                           Templates::auto_ptr<Types::Batch> essenceContainers, bool writeMetadata,
                                           bool writeIndex, bool writeEssence, bool finalPartition,
                                           unsigned long long runInSize, DataIO::Chain& chain) = 0;
    // Appends the next content unit; adds its duration to duration.
    virtual Status writeData(DataIO::Chain& chain, bool& splitAllowed, Templates::SharedPtr<FutureUpdater>& updater,
                             Templates::Rational<long long>& duration) = 0;
    virtual Status status() const = 0;
    virtual unsigned int kagSize() const = 0;
    virtual void kagSize(unsigned int kagSize) = 0;
};

} // namespace MXFIO
} // namespace Velmora
