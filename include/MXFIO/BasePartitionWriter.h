// Adds header metadata, index segments and the serialization order to the
// common writer. On its own it writes the partitions that carry no essence.
#pragma once

#include "MXFIO/CommonPartitionWriter.h"
#include "Metadata/PartitionMetadata.h"

namespace Velmora {
namespace Metadata {
namespace Structural {
class ContentStorage;
}
} // namespace Metadata
namespace MXFIO {

class BasePartitionWriter : public CommonPartitionWriter {
public:
    VELMORA_CLASS_ALLOCATION

    BasePartitionWriter();
    BasePartitionWriter(const BasePartitionWriter& other);
    BasePartitionWriter& operator=(const BasePartitionWriter& other);
    ~BasePartitionWriter() override;

    // Serialized metadata plus the spare space (capped by the maximum), on
    // the KAG grid; any fill it leaves is 0 or at least 20 bytes.
    unsigned long long headerByteCount(Metadata::PartitionMetadata& metadata) const override;

    virtual void updateIndex();
    virtual void writeIndexSegments(bool finalPartition, DataIO::DataSink& sink);
    virtual void updateEssenceContainerData(Metadata::PartitionMetadata& metadata,
                                            Metadata::Structural::ContentStorage* contentStorage);
    virtual void finalizeEssenceMetadata();
    virtual Metadata::PartitionMetadata::SerializationOrder serializationOrder() const;
    virtual void serializationOrder(Metadata::PartitionMetadata::SerializationOrder order);
    virtual bool indexesAfterEndOfEssence() const;
    virtual void endOfFooterKAGSize(unsigned int size);
    virtual unsigned int endOfFooterKAGSize() const;

    // Kind 2 at offset 0, no previous partition.
    PartitionResult writeHeader(Metadata::PartitionMetadata& metadata, Packs::PartitionPack::PartitionStatus status,
                                unsigned long long footerPartition, bool writeMetadata, bool writeIndex,
                                bool writeEssence, unsigned long long runInSize, DataIO::Chain& chain);
    // Kind 3, no run-in.
    PartitionResult writeBody(Metadata::PartitionMetadata& metadata, Packs::PartitionPack::PartitionStatus status,
                              unsigned long long thisPartition, unsigned long long previousPartition,
                              unsigned long long footerPartition, bool writeMetadata, bool writeIndex,
                              bool writeEssence, bool finalPartition, DataIO::Chain& chain);
    // Kind 4, FooterPartition = ThisPartition, the last partition.
    PartitionResult writeFooter(Metadata::PartitionMetadata& metadata, Packs::PartitionPack::PartitionStatus status,
                                unsigned long long thisPartition, unsigned long long previousPartition,
                                bool writeMetadata, bool writeIndex, DataIO::Chain& chain);

    void metadataSpareSpace(unsigned long long space);
    void metadataMaximumSpace(unsigned long long space);

protected:
    PartitionResult writePartitionPack(PartitionRequest& request) override;
    PartitionResult doWritePartition(PartitionRequest& request) override;
    // Header metadata with its primer pack, the spare space and KAG fill;
    // nothing when metadata is null.
    void writeMetadata(Metadata::PartitionMetadata* metadata, DataIO::DataSink& sink);

    unsigned int endOfFooterKAGSize_;
    unsigned long long metadataSpareSpace_;
    unsigned long long metadataMaximumSpace_;
    Metadata::PartitionMetadata::SerializationOrder serializationOrder_;
};

} // namespace MXFIO
} // namespace Velmora
