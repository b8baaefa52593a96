// The clip kind of a DMS-1 clip framework and the text stored for it.
#pragma once

#include "Templates/Containers.h"

namespace Velmora {
namespace Metadata {
namespace DMS1 {

// Any int converts, so values outside the five are representable.
enum ClipFrameworkClipKind : int { STILL = 1, GRAPHIC = 2, MOVING_PICTURES = 3, SOUND = 4, OTHER = 5 };

// "Still", "Graphic", "Moving Pictures", "Sound", "Other"; "Unknown" for any
// other value.
Templates::wstring clipKindToWString(ClipFrameworkClipKind kind);

} // namespace DMS1
} // namespace Metadata
} // namespace Velmora
