// The push creator: a pull creator bound to a sink, writing each unit as it
// is pulled. It records every partition pack and deferred updater with its
// position, so that on a random-access sink the deferred bytes can be
// patched and partitions rewritten in place once writing is done.
#pragma once

#include "MXFIO/PullCreator.h"
#include "Packs/PartitionPack.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace DataIO {
class DataSink;
class RandomAccessDataSink;
} // namespace DataIO
namespace MXFIO {

class Creator : public PullCreator {
public:
    VELMORA_CLASS_ALLOCATION

    struct PackField {
        Templates::SharedPtr<Packs::PartitionPack> pack;
        // The pack and its KAG fill, as first written.
        unsigned long long packByteCount;
    };
    // By position from the first byte of the header partition pack.
    typedef Templates::map<unsigned long long, PackField> PartitionPacks;

    // What the sink already holds (its absoluteOffset) counts as run-in. The
    // sink is not owned and must outlive the creator.
    Creator(Templates::SharedPtr<Metadata::PartitionMetadata> metadata, DataIO::DataSink& sink,
            unsigned long long metadataSpareSpace, unsigned long long metadataMaximumSpace);
    Creator(const Creator&) = delete;
    Creator& operator=(const Creator&) = delete;
    ~Creator();

    // Pulls the next unit and writes it to the sink. After a failure, of the
    // pull or of the sink, the output has a hole: every further call throws
    // Exceptions::InvalidState.
    Status writeUnit(Packs::PartitionPack::PartitionStatus status);
    Status writeUnit(bool closing);

    const PartitionPacks& partitionPacks() const;

    // Writes the bytes of every ready updater at its patch position (plus
    // the run-in), then gives each constant-size index segment written
    // before its duration was known the IndexDuration of its later copy (the
    // footer's), when one was written. Exceptions::InvalidValue for a patch
    // position beyond the sink's end.
    void finishWork(DataIO::RandomAccessDataSink& sink);

    // Rewrites the partition recorded at offset, at the construction sink's
    // current position (the host seeks to the run-in plus offset first): the
    // pack with the new status and the footer offset, its fill, and the
    // header metadata padded to the header byte count first written; exactly
    // as many bytes as the first form, nothing after them. Returns false, and
    // writes nothing, when the metadata no longer fits or the fills would be
    // too small for a fill item. Exceptions::InvalidValue for an offset at
    // which no pack was written.
    bool updatePartition(unsigned long long offset, Packs::PartitionPack::PartitionStatus status);
    // The status from the metadata's completeness and closing.
    bool updatePartition(unsigned long long offset, bool closing);

private:
    struct Impl;
    Impl* impl_;
};

} // namespace MXFIO
} // namespace Velmora
