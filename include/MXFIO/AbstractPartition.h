// What every partition offers: its pack, its header metadata and whether its
// body has been read to the end.
#pragma once

#include "Metadata/PartitionMetadata.h"
#include "Packs/PartitionPack.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace MXFIO {

class AbstractPartition {
public:
    AbstractPartition() {}
    AbstractPartition(const AbstractPartition&) {}
    AbstractPartition& operator=(const AbstractPartition&) { return *this; }
    virtual ~AbstractPartition() {}

    virtual Templates::SharedPtr<Metadata::PartitionMetadata> metadata() = 0;
    virtual const Packs::PartitionPack& partitionPack() const = 0;
    virtual bool partitionEnded() const = 0;
};

} // namespace MXFIO
} // namespace Velmora
