// Kind and wrapping of an essence-container label.
#pragma once

#include "Types/UniversalLabel.h"

namespace Velmora {
namespace GenericContainer {
namespace RP224UniversalLabels {

enum EssenceContainerKind {
    EC_UNKNOWN = 0,
    EC_AES3 = 1,
    EC_AVC_BYTE_STREAM = 2,
    EC_AVC_NAL_UNITS = 3,
    EC_BWF = 4,
    EC_D10 = 5,
    EC_DV_DIF = 6,
    EC_MPEG_ES = 7,
    EC_MPEG_PS = 8,
    EC_MPEG_TS = 9,
    EC_UNCOMPRESSED = 10,
    EC_ALAW = 11,
    EC_JPEG2000 = 12,
    // A picture essence coding label, not a container label.
    EC_MPEG_PICTURE_CODING = 13
};

enum WrappingKind { FRAME_WRAPPED = 0, CLIP_WRAPPED = 1, CUSTOM_WRAPPED = 2 };

struct EssenceContainerInfo {
    EssenceContainerKind kind = EC_UNKNOWN;
    WrappingKind wrapping = CUSTOM_WRAPPED;
};

// (EC_UNKNOWN, CUSTOM_WRAPPED) for a label no row knows; a wrapping byte
// outside the values of its row throws Exceptions::InvalidValue for DV-DIF,
// AES/BWF, A-law and JPEG 2000.
EssenceContainerInfo essenceContainerInfo(const Types::UniversalLabel& label);

} // namespace RP224UniversalLabels
} // namespace GenericContainer
} // namespace Velmora
