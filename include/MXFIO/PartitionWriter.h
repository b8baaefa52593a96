// The writer of one essence container: its partitions carry the source's
// content and the index segments of its generator.
#pragma once

#include "GenericContainer/Source.h"
#include "MXFIO/BasePartitionWriter.h"
#include "MXFIO/IndexTableGenerator.h"

namespace Velmora {
namespace MXFIO {

class PartitionWriter : public BasePartitionWriter {
public:
    VELMORA_CLASS_ALLOCATION

    // Takes the source; Exceptions::InvalidState when it has no index table
    // generator (the source is destroyed then). Hands the identifiers and
    // strategies to the generator.
    PartitionWriter(Templates::auto_ptr<GenericContainer::Source> source, unsigned int bodySID, unsigned int indexSID,
                    IndexTableGeneration bodyGeneration, IndexTableGeneration footerGeneration, bool skipEssence,
                    IndexTableSegmentType segmentType);
    PartitionWriter(const PartitionWriter&) = delete;
    PartitionWriter& operator=(const PartitionWriter&) = delete;
    ~PartitionWriter() override;

    unsigned int bodySID() const override;
    unsigned int indexSID() const override;
    // Essence bytes the source has produced so far.
    unsigned long long bodyOffset() const override;
    unsigned int indexByteCount(bool finalPartition) const override;
    Status writeData(DataIO::Chain& chain, bool& splitAllowed, Templates::SharedPtr<FutureUpdater>& updater,
                     Templates::Rational<long long>& duration) override;
    Status status() const override;
    // The source's grid until the last partition, then the writer's own.
    unsigned int kagSize() const override;
    using BasePartitionWriter::kagSize;

    void updateIndex() override;
    void writeIndexSegments(bool finalPartition, DataIO::DataSink& sink) override;
    // Makes one EssenceContainerData set at most, in contentStorage or, when
    // null, in the preface's content storage.
    void updateEssenceContainerData(Metadata::PartitionMetadata& metadata,
                                    Metadata::Structural::ContentStorage* contentStorage) override;
    void finalizeEssenceMetadata() override;
    bool indexesAfterEndOfEssence() const override;

    const GenericContainer::Source* source() const;

private:
    unsigned int indexKAG(bool finalPartition) const;

    struct Impl;
    Impl* impl_;
};

} // namespace MXFIO
} // namespace Velmora
