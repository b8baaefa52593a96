// The pull creator's per-stream bookkeeping around a partition writer: the
// duration of the current multiplex turn and the units since the stream's
// last partition.
#pragma once

#include "MXFIO/BasePartitionWriter.h"
#include "MXFIO/GenericStreamPartitionWriter.h"
#include "Templates/Rational.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace MXFIO {
// Only pointers to the settings are needed here; code that reads a member must include the full
// definition.
struct PullCreatorSettings;
}
} // namespace Velmora

// No method is pure, so a derived handler overrides only the hooks that its writer takes part in.
class BaseSourceHandler {
public:
    VELMORA_CLASS_ALLOCATION

    BaseSourceHandler(const Velmora::MXFIO::PullCreatorSettings* settings,
                      Velmora::MXFIO::AbstractPartitionWriter* writer);
    // A copy would share the writer but keep separate counters, and the two would drift apart.
    BaseSourceHandler(const BaseSourceHandler&) = delete;
    BaseSourceHandler& operator=(const BaseSourceHandler&) = delete;
    // Virtual so that a handler can be deleted through a base pointer.
    virtual ~BaseSourceHandler();

    virtual void serializationOrder(Velmora::Metadata::PartitionMetadata::SerializationOrder order);
    virtual void updateEssenceContainerData(Velmora::Metadata::PartitionMetadata& metadata,
                                            Velmora::Metadata::Structural::ContentStorage* contentStorage);
    virtual void finalizeEssenceMetadata();
    // False unless a derived class asks its writer.
    virtual bool indexesAfterEndOfEssence();
    // One content unit; counts it whatever the writer produced. Returns the
    // writer's answer.
    virtual Velmora::MXFIO::AbstractPartitionWriter::Status
    writeUnit(Velmora::DataIO::Chain& chain, bool& splitAllowed,
              Velmora::Templates::SharedPtr<Velmora::MXFIO::FutureUpdater>& updater);
    virtual void endOfFooterKAGSize(unsigned int size);
    virtual Velmora::MXFIO::AbstractPartitionWriter::PartitionResult
    writePartition(Velmora::Metadata::PartitionMetadata* metadata,
                   Velmora::Packs::PartitionPack::PartitionKind partitionKind,
                   Velmora::Packs::PartitionPack::PartitionStatus status, unsigned long long thisPartition,
                   unsigned long long previousPartition, unsigned long long footerPartition,
                   const Velmora::Types::UniversalLabel& operationalPattern,
                   Velmora::Templates::auto_ptr<Velmora::Types::Batch> essenceContainers, bool writeMetadata,
                   bool writeIndex, bool writeEssence, bool finalPartition, unsigned long long runInSize,
                   Velmora::DataIO::Chain& chain);

    // Refers to an object this class does not own, so the reference must not outlive the handler
    // that shares ownership of it.
    Velmora::MXFIO::AbstractPartitionWriter& partitionWriter() const { return *writer; }
    unsigned int unitsInPartition() const { return unitsInPartition_; }
    // Neither writePartition nor startMultiplexTurn does this, so the caller must do it when a new
    // partition of the stream begins; otherwise the count runs on across partitions.
    void resetUnitsInPartition() { unitsInPartition_ = 0; }
    // Time written in the current turn, including the balance from earlier ones. It can be
    // negative: with a period of 2, a turn that ended at 1.5 makes the next one start at -0.5.
    const Velmora::Templates::Rational<long long>& elapsed() const { return elapsed_; }
    // Called when the handler becomes current: an overrun of the last turn
    // counts against the new one.
    void startMultiplexTurn();

protected:
    // Not owned, and read again at each turn, so the settings must live as long as the handler.
    const Velmora::MXFIO::PullCreatorSettings* settings;
    // Not owned here; the derived handlers hold a shared pointer to the same object.
    Velmora::MXFIO::AbstractPartitionWriter* writer;

private:
    // A fraction, so that repeated unit durations add up exactly: 25 units of 1/25 make 1, with no
    // rounding drift to shift the turns.
    Velmora::Templates::Rational<long long> elapsed_;
    unsigned int unitsInPartition_;
};

// Forwards the metadata, index and footer hooks to its writer, while timing, counting and the
// writing calls stay with the base class.
class GenericContainerSourceHandler : public BaseSourceHandler {
public:
    VELMORA_CLASS_ALLOCATION

    GenericContainerSourceHandler(const Velmora::MXFIO::PullCreatorSettings* settings,
                                  Velmora::Templates::SharedPtr<Velmora::MXFIO::BasePartitionWriter> writer);
    ~GenericContainerSourceHandler() override;

    void serializationOrder(Velmora::Metadata::PartitionMetadata::SerializationOrder order) override;
    void updateEssenceContainerData(Velmora::Metadata::PartitionMetadata& metadata,
                                    Velmora::Metadata::Structural::ContentStorage* contentStorage) override;
    void finalizeEssenceMetadata() override;
    bool indexesAfterEndOfEssence() override;
    void endOfFooterKAGSize(unsigned int size) override;

    // The same object as partitionWriter returns, but with the BasePartitionWriter interface.
    Velmora::MXFIO::BasePartitionWriter& baseWriter() const { return *writer_; }

private:
    // Keeps the writer alive for the plain pointer in the base class, so it must not be pointed at
    // another writer on its own.
    Velmora::Templates::SharedPtr<Velmora::MXFIO::BasePartitionWriter> writer_;
};

// Adds only shared ownership of its writer; all behaviour comes from the base class.
class GenericStreamSourceHandler : public BaseSourceHandler {
public:
    VELMORA_CLASS_ALLOCATION

    GenericStreamSourceHandler(const Velmora::MXFIO::PullCreatorSettings* settings,
                               Velmora::Templates::SharedPtr<Velmora::MXFIO::GenericStreamPartitionWriter> writer);
    ~GenericStreamSourceHandler() override;

private:
    // Held for its lifetime, since the inherited methods reach the writer through the base class's
    // plain pointer.
    Velmora::Templates::SharedPtr<Velmora::MXFIO::GenericStreamPartitionWriter> writer_;
};
