// Writes a complete MXF file as units that the host pulls: each nextUnit
// appends the next portion of the file (the header partition, a body partition's
// leading bytes or one content unit, the footer with the random index pack)
// to a chain that the host writes out in order.
#pragma once

#include "GenericContainer/Source.h"
#include "GenericStream/Source.h"
#include "MXFIO/AbstractSIDGenerator.h"
#include "MXFIO/IndexTableGenerator.h"
#include "Metadata/PartitionMetadata.h"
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
namespace MXFIO {

class CreatorListener;

class PullCreator {
public:
    VELMORA_CLASS_ALLOCATION

    enum Status { HEADER_DUE = 0, DRAINING = 1, BODY = 2, FOOTER_DUE = 3, DONE = 4 };

    PullCreator(Templates::SharedPtr<Metadata::PartitionMetadata> metadata, unsigned long long metadataSpareSpace,
                unsigned long long metadataMaximumSpace, unsigned long long runInSize);
    PullCreator(const PullCreator&) = delete;
    PullCreator& operator=(const PullCreator&) = delete;
    ~PullCreator();

    // For writers of sources added afterwards.
    void metadataSpareSpace(unsigned long long space);
    void metadataMaximumSpace(unsigned long long space);
    // Every period-th body partition repeats the header metadata (0: never).
    void metadataRepetitionPeriod(unsigned int period);
    // A body partition opens after this many units of a source (0: never).
    void masterEditUnitsPerPartition(unsigned int units);
    // Sources alternate after this duration each (0/1: no alternation).
    void partitionMultiplexPeriod(Templates::Rational<long long> period);
    void headerPartitionHasEssence(bool value);
    void footerHasMetadata(bool value);
    void writeRIP(bool value);
    void runInKagAligned(bool value);
    bool runInKagAligned() const;
    void useFirstContainerForIndexTableGenerationOnHeader(bool value);
    bool useFirstContainerForIndexTableGenerationOnHeader() const;
    void footerKagAlignSize(unsigned int size);
    // The non-essence writer's KAG size and the footer's.
    void nonEssenceKAGSize(unsigned int size);
    void serializationOrder(Metadata::PartitionMetadata::SerializationOrder order);
    Metadata::PartitionMetadata::SerializationOrder serializationOrder() const;
    // Exceptions::InvalidType for an empty generator (the old one stays).
    void sidGenerator(Templates::auto_ptr<AbstractSIDGenerator> sidGenerator);
    AbstractSIDGenerator* sidGenerator() const;

    // Listeners are not owned and must outlive their registration.
    void addListener(CreatorListener* listener);
    void removeListener(CreatorListener* listener);

    Status status() const;

    // Takes the source and returns its BodySID, or 0 for a source that is
    // only drained (skipEssence). Exceptions::InvalidValue for a BodySID or
    // IndexSID of 0 or a BodySID already in use, and
    // Exceptions::OperationNotAllowed once writing has begun; a refused
    // source is destroyed.
    unsigned int addEssenceContainer(Templates::auto_ptr<GenericContainer::Source> source,
                                     IndexTableGeneration bodyGeneration, IndexTableGeneration footerGeneration,
                                     bool skipEssence, IndexTableSegmentType segmentType);
    // Takes the stream; its partitions use kagSize. Refused as above.
    unsigned int addGenericStream(Templates::auto_ptr<GenericStream::Source> source, unsigned int kagSize);
    // The essence-container sources in BodySID order.
    Templates::vector<const GenericContainer::Source*> creatorSources() const;

    // Appends the next unit and returns the state after it. The status is
    // used for the header and footer and for body partitions that repeat the
    // metadata. After an exception every further call throws
    // Exceptions::InvalidState.
    Status nextUnit(Packs::PartitionPack::PartitionStatus status, DataIO::Chain& chain);
    // The same with statuses from the metadata's completeness and closing.
    Status nextUnit(bool closing, DataIO::Chain& chain);

private:
    struct Impl;
    Impl* impl_;
};

} // namespace MXFIO
} // namespace Velmora
