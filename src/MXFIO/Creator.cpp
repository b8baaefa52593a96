#include "MXFIO/Creator.h"

#include "DataIO/Chain.h"
#include "DataIO/ChainDataSinkAdapter.h"
#include "DataIO/ChainSinkDataAdapter.h"
#include "DataIO/DataSink.h"
#include "DataIO/Memory/MemoryBlockFactory.h"
#include "DataIO/RandomAccessDataSink.h"
#include "Exceptions/Exceptions.h"
#include "MXFIO/CreatorListener.h"
#include "MXFIO/FutureUpdater.h"
#include "Metadata/PartitionMetadataUtilities.h"
#include "Utils/Padding.h"

namespace Velmora {
namespace MXFIO {

namespace {
const unsigned long long REWRITE_BLOCK_SIZE = 10240;
const unsigned char FILL_BER_SIZE = 4;
// The smallest fill item with a 4-byte length.
const unsigned long long MINIMUM_FILL = 16 + FILL_BER_SIZE;

// A gap that is empty or holds a fill item.
bool fillable(unsigned long long gap)
{
    return gap == 0 || gap >= MINIMUM_FILL;
}
} // namespace

struct Creator::Impl : public CreatorListener {
    VELMORA_CLASS_ALLOCATION

    Impl(Templates::SharedPtr<Metadata::PartitionMetadata> m, DataIO::DataSink& s)
        : metadata(m), sink(s), adapter(s), footerOffset(0), startOffset(s.absoluteOffset()), failed(false)
    {
    }

    void partitionPackWritten(unsigned long long position, Templates::SharedPtr<Packs::PartitionPack> pack,
                              unsigned long long byteCount) override
    {
        footerOffset = pack->footerPartition();
        PackField field;
        field.pack = pack;
        field.packByteCount = byteCount;
        offsetPartitionPacksMap_.insert(PartitionPacks::value_type(position, field));
    }

    void futureUpdaterCreated(unsigned long long position, Templates::SharedPtr<FutureUpdater> updater) override
    {
        updaters.insert(Updaters::value_type(position, updater));
    }

    typedef Templates::map<unsigned long long, Templates::SharedPtr<FutureUpdater>> Updaters;

    void refuseAfterFailure() const
    {
        VELMORA_ASSERT(InvalidState, !failed, "A previous writeUnit failed; the output is incomplete.");
    }

    // The pull creator has moved past the unit already: a unit the sink
    // refused leaves a hole.
    void push(DataIO::Chain& chain)
    {
        try {
            adapter.write(chain);
        } catch (...) {
            failed = true;
            throw;
        }
    }

    Templates::SharedPtr<Metadata::PartitionMetadata> metadata;
    DataIO::DataSink& sink;
    DataIO::ChainSinkDataAdapter adapter;
    PartitionPacks offsetPartitionPacksMap_;
    unsigned long long footerOffset;
    unsigned long long startOffset;
    Updaters updaters;
    bool failed;
};

Creator::Creator(Templates::SharedPtr<Metadata::PartitionMetadata> metadata, DataIO::DataSink& sink,
                 unsigned long long metadataSpareSpace, unsigned long long metadataMaximumSpace)
    : PullCreator(metadata, metadataSpareSpace, metadataMaximumSpace, sink.absoluteOffset()),
      impl_(new Impl(metadata, sink))
{
    addListener(impl_);
}

Creator::~Creator()
{
    removeListener(impl_);
    delete impl_;
}

Creator::Status Creator::writeUnit(Packs::PartitionPack::PartitionStatus status)
{
    impl_->refuseAfterFailure();
    DataIO::Chain chain;
    const Status state = nextUnit(status, chain);
    impl_->push(chain);
    return state;
}

Creator::Status Creator::writeUnit(bool closing)
{
    impl_->refuseAfterFailure();
    DataIO::Chain chain;
    const Status state = nextUnit(closing, chain);
    impl_->push(chain);
    return state;
}

const Creator::PartitionPacks& Creator::partitionPacks() const
{
    return impl_->offsetPartitionPacksMap_;
}

void Creator::finishWork(DataIO::RandomAccessDataSink& sink)
{
    for (Impl::Updaters::iterator it = impl_->updaters.begin(); it != impl_->updaters.end(); ++it) {
        FutureUpdater& updater = *it->second;
        if (!updater.ready())
            continue;
        DataIO::Chain chain;
        unsigned long long patchPosition = 0;
        updater.update(it->first, patchPosition, chain);
        const unsigned long long target = impl_->startOffset + patchPosition;
        // A seek clamped to the end would put the bytes in the wrong place.
        const unsigned long long reached = sink.seek(target);
        VELMORA_ASSERT(InvalidValue, reached == target, "Patch position lies beyond the end of the sink");
        DataIO::ChainSinkDataAdapter(sink).write(chain);
    }
}

bool Creator::updatePartition(unsigned long long offset, Packs::PartitionPack::PartitionStatus status)
{
    PartitionPacks::iterator it = impl_->offsetPartitionPacksMap_.find(offset);
    VELMORA_ASSERT(InvalidValue, it != impl_ -> offsetPartitionPacksMap_.end (), "Invalid partition offset");
    Packs::PartitionPack& pack = *it->second.pack;
    const unsigned long long packByteCount = it->second.packByteCount;
    pack.key(Packs::buildPartitionPackKey(pack.partitionKind(), status));
    pack.footerPartition(impl_->footerOffset);

    // The rewrite covers exactly the bytes first written: the pack with its
    // fill, then HeaderByteCount bytes of metadata and fill.
    Metadata::PartitionMetadata& metadata = *impl_->metadata;
    const unsigned long long headerByteCount = pack.headerByteCount();
    const unsigned long long serialized = metadata.serializedSize(true, true);
    if (headerByteCount == 0 || headerByteCount < serialized || !fillable(headerByteCount - serialized))
        return false;
    const unsigned long long packBytes = pack.serializedSize();
    if (packBytes > packByteCount || !fillable(packByteCount - packBytes))
        return false;

    DataIO::Chain chain;
    const unsigned long long start = offset == 0 && !runInKagAligned() ? 0 : impl_->sink.absoluteOffset();
    DataIO::ChainDataSinkAdapter bytes(DataIO::Memory::MemoryBlockFactory::instance(), chain, start,
                                       REWRITE_BLOCK_SIZE);
    pack.serialize(bytes);
    if (packByteCount != packBytes)
        Utils::writeFillKLV(bytes, packByteCount - packBytes, FILL_BER_SIZE);
    metadata.serialize(bytes, true, serializationOrder(), true);
    if (headerByteCount != serialized)
        Utils::writeFillKLV(bytes, headerByteCount - serialized, FILL_BER_SIZE);
    VELMORA_ASSERT(InvalidState, bytes.absoluteOffset() - start == packByteCount + headerByteCount,
                   "The rewritten partition differs in size from its first form");
    impl_->adapter.write(chain);
    return true;
}

bool Creator::updatePartition(unsigned long long offset, bool closing)
{
    return updatePartition(offset, Metadata::verifyPartitionMetadataStatus(*impl_->metadata, closing));
}

} // namespace MXFIO
} // namespace Velmora
