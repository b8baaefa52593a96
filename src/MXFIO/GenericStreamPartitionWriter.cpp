/*
 * Writes a generic stream partition: a body partition pack without metadata or index, followed by
 * the units of a GenericStream::Source. writePartition checks its arguments and has
 * CommonPartitionWriter write the pack, then writeData is called repeatedly and adds one unit per
 * call until the source is finished. The two share a byte count that starts with the pack, from
 * which the fill after each unit is measured, so the pack has to be written first.
 */
#include "MXFIO/GenericStreamPartitionWriter.h"

#include "DataIO/Chain.h"
#include "DataIO/ChainDataSinkAdapter.h"
#include "DataIO/Memory/MemoryBlockFactory.h"
#include "Exceptions/Exceptions.h"
#include "GenericStream/Source.h"
#include "MXFIO/FutureUpdater.h"
#include "Types/Batch.h"
#include "Utils/Padding.h"

namespace Velmora {
namespace MXFIO {

using Packs::PartitionPack;

namespace {
// Block size handed to the sink that writes the fill.
const unsigned long long PARTITION_BLOCK_SIZE = 10240;
// Number of bytes for the length field of a fill item, passed to kagAlign.
const unsigned char FILL_BER_SIZE = 4;
} // namespace

struct GenericStreamPartitionWriter::Impl {
    VELMORA_CLASS_ALLOCATION

    Impl(Templates::auto_ptr<GenericStream::Source>& s, unsigned int body)
        : source(s), bodySID(body), done(false), partitionBytes(0)
    {
    }

    // Owned. The constructor takes the auto_ptr by reference and leaves the one passed to it
    // empty.
    Templates::auto_ptr<GenericStream::Source> source;
    unsigned int bodySID;
    // Once set it stays set, and the source is not asked again.
    bool done;
    // Bytes since the last partition pack: the KAG grid of the units.
    unsigned long long partitionBytes;
};

GenericStreamPartitionWriter::GenericStreamPartitionWriter(Templates::auto_ptr<GenericStream::Source> source,
                                                           unsigned int bodySID)
    : impl_(new Impl(source, bodySID))
{
    // Tested only here because the pointer has already moved into impl_. The destructor does not
    // run after the throw, so impl_ is deleted first.
    if (impl_->source.get() == nullptr) {
        delete impl_;
        VELMORA_THROW(InvalidValue, "GenericStream::Source must be given.");
    }
}

GenericStreamPartitionWriter::~GenericStreamPartitionWriter()
{
    delete impl_;
}

unsigned int GenericStreamPartitionWriter::bodySID() const
{
    return impl_->bodySID;
}

// Accepts only what fits such a partition: a body partition with essence, without metadata and
// without run-in. The status argument is ignored, since the pack is written as
// GENERIC_STREAM_PARTITION in any case.
AbstractPartitionWriter::PartitionResult GenericStreamPartitionWriter::writePartition(
    Metadata::PartitionMetadata* metadata, Packs::PartitionPack::PartitionKind partitionKind,
    Packs::PartitionPack::PartitionStatus, unsigned long long thisPartition, unsigned long long previousPartition,
    unsigned long long footerPartition, const Types::UniversalLabel& operationalPattern,
    Templates::auto_ptr<Types::Batch> essenceContainers, bool writeMetadata, bool, bool writeEssence,
    bool finalPartition, unsigned long long runInSize, DataIO::Chain& chain)
{
    VELMORA_ASSERT(InvalidValue, (writeMetadata == false), "GenericStreamPartition does not contain metadata.");
    VELMORA_ASSERT(InvalidValue, (writeEssence == true), "GenericStreamPartition must contain essence.");
    VELMORA_ASSERT(InvalidValue, (runInSize == 0),
                   "GenericStreamPartition is a body partition and does not support runIn.");
    VELMORA_ASSERT(InvalidValue, (partitionKind == PartitionPack::BODY_PARTITION),
                   "GenericStreamPartition must be a body partition.");
    PartitionResult result = CommonPartitionWriter::writePartition(
        metadata, Packs::PartitionPack::BODY_PARTITION, Packs::PartitionPack::GENERIC_STREAM_PARTITION, thisPartition,
        previousPartition, footerPartition, operationalPattern, essenceContainers, false, false, true, finalPartition, 0,
        chain);
    // Starts the count anew for each partition, so alignment does not depend on what earlier
    // partitions held.
    impl_->partitionBytes = result.second;
    return result;
}

AbstractPartitionWriter::Status GenericStreamPartitionWriter::writeData(DataIO::Chain& chain, bool& splitAllowed,
                                                                        Templates::SharedPtr<FutureUpdater>& updater,
                                                                        Templates::Rational<long long>& duration)
{
    // Further calls after the end leave the chain and the source untouched.
    if (impl_->done)
        return FINISHED;
    // The unit comes through a chain of its own, so that its fill is
    // measured from the partition pack whatever the output chain holds.
    DataIO::Chain unit;
    const bool more = impl_->source->next(unit, splitAllowed, updater, duration);
    // Counted before the fill, because the sink below takes this value as its starting offset.
    impl_->partitionBytes += unit.data_size();
    if (more) {
        const unsigned int sourceKAG = impl_->source->kagSize();
        // A KAG size of 0 asks for no alignment, and where the unit may not be split no fill is
        // put in. With a KAG of 512 and a count of 800 the fill runs to 1024. When next returns
        // false, its data goes out without fill.
        if (sourceKAG != 0 && splitAllowed) {
            DataIO::ChainDataSinkAdapter sink(DataIO::Memory::MemoryBlockFactory::instance(), unit,
                                              impl_->partitionBytes, PARTITION_BLOCK_SIZE);
            Utils::kagAlign(sink, sourceKAG, FILL_BER_SIZE);
            // The offset now includes the fill, which keeps the next unit on the same grid.
            impl_->partitionBytes = sink.absoluteOffset();
        }
    }
    // Appended also when next returned false, so data that came with the last call is kept.
    chain.push_back(unit);
    // The source is asked as well, so the end is reported together with the last unit and not by
    // an extra call that yields nothing.
    if (more && !impl_->source->done())
        return IN_PROGRESS;
    impl_->done = true;
    return FINISHED;
}

// Until the pack is written this says NOTHING_WRITTEN, whatever state the source is in.
AbstractPartitionWriter::Status GenericStreamPartitionWriter::status() const
{
    if (!written)
        return NOTHING_WRITTEN;
    return impl_->done ? FINISHED : IN_PROGRESS;
}

// Shorthand for writePartition with the arguments that its checks demand, and without metadata or
// run-in.
AbstractPartitionWriter::PartitionResult GenericStreamPartitionWriter::writeGenericStreamPartition(
    unsigned long long thisPartition, unsigned long long previousPartition, unsigned long long footerPartition,
    const Types::UniversalLabel& operationalPattern, Templates::auto_ptr<Types::Batch> essenceContainers,
    bool finalPartition, DataIO::Chain& chain)
{
    return writePartition(nullptr, Packs::PartitionPack::BODY_PARTITION,
                          Packs::PartitionPack::GENERIC_STREAM_PARTITION, thisPartition, previousPartition,
                          footerPartition, operationalPattern, essenceContainers, false, false, true, finalPartition, 0,
                          chain);
}

} // namespace MXFIO
} // namespace Velmora
