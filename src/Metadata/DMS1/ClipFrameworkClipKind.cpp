/*
 * Maps each clip kind to the fixed English text that is stored as the value of the framework's
 * clip kind property.
 */
#include "Metadata/DMS1/ClipFrameworkClipKind.h"

#include "Templates/WideText.h"

namespace Velmora {
namespace Metadata {
namespace DMS1 {

Templates::wstring clipKindToWString(ClipFrameworkClipKind kind)
{
    switch (kind) {
    case STILL:
        return Templates::wstring(VELMORA_W("Still"));
    case GRAPHIC:
        return Templates::wstring(VELMORA_W("Graphic"));
    case MOVING_PICTURES:
        return Templates::wstring(VELMORA_W("Moving Pictures"));
    case SOUND:
        return Templates::wstring(VELMORA_W("Sound"));
    case OTHER:
        return Templates::wstring(VELMORA_W("Other"));
    }
    // Reached only by a value outside the five enumerators, such as one cast from an integer.
    return Templates::wstring(VELMORA_W("Unknown"));
}

} // namespace DMS1
} // namespace Metadata
} // namespace Velmora
