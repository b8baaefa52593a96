#include "Metadata/Structural/DataDescriptors.h"

#include "Accessors_impl.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

VELMORA_STRUCTURAL_CONSTRUCTOR(GenericDataEssenceDescriptor, FileDescriptor, genericDataEssenceDescriptor)
VELMORA_STRUCTURAL_KEY_CONSTRUCTOR(GenericDataEssenceDescriptor, FileDescriptor)
VELMORA_STRUCTURAL_VISITED(GenericDataEssenceDescriptor)

VELMORA_STRUCTURAL_CONSTRUCTOR(ANCPacketsDescriptor, GenericDataEssenceDescriptor, ancPacketsDescriptor)
// No visit of its own: visited as a generic data descriptor.
VELMORA_STRUCTURAL_VISITED_AS(ANCPacketsDescriptor, GenericDataEssenceDescriptor)

VELMORA_STRUCTURAL_CONSTRUCTOR(VBIDataDescriptor, GenericDataEssenceDescriptor, vbiDataDescriptor)
// No visit of its own: visited as a generic data descriptor.
VELMORA_STRUCTURAL_VISITED_AS(VBIDataDescriptor, GenericDataEssenceDescriptor)

VELMORA_STRUCTURAL_CONSTRUCTOR(SMPTE331MTimeDateItemDescriptor, FileDescriptor,
                               smpte331MTimeDateItemDescriptor)
VELMORA_STRUCTURAL_VISITED(SMPTE331MTimeDateItemDescriptor)

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
