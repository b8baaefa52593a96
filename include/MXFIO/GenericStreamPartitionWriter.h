// The writer of one generic stream: body partitions of status 0x11 with no
// header metadata and no index, and the stream's content units.
#pragma once

#include "GenericStream/Source.h"
#include "MXFIO/CommonPartitionWriter.h"

namespace Velmora {
namespace MXFIO {

class GenericStreamPartitionWriter : public CommonPartitionWriter {
public:
    VELMORA_CLASS_ALLOCATION

    GenericStreamPartitionWriter(Templates::auto_ptr<GenericStream::Source> source, unsigned int bodySID);
    GenericStreamPartitionWriter(const GenericStreamPartitionWriter&) = delete;
    GenericStreamPartitionWriter& operator=(const GenericStreamPartitionWriter&) = delete;
    ~GenericStreamPartitionWriter() override;

    unsigned int bodySID() const override;
    // Exceptions::InvalidValue, before anything is written, unless the call
    // asks for a body partition with essence, no metadata and no run-in.
    PartitionResult writePartition(Metadata::PartitionMetadata* metadata,
                                   Packs::PartitionPack::PartitionKind partitionKind,
                                   Packs::PartitionPack::PartitionStatus status, unsigned long long thisPartition,
                                   unsigned long long previousPartition, unsigned long long footerPartition,
                                   const Types::UniversalLabel& operationalPattern,
                                   Templates::auto_ptr<Types::Batch> essenceContainers, bool writeMetadata,
                                   bool writeIndex, bool writeEssence, bool finalPartition,
                                   unsigned long long runInSize, DataIO::Chain& chain) override;
    Status writeData(DataIO::Chain& chain, bool& splitAllowed, Templates::SharedPtr<FutureUpdater>& updater,
                     Templates::Rational<long long>& duration) override;
    Status status() const override;

    PartitionResult writeGenericStreamPartition(unsigned long long thisPartition,
                                                unsigned long long previousPartition,
                                                unsigned long long footerPartition,
                                                const Types::UniversalLabel& operationalPattern,
                                                Templates::auto_ptr<Types::Batch> essenceContainers,
                                                bool finalPartition, DataIO::Chain& chain);

private:
    struct Impl;
    Impl* impl_;
};

} // namespace MXFIO
} // namespace Velmora
