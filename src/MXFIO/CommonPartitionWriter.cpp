/*
 * Writes an MXF partition pack followed by alignment fill to a chain, and supplies plain defaults
 * for the rest of a partition. writePartition gathers its arguments into one request, which passes
 * through doWritePartition and writePartitionPack to serializePackWithFill; there the pack is
 * built, serialized and padded. The zero-returning size and SID methods feed the fields of that
 * pack. Two flags remember progress: one that a pack went out, the other that the last partition
 * was requested.
 */
#include "MXFIO/CommonPartitionWriter.h"

#include "DataIO/Chain.h"
#include "DataIO/ChainDataSinkAdapter.h"
#include "DataIO/Memory/MemoryBlockFactory.h"
#include "MXFIO/FutureUpdater.h"
#include "Packs/PartitionPack.h"
#include "Types/Batch.h"
#include "Types/UniversalLabel.h"
#include "Utils/Padding.h"

namespace Velmora {
namespace MXFIO {

namespace {
const unsigned long long PARTITION_BLOCK_SIZE = 10240;
// Length of the BER length field in a fill item. With the 16-byte key, even an empty fill item
// takes 20 bytes.
const unsigned char FILL_BER_SIZE = 4;
} // namespace

CommonPartitionWriter::CommonPartitionWriter() : written(false), finalPartitionWritten(false), kagSize_(1) {}

CommonPartitionWriter::CommonPartitionWriter(const CommonPartitionWriter& other)
    : AbstractPartitionWriter(other), written(other.written), finalPartitionWritten(other.finalPartitionWritten),
      kagSize_(other.kagSize_)
{
}

CommonPartitionWriter& CommonPartitionWriter::operator=(const CommonPartitionWriter& other)
{
    written = other.written;
    finalPartitionWritten = other.finalPartitionWritten;
    kagSize_ = other.kagSize_;
    return *this;
}

CommonPartitionWriter::~CommonPartitionWriter() {}

unsigned int CommonPartitionWriter::bodySID() const
{
    return 0;
}

unsigned int CommonPartitionWriter::indexSID() const
{
    return 0;
}

unsigned long long CommonPartitionWriter::bodyOffset() const
{
    return 0;
}

// Called from createPartitionPack only when recordsMetadata holds, so the reference there comes
// from a non-null pointer.
unsigned long long CommonPartitionWriter::headerByteCount(Metadata::PartitionMetadata&) const
{
    return 0;
}

// The flag is the request's finalPartition. A result of 0 also makes the pack state IndexSID 0.
unsigned int CommonPartitionWriter::indexByteCount(bool) const
{
    return 0;
}

AbstractPartitionWriter::PartitionResult CommonPartitionWriter::writePartition(
    Metadata::PartitionMetadata* metadata, Packs::PartitionPack::PartitionKind partitionKind,
    Packs::PartitionPack::PartitionStatus status, unsigned long long thisPartition,
    unsigned long long previousPartition, unsigned long long footerPartition,
    const Types::UniversalLabel& operationalPattern, Templates::auto_ptr<Types::Batch> essenceContainers,
    bool writeMetadata, bool writeIndex, bool writeEssence, bool finalPartition, unsigned long long runInSize,
    DataIO::Chain& chain)
{
    // A footer offset of 0 cannot identify a partition: a header at offset 0 would match it by
    // accident, so finalPartition decides then. With this partition and the footer both at 50000
    // the flag is set; with both at 0 it follows finalPartition. It is set before any byte is
    // written, so it stays set if writing throws.
    if ((footerPartition != 0 && footerPartition == thisPartition) || (footerPartition == 0 && finalPartition))
        finalPartitionWritten = true;

    // Fills are measured from the adapter's position: a run-in shifts the grid.
    DataIO::ChainDataSinkAdapter sink(DataIO::Memory::MemoryBlockFactory::instance(), chain, runInSize,
                                      PARTITION_BLOCK_SIZE);
    PartitionRequest request;
    request.metadata = metadata;
    request.kind = partitionKind;
    request.status = status;
    request.thisPartition = thisPartition;
    request.previousPartition = previousPartition;
    request.footerPartition = footerPartition;
    // The request borrows the operational pattern, and below it the local sink, by address, so it
    // must not be kept beyond this call.
    request.operationalPattern = &operationalPattern;
    request.essenceContainers = essenceContainers;
    request.writeMetadata = writeMetadata;
    request.writeIndex = writeIndex;
    request.writeEssence = writeEssence;
    request.finalPartition = finalPartition;
    request.runInSize = runInSize;
    request.sink = &sink;
    return doWritePartition(request);
}

AbstractPartitionWriter::Status CommonPartitionWriter::writeData(DataIO::Chain&, bool& splitAllowed,
                                                                 Templates::SharedPtr<FutureUpdater>& updater,
                                                                 Templates::Rational<long long>&)
{
    // There is no body data to produce here: the chain is left untouched, no updater is handed
    // back, and the first call already reports the end.
    splitAllowed = true;
    updater.reset();
    return FINISHED;
}

AbstractPartitionWriter::Status CommonPartitionWriter::status() const
{
    return written ? FINISHED : NOTHING_WRITTEN;
}

unsigned int CommonPartitionWriter::kagSize() const
{
    return kagSize_;
}

void CommonPartitionWriter::kagSize(unsigned int kagSize)
{
    kagSize_ = kagSize;
}

AbstractPartitionWriter::PartitionResult CommonPartitionWriter::writePartitionPack(PartitionRequest& request)
{
    return serializePackWithFill(request, kagSize());
}

// Puts out just the pack and its fill. Metadata and index sizes may be stated in the pack, but
// none of their bytes are written on this path.
AbstractPartitionWriter::PartitionResult CommonPartitionWriter::doWritePartition(PartitionRequest& request)
{
    return writePartitionPack(request);
}

bool CommonPartitionWriter::recordsMetadata(const PartitionRequest& request)
{
    // The null check also guards the dereference of the metadata pointer in createPartitionPack.
    return request.status != Packs::PartitionPack::GENERIC_STREAM_PARTITION && request.writeMetadata &&
           request.metadata != nullptr;
}

Templates::SharedPtr<Packs::PartitionPack> CommonPartitionWriter::createPartitionPack(PartitionRequest& request)
{
    const bool withMetadata = recordsMetadata(request);
    Packs::PartitionPack::PartitionStatus status = request.status;
    // An open or incomplete status describes header metadata, so a partition without any is keyed
    // closed and complete whatever was asked. Generic stream partitions keep their own status.
    if (status != Packs::PartitionPack::GENERIC_STREAM_PARTITION && !withMetadata)
        status = Packs::PartitionPack::CLOSED_COMPLETE;
    // Aligned from the run-in, the partition has no grid counted from its own
    // pack: it states 1 (no alignment), as KAGSize 0 is no valid value.
    const unsigned int packKAG = request.runInSize == 0 ? kagSize() : 1;
    const unsigned int indexBytes = request.writeIndex ? indexByteCount(request.finalPartition) : 0;

    Templates::SharedPtr<Packs::PartitionPack> pack(
        new Packs::PartitionPack(Packs::buildPartitionPackKey(request.kind, status), packKAG, request.thisPartition,
                                 request.writeEssence ? bodyOffset() : 0, *request.operationalPattern,
                                 request.essenceContainers),
        true);
    pack->bodySID(request.writeEssence ? bodySID() : 0);
    // Tied to the byte count, not to writeIndex: a requested index that turns out empty leaves
    // both fields 0.
    pack->indexSID(indexBytes != 0 ? indexSID() : 0);
    pack->headerByteCount(withMetadata ? headerByteCount(*request.metadata) : 0);
    pack->indexByteCount(indexBytes);
    pack->footerPartition(request.footerPartition);
    pack->majorVersion(1);
    pack->minorVersion(2);
    pack->previousPartition(request.previousPartition);
    return pack;
}

AbstractPartitionWriter::PartitionResult CommonPartitionWriter::serializePackWithFill(PartitionRequest& request,
                                                                                      unsigned int kag)
{
    Templates::SharedPtr<Packs::PartitionPack> pack = createPartitionPack(request);
    DataIO::DataSink& sink = *request.sink;
    // Taken before the pack so that the returned size covers pack and fill: starting at 1024 and
    // ending at 1536 gives 512.
    const unsigned long long start = sink.absoluteOffset();
    pack->serialize(sink);
    // Uses the configured grid even when the pack states 1 because of a run-in.
    Utils::kagAlign(sink, kag, FILL_BER_SIZE);
    // Reached only once pack and fill are out; if either throws, status() does not change.
    written = true;
    return PartitionResult(pack, sink.absoluteOffset() - start);
}

} // namespace MXFIO
} // namespace Velmora
