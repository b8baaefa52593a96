// The host's view of what a creator writes: every partition pack and every
// deferred updater, with its byte position from the header partition pack.
#pragma once

#include "MXFIO/FutureUpdater.h"
#include "Packs/PartitionPack.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace MXFIO {

class CreatorListener {
public:
    CreatorListener() {}
    CreatorListener(const CreatorListener&) {}
    CreatorListener& operator=(const CreatorListener&) { return *this; }
    virtual ~CreatorListener() {}

    // byteCount covers the pack and the KAG fill after it.
    virtual void partitionPackWritten(unsigned long long position, Templates::SharedPtr<Packs::PartitionPack> pack,
                                      unsigned long long byteCount) = 0;
    // position is where the content unit that came with the updater begins.
    virtual void futureUpdaterCreated(unsigned long long position, Templates::SharedPtr<FutureUpdater> updater) = 0;
};

} // namespace MXFIO
} // namespace Velmora
