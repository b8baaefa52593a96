/*
 * Defines the descriptor classes for data essence with the accessor macros.
 * GenericDataEssenceDescriptor and SMPTE331MTimeDateItemDescriptor both extend FileDescriptor, so
 * sample rate, container label and linked track come from there. The ANC and VBI descriptors
 * extend the generic one and add no properties, so the coding label they carry is the inherited
 * one.
 */
#include "Metadata/Structural/DataDescriptors.h"

#include "Accessors_impl.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

// GenericDataEssenceDescriptor is the one type here that others derive from, and the one that also
// gets the key constructor. The leaf types have the plain form alone.
VELMORA_STRUCTURAL_CONSTRUCTOR(GenericDataEssenceDescriptor, FileDescriptor, genericDataEssenceDescriptor)
VELMORA_STRUCTURAL_KEY_CONSTRUCTOR(GenericDataEssenceDescriptor, FileDescriptor)
VELMORA_STRUCTURAL_VISITED(GenericDataEssenceDescriptor)
VELMORA_VALUE_PROPERTY(GenericDataEssenceDescriptor, dataEssenceCoding, Types::UniversalLabel)

VELMORA_STRUCTURAL_CONSTRUCTOR(ANCPacketsDescriptor, GenericDataEssenceDescriptor, ancPacketsDescriptor)
// No visit of its own: visited as a generic data descriptor.
VELMORA_STRUCTURAL_VISITED_AS(ANCPacketsDescriptor, GenericDataEssenceDescriptor)

VELMORA_STRUCTURAL_CONSTRUCTOR(VBIDataDescriptor, GenericDataEssenceDescriptor, vbiDataDescriptor)
// No visit of its own: visited as a generic data descriptor.
VELMORA_STRUCTURAL_VISITED_AS(VBIDataDescriptor, GenericDataEssenceDescriptor)

VELMORA_STRUCTURAL_CONSTRUCTOR(SMPTE331MTimeDateItemDescriptor, FileDescriptor,
                               smpte331MTimeDateItemDescriptor)
VELMORA_STRUCTURAL_VISITED(SMPTE331MTimeDateItemDescriptor)
VELMORA_VALUE_PROPERTY(SMPTE331MTimeDateItemDescriptor, dateTimeRate, Types::Rational)
VELMORA_VALUE_PROPERTY(SMPTE331MTimeDateItemDescriptor, dateTimeDropFrame, Types::Boolean)
VELMORA_VALUE_PROPERTY(SMPTE331MTimeDateItemDescriptor, dateTimeEmbeded, Types::Boolean)
VELMORA_VALUE_PROPERTY(SMPTE331MTimeDateItemDescriptor, dateTimeKind, Types::UniversalLabel)

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
