#include "Metadata/Structural/SoundDescriptors.h"

#include "Accessors_impl.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

VELMORA_STRUCTURAL_CONSTRUCTOR(GenericSoundEssenceDescriptor, FileDescriptor, genericSoundEssenceDescriptor)
VELMORA_STRUCTURAL_KEY_CONSTRUCTOR(GenericSoundEssenceDescriptor, FileDescriptor)
VELMORA_STRUCTURAL_VISITED(GenericSoundEssenceDescriptor)

VELMORA_STRUCTURAL_CONSTRUCTOR(WAVEAudioEssenceDescriptor, GenericSoundEssenceDescriptor,
                               waveAudioEssenceDescriptor)
VELMORA_STRUCTURAL_KEY_CONSTRUCTOR(WAVEAudioEssenceDescriptor, GenericSoundEssenceDescriptor)
VELMORA_STRUCTURAL_VISITED(WAVEAudioEssenceDescriptor)

VELMORA_STRUCTURAL_CONSTRUCTOR(AES3AudioEssenceDescriptor, WAVEAudioEssenceDescriptor,
                               aes3AudioEssenceDescriptor)
VELMORA_STRUCTURAL_VISITED(AES3AudioEssenceDescriptor)

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
