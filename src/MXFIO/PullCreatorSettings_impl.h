// The pull creator's settings, shared read-only with its source handlers.
#pragma once

#include "Metadata/PartitionMetadata.h"
#include "Templates/Rational.h"

namespace Velmora {
namespace MXFIO {

// Plain values with their defaults, changed through the creator's setters. A 0 turns off metadata
// repetition, the unit limit per partition or switching by duration.
struct PullCreatorSettings {
    PullCreatorSettings(unsigned long long spare, unsigned long long maximum, unsigned long long runIn)
        : metadataSpareSpace(spare), metadataMaximumSpace(maximum), writeRIP(true), footerHasMetadata(true),
          metadataRepetitionPeriod(0), metadataRepetitionCountdown(0), masterEditUnitsPerPartition(0),
          headerPartitionHasEssence(true), partitionMultiplexPeriod(0), runInSize(runIn), runInKagAligned(false),
          serializationOrder(Metadata::PartitionMetadata::PREFACE_FIRST_BY_KEY), footerKAGSize(1),
          useFirstContainerForIndexTableGenerationOnHeader(false)
    {
    }

    unsigned long long metadataSpareSpace;
    unsigned long long metadataMaximumSpace;
    bool writeRIP;
    bool footerHasMetadata;
    unsigned int metadataRepetitionPeriod;
    // Reloaded from the period and counted down by the creator; set both together. A period of 3
    // with a countdown of 0 would repeat at the first partition, not the third.
    unsigned int metadataRepetitionCountdown;
    unsigned int masterEditUnitsPerPartition;
    bool headerPartitionHasEssence;
    Templates::Rational<long long> partitionMultiplexPeriod;
    unsigned long long runInSize;
    // Unless this is set, the run-in size is not passed to the header writer.
    bool runInKagAligned;
    Metadata::PartitionMetadata::SerializationOrder serializationOrder;
    unsigned int footerKAGSize;
    bool useFirstContainerForIndexTableGenerationOnHeader;
};

} // namespace MXFIO
} // namespace Velmora
