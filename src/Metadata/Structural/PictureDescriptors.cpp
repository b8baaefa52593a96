#include "Metadata/Structural/PictureDescriptors.h"

#include "Accessors_impl.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

VELMORA_STRUCTURAL_CONSTRUCTOR(GenericPictureEssenceDescriptor, FileDescriptor,
                               genericPictureEssenceDescriptor)
VELMORA_STRUCTURAL_KEY_CONSTRUCTOR(GenericPictureEssenceDescriptor, FileDescriptor)
VELMORA_STRUCTURAL_VISITED(GenericPictureEssenceDescriptor)

VELMORA_STRUCTURAL_CONSTRUCTOR(CDCIEssenceDescriptor, GenericPictureEssenceDescriptor, cdciEssenceDescriptor)
VELMORA_STRUCTURAL_KEY_CONSTRUCTOR(CDCIEssenceDescriptor, GenericPictureEssenceDescriptor)
VELMORA_STRUCTURAL_VISITED(CDCIEssenceDescriptor)

VELMORA_STRUCTURAL_CONSTRUCTOR(RGBAEssenceDescriptor, GenericPictureEssenceDescriptor, rgbaEssenceDescriptor)
VELMORA_STRUCTURAL_VISITED(RGBAEssenceDescriptor)

VELMORA_STRUCTURAL_CONSTRUCTOR(MPEG2VideoDescriptor, CDCIEssenceDescriptor, mpeg2VideoDescriptor)
VELMORA_STRUCTURAL_VISITED(MPEG2VideoDescriptor)

VELMORA_STRUCTURAL_CONSTRUCTOR(JPEG2000PictureSubDescriptor, SubDescriptor, jpeg2000PictureSubDescriptor)
VELMORA_STRUCTURAL_KEY_CONSTRUCTOR(JPEG2000PictureSubDescriptor, SubDescriptor)
VELMORA_STRUCTURAL_VISITED(JPEG2000PictureSubDescriptor)

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
