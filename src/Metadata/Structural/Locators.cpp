#include "Metadata/Structural/Locators.h"

#include "Accessors_impl.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

VELMORA_STRUCTURAL_CONSTRUCTOR(NetworkLocator, Locator, networkLocator)
VELMORA_STRUCTURAL_VISITED(NetworkLocator)

VELMORA_STRUCTURAL_CONSTRUCTOR(TextLocator, Locator, textLocator)
VELMORA_STRUCTURAL_VISITED(TextLocator)

VELMORA_STRUCTURAL_KEY_CONSTRUCTOR(PhysicalDescriptor, GenericDescriptor)
VELMORA_STRUCTURAL_VISITED(PhysicalDescriptor)

VELMORA_STRUCTURAL_CONSTRUCTOR(WAVEAudioPhysicalDescriptor, PhysicalDescriptor, waveAudioPhysicalDescriptor)
VELMORA_STRUCTURAL_VISITED(WAVEAudioPhysicalDescriptor)

VELMORA_STRUCTURAL_CONSTRUCTOR(UnknownChunkSet, TrackableMetadataSet, unknownChunkSet)
VELMORA_STRUCTURAL_VISITED(UnknownChunkSet)

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
