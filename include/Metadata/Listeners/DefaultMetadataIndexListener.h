// The index every header metadata starts with: InstanceUID,
// ThisGenerationUID, LinkedPackageUID, TrackID and PackageUID.
#pragma once

#include "Metadata/Listeners/BaseMetadataIndexListener.h"

namespace Velmora {
namespace Metadata {
namespace Listeners {

class DefaultMetadataIndexListener : public BaseMetadataIndexListener {
public:
    VELMORA_CLASS_ALLOCATION

    DefaultMetadataIndexListener();
    ~DefaultMetadataIndexListener() override;

    bool isIndexed(const Types::UniversalLabel& label) override;

private:
    struct Labels;
    Labels* labels_;
};

} // namespace Listeners
} // namespace Metadata
} // namespace Velmora
