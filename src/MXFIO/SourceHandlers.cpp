/*
 * Keeps time and unit counts for one stream while passing the writing on to its partition writer.
 * Content goes through writeUnit, which adds up durations, and startMultiplexTurn carries the
 * balance from one turn to the next. The base class answers the remaining hooks with neutral
 * defaults; the container handler forwards them to its writer, and the stream handler keeps the
 * defaults.
 */
#include "MXFIO/SourceHandlers_impl.h"

#include "DataIO/Chain.h"
#include "MXFIO/FutureUpdater.h"
#include "MXFIO/PullCreatorSettings_impl.h"
#include "Types/Batch.h"

using namespace Velmora;

BaseSourceHandler::BaseSourceHandler(const MXFIO::PullCreatorSettings* s, MXFIO::AbstractPartitionWriter* w)
    : settings(s), writer(w), elapsed_(0), unitsInPartition_(0)
{
}

// A derived handler has released its shared pointer by the time this runs, so the writer may be
// gone and must not be used here.
BaseSourceHandler::~BaseSourceHandler() {}

void BaseSourceHandler::serializationOrder(Metadata::PartitionMetadata::SerializationOrder) {}

void BaseSourceHandler::updateEssenceContainerData(Metadata::PartitionMetadata&,
                                                   Metadata::Structural::ContentStorage*)
{
}

void BaseSourceHandler::finalizeEssenceMetadata() {}

bool BaseSourceHandler::indexesAfterEndOfEssence()
{
    return false;
}

MXFIO::AbstractPartitionWriter::Status
BaseSourceHandler::writeUnit(DataIO::Chain& chain, bool& splitAllowed, Templates::SharedPtr<MXFIO::FutureUpdater>& updater)
{
    Templates::Rational<long long> duration;
    const MXFIO::AbstractPartitionWriter::Status status = writer->writeData(chain, splitAllowed, updater, duration);
    // The writer reports the duration through its last argument. Both counters change only after
    // it returns, so an exception leaves them as they were.
    elapsed_ += duration;
    ++unitsInPartition_;
    return status;
}

void BaseSourceHandler::endOfFooterKAGSize(unsigned int) {}

// Passes everything through, including ownership of essenceContainers. The unit count is not reset
// here; that is up to the caller.
MXFIO::AbstractPartitionWriter::PartitionResult BaseSourceHandler::writePartition(
    Metadata::PartitionMetadata* metadata, Packs::PartitionPack::PartitionKind partitionKind,
    Packs::PartitionPack::PartitionStatus status, unsigned long long thisPartition,
    unsigned long long previousPartition, unsigned long long footerPartition,
    const Types::UniversalLabel& operationalPattern, Templates::auto_ptr<Types::Batch> essenceContainers,
    bool writeMetadata, bool writeIndex, bool writeEssence, bool finalPartition, unsigned long long runInSize,
    DataIO::Chain& chain)
{
    return writer->writePartition(metadata, partitionKind, status, thisPartition, previousPartition, footerPartition,
                                  operationalPattern, essenceContainers, writeMetadata, writeIndex, writeEssence,
                                  finalPartition, runInSize, chain);
}

void BaseSourceHandler::startMultiplexTurn()
{
    // Without a period there is nothing to carry over, so each turn starts at zero.
    if (settings->partitionMultiplexPeriod == 0)
        elapsed_ = 0;
    else if (elapsed_ != 0)
        elapsed_ -= settings->partitionMultiplexPeriod;
}

// The base class gets a plain pointer to the same writer that writer_ keeps alive.
GenericContainerSourceHandler::GenericContainerSourceHandler(const MXFIO::PullCreatorSettings* s,
                                                             Templates::SharedPtr<MXFIO::BasePartitionWriter> w)
    : BaseSourceHandler(s, w.get()), writer_(w)
{
}

GenericContainerSourceHandler::~GenericContainerSourceHandler() {}

void GenericContainerSourceHandler::serializationOrder(Metadata::PartitionMetadata::SerializationOrder order)
{
    writer_->serializationOrder(order);
}

void GenericContainerSourceHandler::updateEssenceContainerData(Metadata::PartitionMetadata& metadata,
                                                               Metadata::Structural::ContentStorage* contentStorage)
{
    writer_->updateEssenceContainerData(metadata, contentStorage);
}

void GenericContainerSourceHandler::finalizeEssenceMetadata()
{
    writer_->finalizeEssenceMetadata();
}

bool GenericContainerSourceHandler::indexesAfterEndOfEssence()
{
    return writer_->indexesAfterEndOfEssence();
}

void GenericContainerSourceHandler::endOfFooterKAGSize(unsigned int size)
{
    writer_->endOfFooterKAGSize(size);
}

// Overrides no hook, so calls such as serializationOrder or endOfFooterKAGSize have no effect on
// this writer.
GenericStreamSourceHandler::GenericStreamSourceHandler(const MXFIO::PullCreatorSettings* s,
                                                       Templates::SharedPtr<MXFIO::GenericStreamPartitionWriter> w)
    : BaseSourceHandler(s, w.get()), writer_(w)
{
}

GenericStreamSourceHandler::~GenericStreamSourceHandler() {}
