// Writes a partition pack and its KAG fill, and nothing else.
#pragma once

#include "MXFIO/AbstractPartitionWriter.h"

namespace Velmora {
namespace DataIO {
class DataSink;
}
namespace MXFIO {

class CommonPartitionWriter : public AbstractPartitionWriter {
public:
    VELMORA_CLASS_ALLOCATION

    CommonPartitionWriter();
    CommonPartitionWriter(const CommonPartitionWriter& other);
    CommonPartitionWriter& operator=(const CommonPartitionWriter& other);
    ~CommonPartitionWriter() override;

    // 0: no stream, no header metadata, no index.
    unsigned int bodySID() const override;
    unsigned int indexSID() const override;
    unsigned long long bodyOffset() const override;
    unsigned long long headerByteCount(Metadata::PartitionMetadata& metadata) const override;
    unsigned int indexByteCount(bool finalPartition) const override;

    PartitionResult writePartition(Metadata::PartitionMetadata* metadata,
                                   Packs::PartitionPack::PartitionKind partitionKind,
                                   Packs::PartitionPack::PartitionStatus status, unsigned long long thisPartition,
                                   unsigned long long previousPartition, unsigned long long footerPartition,
                                   const Types::UniversalLabel& operationalPattern,
                                   Templates::auto_ptr<Types::Batch> essenceContainers, bool writeMetadata,
                                   bool writeIndex, bool writeEssence, bool finalPartition,
                                   unsigned long long runInSize, DataIO::Chain& chain) override;
    // No content: splitAllowed true, no updater, FINISHED.
    Status writeData(DataIO::Chain& chain, bool& splitAllowed, Templates::SharedPtr<FutureUpdater>& updater,
                     Templates::Rational<long long>& duration) override;
    Status status() const override;
    unsigned int kagSize() const override;
    void kagSize(unsigned int kagSize) override;

protected:
    // The arguments of one writePartition call, with the sink the partition
    // goes to.
    struct PartitionRequest {
        Metadata::PartitionMetadata* metadata;
        Packs::PartitionPack::PartitionKind kind;
        Packs::PartitionPack::PartitionStatus status;
        unsigned long long thisPartition;
        unsigned long long previousPartition;
        unsigned long long footerPartition;
        const Types::UniversalLabel* operationalPattern;
        Templates::auto_ptr<Types::Batch> essenceContainers;
        bool writeMetadata;
        bool writeIndex;
        bool writeEssence;
        bool finalPartition;
        unsigned long long runInSize;
        DataIO::DataSink* sink;
    };

    // Serializes the pack and the KAG fill after it.
    virtual PartitionResult writePartitionPack(PartitionRequest& request);
    // Everything of the partition after the last-partition flag and the sink
    // are set up.
    virtual PartitionResult doWritePartition(PartitionRequest& request);
    // The pack of steps 4 and 5 of the layout; consumes the request's labels.
    Templates::SharedPtr<Packs::PartitionPack> createPartitionPack(PartitionRequest& request);
    // Pack and fill on grid kag.
    PartitionResult serializePackWithFill(PartitionRequest& request, unsigned int kag);
    // True when the pack records header metadata.
    static bool recordsMetadata(const PartitionRequest& request);

    bool written;
    bool finalPartitionWritten;
    unsigned int kagSize_;
};

} // namespace MXFIO
} // namespace Velmora
