/*
 * Defines the picture descriptor classes and their properties with the accessor macros. CDCI and
 * RGBA descriptors extend the generic picture descriptor, and the MPEG-2 one extends CDCI, so it
 * carries the properties of all three levels as well as those of FileDescriptor. The JPEG 2000
 * class stands apart: it extends SubDescriptor and adds coding parameters to a picture descriptor
 * rather than replacing it. It is attached through the linked sub-descriptors of
 * GenericDescriptor, not through the list of a MultipleDescriptor, which takes file descriptors
 * only.
 */
#include "Metadata/Structural/PictureDescriptors.h"

#include "Accessors_impl.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

// The base class matters beyond the inherited properties: the search for a track's descriptor by
// data definition casts to GenericPictureEssenceDescriptor. A new picture type has to derive from
// it, directly or through CDCIEssenceDescriptor, to be found for a picture track.
// JPEG2000PictureSubDescriptor does not, so it is no candidate there. Generic and CDCI descriptors
// have both constructor forms, since they can be created themselves and also serve as bases. In
// the array macros the element name and the accessor names are given separately: the element
// pictureComponentSizing is reached through j2KPictureComponent and its companions.
VELMORA_STRUCTURAL_CONSTRUCTOR(GenericPictureEssenceDescriptor, FileDescriptor,
                               genericPictureEssenceDescriptor)
VELMORA_STRUCTURAL_KEY_CONSTRUCTOR(GenericPictureEssenceDescriptor, FileDescriptor)
VELMORA_STRUCTURAL_VISITED(GenericPictureEssenceDescriptor)
VELMORA_VALUE_PROPERTY(GenericPictureEssenceDescriptor, signalStandard, Types::SignalStandard)
VELMORA_VALUE_PROPERTY(GenericPictureEssenceDescriptor, frameLayout, Types::UInt8)
VELMORA_VALUE_PROPERTY(GenericPictureEssenceDescriptor, storedWidth, Types::UInt32)
VELMORA_VALUE_PROPERTY(GenericPictureEssenceDescriptor, storedHeight, Types::UInt32)
VELMORA_VALUE_PROPERTY(GenericPictureEssenceDescriptor, storedF2Offset, Types::Int32)
VELMORA_VALUE_PROPERTY(GenericPictureEssenceDescriptor, sampledWidth, Types::UInt32)
VELMORA_VALUE_PROPERTY(GenericPictureEssenceDescriptor, sampledHeight, Types::UInt32)
VELMORA_VALUE_PROPERTY(GenericPictureEssenceDescriptor, sampledXOffset, Types::Int32)
VELMORA_VALUE_PROPERTY(GenericPictureEssenceDescriptor, sampledYOffset, Types::Int32)
VELMORA_VALUE_PROPERTY(GenericPictureEssenceDescriptor, displayHeight, Types::UInt32)
VELMORA_VALUE_PROPERTY(GenericPictureEssenceDescriptor, displayWidth, Types::UInt32)
VELMORA_VALUE_PROPERTY(GenericPictureEssenceDescriptor, displayXOffset, Types::Int32)
VELMORA_VALUE_PROPERTY(GenericPictureEssenceDescriptor, displayYOffset, Types::Int32)
VELMORA_VALUE_PROPERTY(GenericPictureEssenceDescriptor, displayF2Offset, Types::Int32)
VELMORA_VALUE_PROPERTY(GenericPictureEssenceDescriptor, aspectRatio, Types::Rational)
VELMORA_VALUE_PROPERTY(GenericPictureEssenceDescriptor, activeFormatDescriptor, Types::UInt8)
VELMORA_VALUE_ARRAY(GenericPictureEssenceDescriptor, videoLineMap, Types::Int32, videoLineMapCount,
                    videoLineMap, addVideoLineMap, removeVideoLineMap)
VELMORA_VALUE_PROPERTY(GenericPictureEssenceDescriptor, alphaTransparency, Types::UInt8)
VELMORA_VALUE_PROPERTY(GenericPictureEssenceDescriptor, captureGamma, Types::UniversalLabel)
VELMORA_VALUE_PROPERTY(GenericPictureEssenceDescriptor, imageAlignmentOffset, Types::UInt32)
VELMORA_VALUE_PROPERTY(GenericPictureEssenceDescriptor, imageStartOffset, Types::UInt32)
VELMORA_VALUE_PROPERTY(GenericPictureEssenceDescriptor, imageEndOffset, Types::UInt32)
VELMORA_VALUE_PROPERTY(GenericPictureEssenceDescriptor, fieldDominance, Types::UInt8)
VELMORA_VALUE_PROPERTY(GenericPictureEssenceDescriptor, pictureEssenceCoding, Types::UniversalLabel)

VELMORA_STRUCTURAL_CONSTRUCTOR(CDCIEssenceDescriptor, GenericPictureEssenceDescriptor, cdciEssenceDescriptor)
VELMORA_STRUCTURAL_KEY_CONSTRUCTOR(CDCIEssenceDescriptor, GenericPictureEssenceDescriptor)
VELMORA_STRUCTURAL_VISITED(CDCIEssenceDescriptor)
VELMORA_VALUE_PROPERTY(CDCIEssenceDescriptor, componentDepth, Types::UInt32)
VELMORA_VALUE_PROPERTY(CDCIEssenceDescriptor, horizontalSubsampling, Types::UInt32)
VELMORA_VALUE_PROPERTY(CDCIEssenceDescriptor, verticalSubsampling, Types::UInt32)
VELMORA_VALUE_PROPERTY(CDCIEssenceDescriptor, colorSiting, Types::UInt8)
VELMORA_VALUE_PROPERTY(CDCIEssenceDescriptor, reversedByteOrder, Types::Boolean)
VELMORA_VALUE_PROPERTY(CDCIEssenceDescriptor, paddingBits, Types::Int16)
VELMORA_VALUE_PROPERTY(CDCIEssenceDescriptor, alphaSampleDepth, Types::UInt32)
VELMORA_VALUE_PROPERTY(CDCIEssenceDescriptor, blackRefLevel, Types::UInt32)
VELMORA_VALUE_PROPERTY(CDCIEssenceDescriptor, whiteRefLevel, Types::UInt32)
VELMORA_VALUE_PROPERTY(CDCIEssenceDescriptor, colorRange, Types::UInt32)

VELMORA_STRUCTURAL_CONSTRUCTOR(RGBAEssenceDescriptor, GenericPictureEssenceDescriptor, rgbaEssenceDescriptor)
VELMORA_STRUCTURAL_VISITED(RGBAEssenceDescriptor)
VELMORA_VALUE_PROPERTY(RGBAEssenceDescriptor, componentMaxRef, Types::UInt32)
VELMORA_VALUE_PROPERTY(RGBAEssenceDescriptor, componentMinRef, Types::UInt32)
VELMORA_VALUE_PROPERTY(RGBAEssenceDescriptor, alphaMaxRef, Types::UInt32)
VELMORA_VALUE_PROPERTY(RGBAEssenceDescriptor, alphaMinRef, Types::UInt32)
VELMORA_VALUE_PROPERTY(RGBAEssenceDescriptor, scanningDirection, Types::Orientation)
VELMORA_VALUE_PROPERTY(RGBAEssenceDescriptor, pixelLayout, Types::RGBALayout)
VELMORA_VALUE_PROPERTY(RGBAEssenceDescriptor, palette, Types::DataValue)
VELMORA_VALUE_PROPERTY(RGBAEssenceDescriptor, paletteLayout, Types::RGBALayout)

VELMORA_STRUCTURAL_CONSTRUCTOR(MPEG2VideoDescriptor, CDCIEssenceDescriptor, mpeg2VideoDescriptor)
VELMORA_STRUCTURAL_VISITED(MPEG2VideoDescriptor)
VELMORA_VALUE_PROPERTY(MPEG2VideoDescriptor, singleSequence, Types::Boolean)
VELMORA_VALUE_PROPERTY(MPEG2VideoDescriptor, constantBFrames, Types::Boolean)
VELMORA_VALUE_PROPERTY(MPEG2VideoDescriptor, codedContentType, Types::UInt8)
VELMORA_VALUE_PROPERTY(MPEG2VideoDescriptor, lowDelay, Types::Boolean)
VELMORA_VALUE_PROPERTY(MPEG2VideoDescriptor, closedGOP, Types::Boolean)
VELMORA_VALUE_PROPERTY(MPEG2VideoDescriptor, identicalGOP, Types::Boolean)
VELMORA_VALUE_PROPERTY(MPEG2VideoDescriptor, maxGOP, Types::UInt16)
VELMORA_VALUE_PROPERTY(MPEG2VideoDescriptor, bPictureCount, Types::UInt16)
VELMORA_VALUE_PROPERTY(MPEG2VideoDescriptor, bitRate, Types::UInt32)
VELMORA_VALUE_PROPERTY(MPEG2VideoDescriptor, profileAndLevel, Types::UInt8)

VELMORA_STRUCTURAL_CONSTRUCTOR(JPEG2000PictureSubDescriptor, SubDescriptor, jpeg2000PictureSubDescriptor)
VELMORA_STRUCTURAL_KEY_CONSTRUCTOR(JPEG2000PictureSubDescriptor, SubDescriptor)
VELMORA_STRUCTURAL_VISITED(JPEG2000PictureSubDescriptor)
VELMORA_VALUE_PROPERTY(JPEG2000PictureSubDescriptor, rsiz, Types::UInt16)
VELMORA_VALUE_PROPERTY(JPEG2000PictureSubDescriptor, xsiz, Types::UInt32)
VELMORA_VALUE_PROPERTY(JPEG2000PictureSubDescriptor, ysiz, Types::UInt32)
VELMORA_VALUE_PROPERTY(JPEG2000PictureSubDescriptor, xOsiz, Types::UInt32)
VELMORA_VALUE_PROPERTY(JPEG2000PictureSubDescriptor, yOsiz, Types::UInt32)
VELMORA_VALUE_PROPERTY(JPEG2000PictureSubDescriptor, xTsiz, Types::UInt32)
VELMORA_VALUE_PROPERTY(JPEG2000PictureSubDescriptor, yTsiz, Types::UInt32)
VELMORA_VALUE_PROPERTY(JPEG2000PictureSubDescriptor, xTOsiz, Types::UInt32)
VELMORA_VALUE_PROPERTY(JPEG2000PictureSubDescriptor, yTOsiz, Types::UInt32)
VELMORA_VALUE_PROPERTY(JPEG2000PictureSubDescriptor, csiz, Types::UInt16)
VELMORA_VALUE_ARRAY(JPEG2000PictureSubDescriptor, pictureComponentSizing, Types::J2KPictureComponent,
                    j2KPictureComponentCount, j2KPictureComponent, addJ2KPictureComponent,
                    removeJ2KPictureComponent)
VELMORA_VALUE_PROPERTY(JPEG2000PictureSubDescriptor, codingStyleDefault, Types::J2KCodingStyleDefault)
VELMORA_VALUE_PROPERTY(JPEG2000PictureSubDescriptor, quantisationDefault, Types::J2KQuantisationDefault)

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
