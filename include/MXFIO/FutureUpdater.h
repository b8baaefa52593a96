// Bytes of a content unit that are known only after the unit was written,
// to be patched into the file later.
#pragma once

#include "Platform/Memory.h"

namespace Velmora {
namespace DataIO {
class Chain;
}
namespace MXFIO {

class FutureUpdater {
public:
    VELMORA_CLASS_ALLOCATION

    FutureUpdater() {}
    FutureUpdater(const FutureUpdater&) {}
    FutureUpdater& operator=(const FutureUpdater&) { return *this; }
    virtual ~FutureUpdater() {}

    // position: where the writer placed the unit that came with this updater,
    // counted from the first byte of the header partition pack (a run-in not
    // counted). Sets patchPosition, counted the same way, to where the bytes
    // belong and appends those bytes to output.
    virtual void update(unsigned long long position, unsigned long long& patchPosition,
                        DataIO::Chain& output) = 0;
    // True once the patch bytes are known.
    virtual bool ready() const = 0;
};

} // namespace MXFIO
} // namespace Velmora
