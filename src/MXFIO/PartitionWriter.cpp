/*
 * Supplies one essence stream and its index table to a partitioned file, pulling data from a
 * GenericContainer::Source that it owns. The constructor sets up the source's index table
 * generator with the SIDs and index strategies, and the index methods pass their work on to that
 * generator. writeData moves essence into a chain and advances the body offset, while
 * updateEssenceContainerData ties the stream to its package in the header metadata.
 * finalizeEssenceMetadata ends the stream, after which the status can no longer be in progress.
 */
#include "MXFIO/PartitionWriter.h"

#include "DataIO/Chain.h"
#include "Exceptions/Exceptions.h"
#include "GenericContainer/Source.h"
#include "MXFIO/FutureUpdater.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/EssenceContainerData.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/TrackableMetadataSet.h"
#include "Types/Integers.h"
#include "Utils/Padding.h"

namespace Velmora {
namespace MXFIO {

namespace {
const unsigned char FILL_BER_SIZE = 4;
// The least room a fill item takes: a 16-byte key and a 4-byte length, 20 bytes before any value.
const unsigned int MINIMUM_FILL = 16 + FILL_BER_SIZE;
} // namespace

struct PartitionWriter::Impl {
    VELMORA_CLASS_ALLOCATION

    Impl(Templates::auto_ptr<GenericContainer::Source>& s, unsigned int body, unsigned int index, bool skip)
        : source(s), bodySID(body), indexSID(index), bodyOffset(0), essenceContainerData(nullptr),
          sourceKAGSize(0), finalized(false), skipEssence(skip), indexGenerator_(nullptr)
    {
    }

    // Owned here: the constructor moves it out of the caller's auto_ptr, which is left empty.
    Templates::auto_ptr<GenericContainer::Source> source;
    unsigned int bodySID;
    unsigned int indexSID;
    unsigned long long bodyOffset;
    // Null until updateEssenceContainerData has added the set, which keeps it from being added
    // twice.
    Metadata::Structural::EssenceContainerData* essenceContainerData;
    unsigned int sourceKAGSize;
    bool finalized;
    bool skipEssence;
    // Obtained from the source and not deleted here.
    IndexTableGenerator* indexGenerator_;
};

// Takes over the source and throws when it is null or has no index table generator. On failure the
// source is destroyed along with impl_.
PartitionWriter::PartitionWriter(Templates::auto_ptr<GenericContainer::Source> source, unsigned int bodySID,
                                 unsigned int indexSID, IndexTableGeneration bodyGeneration,
                                 IndexTableGeneration footerGeneration, bool skipEssence,
                                 IndexTableSegmentType segmentType)
    : impl_(new Impl(source, bodySID, indexSID, skipEssence))
{
    try {
        VELMORA_ASSERT(InvalidValue, impl_->source.get() != nullptr, "GenericContainer::Source must be given.");
        impl_->sourceKAGSize = impl_->source->kagSize();
        IndexTableGenerator* indexGenerator_ = impl_->source->indexTableGenerator();
        VELMORA_ASSERT(InvalidState, indexGenerator_ != 0,
                       "GenericContainer::Source does not contain a valid IndexTableGenerator.");
        impl_->indexGenerator_ = indexGenerator_;
        indexGenerator_->indexSID(indexSID);
        indexGenerator_->bodySID(bodySID);
        indexGenerator_->indexStrategies(bodyGeneration, footerGeneration, segmentType);
    } catch (...) {
        delete impl_;
        throw;
    }
}

PartitionWriter::~PartitionWriter()
{
    delete impl_;
}

unsigned int PartitionWriter::bodySID() const
{
    return impl_->bodySID;
}

unsigned int PartitionWriter::indexSID() const
{
    return impl_->indexSID;
}

unsigned long long PartitionWriter::bodyOffset() const
{
    return impl_->bodyOffset;
}

// The final partition uses this writer's own KAG size, the others that of the source.
// indexByteCount and writeIndexSegments both go through here, so that the size announced and the
// bytes written use the same grid.
unsigned int PartitionWriter::indexKAG(bool finalPartition) const
{
    return finalPartition ? kagSize_ : impl_->sourceKAGSize;
}

// The size of the index segments together with the fill that follows them, asked for without
// writing anything.
unsigned int PartitionWriter::indexByteCount(bool finalPartition) const
{
    const unsigned long long raw = impl_->indexGenerator_->rawIndexByteCount(finalPartition);
    return static_cast<unsigned int>(raw + Utils::alignBytes(indexKAG(finalPartition), raw, MINIMUM_FILL));
}

// Pulls units until one has bytes or the source has no more. Empty units are passed over, but
// their duration still counts, and duration is added to rather than set.
AbstractPartitionWriter::Status PartitionWriter::writeData(DataIO::Chain& chain, bool& splitAllowed,
                                                           Templates::SharedPtr<FutureUpdater>& updater,
                                                           Templates::Rational<long long>& duration)
{
    for (;;) {
        DataIO::Chain unit;
        Templates::Rational<long long> unitDuration;
        const bool more = impl_->source->next(unit, splitAllowed, updater, unitDuration);
        duration += unitDuration;
        const unsigned long long bytes = unit.data_size();
        // A last unit that still has bytes is not dropped: it goes through the branch below, and
        // status() decides what to report.
        if (!more && bytes == 0)
            return FINISHED;
        if (bytes != 0) {
            // Advances even when the essence itself is skipped, so body offsets match those of a
            // stream written in full.
            impl_->bodyOffset += bytes;
            if (!impl_->skipEssence)
                chain.push_back(unit);
            return status();
        }
    }
}

AbstractPartitionWriter::Status PartitionWriter::status() const
{
    if (!written)
        return NOTHING_WRITTEN;
    // The condition covers both tests: either the stream has been finalized or the source has run
    // dry.
    return impl_->finalized || impl_->source->done() ? FINISHED : IN_PROGRESS;
}

unsigned int PartitionWriter::kagSize() const
{
    return finalPartitionWritten ? kagSize_ : impl_->sourceKAGSize;
}

void PartitionWriter::updateIndex()
{
    impl_->indexGenerator_->updateIndex();
}

void PartitionWriter::writeIndexSegments(bool finalPartition, DataIO::DataSink& sink)
{
    impl_->indexGenerator_->writeIndexSegments(finalPartition, sink);
    // Fills up to the grid with the same length field size that MINIMUM_FILL counts on.
    Utils::kagAlign(sink, indexKAG(finalPartition), FILL_BER_SIZE);
}

// Adds the EssenceContainerData set linking both SIDs to the source package, at most once, and not
// at all when the essence is skipped. Without a ContentStorage from the caller, the one in the
// Preface is used, and its absence is an error.
void PartitionWriter::updateEssenceContainerData(Metadata::PartitionMetadata& metadata,
                                                 Metadata::Structural::ContentStorage* contentStorage)
{
    if (impl_->skipEssence || impl_->essenceContainerData != nullptr)
        return;
    if (contentStorage == nullptr) {
        Metadata::Structural::Preface* preface = Metadata::Structural::findPreface(metadata);
        VELMORA_ASSERT(NotFound, preface != nullptr, "The header metadata has no Preface.");
        contentStorage = preface->contentStorage();
        VELMORA_ASSERT(NotFound, contentStorage != nullptr, "The Preface has no ContentStorage.");
    }
    Metadata::Structural::EssenceContainerData* data = dynamic_cast<Metadata::Structural::EssenceContainerData*>(
        metadata.createMetadataSet(Metadata::Structural::StructuralMetadataKeys::essenceContainerData()));
    VELMORA_ASSERT(InvalidMetadataSet, data != nullptr, "EssenceContainerData could not be created.");
    const Types::UInt32 body(impl_->bodySID);
    const Types::UInt32 index(impl_->indexSID);
    data->bodySID(&body);
    data->indexSID(&index);
    data->linkedPackage(&impl_->source->sourcePackage());
    contentStorage->appendEssenceContainerData(data);
    // Set last, so that a call that threw earlier does not count as done.
    impl_->essenceContainerData = data;
}

// Finalizes the source at most once. The flag is set first, so a further call does nothing even if
// the source threw.
void PartitionWriter::finalizeEssenceMetadata()
{
    if (impl_->finalized)
        return;
    impl_->finalized = true;
    impl_->source->finalize();
}

bool PartitionWriter::indexesAfterEndOfEssence() const
{
    return impl_->indexGenerator_->indexesAfterEndOfEssence();
}

// Still owned by this writer, so the pointer must not be deleted or used after the writer is gone.
const GenericContainer::Source* PartitionWriter::source() const
{
    return impl_->source.get();
}

} // namespace MXFIO
} // namespace Velmora
