/*
 * Writes header, body and footer partitions through one path: the three public writers choose
 * kind, offsets and flags and hand them to writePartition(). doWritePartition() fixes the order of
 * the parts: index update, pack, metadata, index segments. writeMetadata() pads the metadata up to
 * the size that headerByteCount() computes, so the two must follow the same rules. The index and
 * essence steps are empty at this level.
 */
#include "MXFIO/BasePartitionWriter.h"

#include "DataIO/DataSink.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Types/Batch.h"
#include "Types/UniversalLabel.h"
#include "Utils/Padding.h"

namespace Velmora {
namespace MXFIO {

namespace {
// Also used for the fills in writeMetadata(), so the minimum below matches what is really written.
const unsigned char FILL_BER_SIZE = 4;
// The smallest fill item with a 4-byte length.
const unsigned long long MINIMUM_FILL = 16 + FILL_BER_SIZE;
} // namespace

// Zeros mean no spare space, no maximum and no separate KAG size for the footer.
BasePartitionWriter::BasePartitionWriter()
    : endOfFooterKAGSize_(0), metadataSpareSpace_(0), metadataMaximumSpace_(0),
      serializationOrder_(Metadata::PartitionMetadata::PREFACE_FIRST_BY_KEY)
{
}

// The fields are listed by hand here and in the assignment, so a new member must be added to both.
BasePartitionWriter::BasePartitionWriter(const BasePartitionWriter& other)
    : CommonPartitionWriter(other), endOfFooterKAGSize_(other.endOfFooterKAGSize_),
      metadataSpareSpace_(other.metadataSpareSpace_), metadataMaximumSpace_(other.metadataMaximumSpace_),
      serializationOrder_(other.serializationOrder_)
{
}

BasePartitionWriter& BasePartitionWriter::operator=(const BasePartitionWriter& other)
{
    CommonPartitionWriter::operator=(other);
    endOfFooterKAGSize_ = other.endOfFooterKAGSize_;
    metadataSpareSpace_ = other.metadataSpareSpace_;
    metadataMaximumSpace_ = other.metadataMaximumSpace_;
    serializationOrder_ = other.serializationOrder_;
    return *this;
}

BasePartitionWriter::~BasePartitionWriter() {}

unsigned long long BasePartitionWriter::headerByteCount(Metadata::PartitionMetadata& metadata) const
{
    // Uses the same flags as writeMetadata(), which takes the difference between the two sizes as
    // fill.
    const unsigned long long serialized = metadata.serializedSize(true, true);
    unsigned long long total = serialized;
    // A maximum of 0 means no limit. Otherwise it caps the spare space, never the metadata itself:
    // 1000 serialized bytes with 500 spare and a maximum of 1200 give 1200, while 1300 serialized
    // bytes stay 1300 without spare space.
    if (metadataMaximumSpace_ == 0)
        total = serialized + metadataSpareSpace_;
    else if (serialized < metadataMaximumSpace_) {
        const unsigned long long room = metadataMaximumSpace_ - serialized;
        total = serialized + (metadataSpareSpace_ < room ? metadataSpareSpace_ : room);
    }
    // A gap too small for a fill item grows to the smallest one.
    if (total > serialized && total - serialized < MINIMUM_FILL)
        total = serialized + MINIMUM_FILL;
    // Alignment is added after the maximum was applied, so the result may exceed it. So may the
    // step above: 1000 bytes with 5 spare become 1020 before alignment.
    return total + Utils::alignBytes(kagSize(), total, MINIMUM_FILL);
}

void BasePartitionWriter::updateIndex() {}

void BasePartitionWriter::writeIndexSegments(bool, DataIO::DataSink&) {}

void BasePartitionWriter::updateEssenceContainerData(Metadata::PartitionMetadata&,
                                                     Metadata::Structural::ContentStorage*)
{
}

void BasePartitionWriter::finalizeEssenceMetadata() {}

Metadata::PartitionMetadata::SerializationOrder BasePartitionWriter::serializationOrder() const
{
    return serializationOrder_;
}

void BasePartitionWriter::serializationOrder(Metadata::PartitionMetadata::SerializationOrder order)
{
    // Read when writeMetadata() serializes, so it has to be set before the partition is written.
    serializationOrder_ = order;
}

bool BasePartitionWriter::indexesAfterEndOfEssence() const
{
    return false;
}

void BasePartitionWriter::endOfFooterKAGSize(unsigned int size)
{
    endOfFooterKAGSize_ = size;
}

unsigned int BasePartitionWriter::endOfFooterKAGSize() const
{
    return endOfFooterKAGSize_;
}

AbstractPartitionWriter::PartitionResult BasePartitionWriter::writeHeader(
    Metadata::PartitionMetadata& metadata, Packs::PartitionPack::PartitionStatus status,
    unsigned long long footerPartition, bool writeMetadata, bool writeIndex, bool writeEssence,
    unsigned long long runInSize, DataIO::Chain& chain)
{
    // A header has offset 0 and no previous partition, and is not passed as the final one.
    return writePartition(&metadata, Packs::PartitionPack::HEADER_PARTITION, status, 0, 0, footerPartition,
                          Metadata::Structural::operationalPattern(metadata),
                          Metadata::Structural::essenceContainers(metadata), writeMetadata, writeIndex, writeEssence,
                          false, runInSize, chain);
}

AbstractPartitionWriter::PartitionResult BasePartitionWriter::writeBody(
    Metadata::PartitionMetadata& metadata, Packs::PartitionPack::PartitionStatus status,
    unsigned long long thisPartition, unsigned long long previousPartition, unsigned long long footerPartition,
    bool writeMetadata, bool writeIndex, bool writeEssence, bool finalPartition, DataIO::Chain& chain)
{
    // The run-in size is 0 here; only writeHeader() takes one from the caller.
    return writePartition(&metadata, Packs::PartitionPack::BODY_PARTITION, status, thisPartition, previousPartition,
                          footerPartition, Metadata::Structural::operationalPattern(metadata),
                          Metadata::Structural::essenceContainers(metadata), writeMetadata, writeIndex, writeEssence,
                          finalPartition, 0, chain);
}

AbstractPartitionWriter::PartitionResult BasePartitionWriter::writeFooter(
    Metadata::PartitionMetadata& metadata, Packs::PartitionPack::PartitionStatus status,
    unsigned long long thisPartition, unsigned long long previousPartition, bool writeMetadata, bool writeIndex,
    DataIO::Chain& chain)
{
    // thisPartition is passed twice because the footer is its own footer partition. It carries no
    // essence and is always the final one.
    return writePartition(&metadata, Packs::PartitionPack::FOOTER_PARTITION, status, thisPartition,
                          previousPartition, thisPartition, Metadata::Structural::operationalPattern(metadata),
                          Metadata::Structural::essenceContainers(metadata), writeMetadata, writeIndex, false, true,
                          0, chain);
}

void BasePartitionWriter::metadataSpareSpace(unsigned long long space)
{
    metadataSpareSpace_ = space;
}

void BasePartitionWriter::metadataMaximumSpace(unsigned long long space)
{
    metadataMaximumSpace_ = space;
}

AbstractPartitionWriter::PartitionResult BasePartitionWriter::writePartitionPack(PartitionRequest& request)
{
    unsigned int kag = kagSize();
    // The footer's own size counts only when it is not smaller than the normal one: with a KAG of
    // 512, 4096 is used but 256 is ignored. It applies to the pack alone; writeMetadata() keeps to
    // kagSize().
    if (endOfFooterKAGSize_ != 0 && request.kind == Packs::PartitionPack::FOOTER_PARTITION &&
        endOfFooterKAGSize_ >= kag)
        kag = endOfFooterKAGSize_;
    return serializePackWithFill(request, kag);
}

AbstractPartitionWriter::PartitionResult BasePartitionWriter::doWritePartition(PartitionRequest& request)
{
    // Must come first, so that the pack and the indexByteCount() call below both work from the
    // updated index.
    updateIndex();
    PartitionResult result = writePartitionPack(request);
    if (request.writeMetadata)
        writeMetadata(request.metadata, *request.sink);
    // A request for the index alone is not enough: with a byte count of 0 no segments are written.
    if (request.writeIndex && indexByteCount(request.finalPartition) != 0)
        writeIndexSegments(request.finalPartition, *request.sink);
    return result;
}

void BasePartitionWriter::writeMetadata(Metadata::PartitionMetadata* metadata, DataIO::DataSink& sink)
{
    // Metadata may be null even when writing it was requested; the sink is then left untouched.
    if (metadata == nullptr)
        return;
    // Fixed before anything is written, as the target that the fill below has to reach.
    const unsigned long long headerBytes = headerByteCount(*metadata);
    metadata->serialize(sink, true, serializationOrder_, true);
    const unsigned long long serialized = metadata->serializedSize(true, true);
    if (headerBytes > serialized)
        Utils::writeFillKLV(sink, headerBytes - serialized, FILL_BER_SIZE);
    // Runs even when no fill was needed above.
    Utils::kagAlign(sink, kagSize(), FILL_BER_SIZE);
}

} // namespace MXFIO
} // namespace Velmora
