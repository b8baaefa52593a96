// Pull source of KLV-coded body content, as the writers take it.
#pragma once

#include "MXFIO/FutureUpdater.h"
#include "Platform/Memory.h"
#include "Templates/Rational.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace DataIO {
class Chain;
}
namespace MXFIO {

class KLVSource {
public:
    VELMORA_CLASS_ALLOCATION

    KLVSource() {}
    KLVSource(const KLVSource&) {}
    KLVSource& operator=(const KLVSource&) { return *this; }
    virtual ~KLVSource() {}

    // Appends the next content unit to output (zero or more slices), sets
    // duration to its length in seconds, splitAllowed to whether a partition
    // may close after it, and updater to an empty pointer or to the updater of
    // bytes of this unit patched later. True while a unit was delivered; a
    // false answer may still come with bytes, which belong to the output.
    virtual bool next(DataIO::Chain& output, bool& splitAllowed, Templates::SharedPtr<FutureUpdater>& updater,
                      Templates::Rational<long long>& duration) = 0;
    // True once the source will deliver nothing more.
    virtual bool done() const = 0;
    // The KLV alignment grid the content requires.
    virtual unsigned int kagSize() const = 0;
};

} // namespace MXFIO
} // namespace Velmora
