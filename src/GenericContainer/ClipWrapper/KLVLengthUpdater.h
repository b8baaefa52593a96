// The deferred key and 8-byte length of one clip KLV.
#pragma once

#include "DataIO/Chain.h"
#include "DataIO/Slice.h"
#include "MXFIO/FutureUpdater.h"
#include "Platform/Memory.h"
#include "Templates/auto_ptr.h"

namespace Velmora {
namespace GenericContainer {
namespace ClipWrapper {

class KLVLengthUpdater : public MXFIO::FutureUpdater {
public:
    VELMORA_CLASS_ALLOCATION

    KLVLengthUpdater() {}
    ~KLVLengthUpdater() override;
    KLVLengthUpdater(const KLVLengthUpdater&) = delete;
    KLVLengthUpdater& operator=(const KLVLengthUpdater&) = delete;

    // The bytes go where the unit went; the updater is empty afterwards.
    void update(unsigned long long position, unsigned long long& patchPosition, DataIO::Chain& output) override;
    // From the clip's end until update.
    bool ready() const override;

    // The final key and length, once the clip has ended.
    void finalBytes(Templates::auto_ptr<DataIO::Slice> keyAndLength);

private:
    Templates::auto_ptr<DataIO::Slice> slice_;
};

} // namespace ClipWrapper
} // namespace GenericContainer
} // namespace Velmora
