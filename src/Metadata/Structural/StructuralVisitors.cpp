/*
 * Implements a visitor that passes each structural set up its class hierarchy until some override
 * handles it. Every class has a visit() that calls the visit() of its direct base, and the chain
 * ends in the empty one for MetadataSet. A derived visitor can thus override a single level, such
 * as GenericPackage, and receive all kinds of package. The end of the code instantiates the
 * GetMetadataSetVisitor template for the types listed there.
 */
#include "Metadata/Structural/Visitors/MetadataSetVisitor.h"

#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/DataDescriptors.h"
#include "Metadata/Structural/EssenceContainerData.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Identification.h"
#include "Metadata/Structural/Locators.h"
#include "Metadata/Structural/PictureDescriptors.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SoundDescriptors.h"
#include "Metadata/Structural/Track.h"

namespace Velmora {
namespace Metadata {
namespace Structural {
namespace Visitors {

NonConstMetadataSetVisitor::~NonConstMetadataSetVisitor() {}
MetadataSetVisitor::~MetadataSetVisitor() {}
NonConstDelegateMetadataSetVisitor::~NonConstDelegateMetadataSetVisitor() {}

// End of every chain: a set that no override has caught on its way up is silently ignored.
void NonConstDelegateMetadataSetVisitor::visit(MetadataSet&) {}

// The cast selects the overload for the base class. Without it the call would pick the same
// function again and recurse without end. An override that still wants the handling of the levels
// above must forward in the same way.
#define VELMORA_FORWARD(Class, Base)                                                                         \
    void NonConstDelegateMetadataSetVisitor::visit(Class& set)                                               \
    {                                                                                                        \
        visit(static_cast<Base&>(set));                                                                      \
    }

// Base has to be the direct base class, otherwise overrides for the level left out would be
// skipped. An AES3AudioEssenceDescriptor, for example, passes through WAVEAudioEssenceDescriptor,
// GenericSoundEssenceDescriptor, FileDescriptor, GenericDescriptor and TrackableMetadataSet before
// it reaches MetadataSet. Two chains are shorter than might be expected: Sequence goes to
// TrackableMetadataSet and not through StructuralComponent, and Identification goes straight to
// MetadataSet. The order of these lines has no effect.
VELMORA_FORWARD(JPEG2000PictureSubDescriptor, SubDescriptor)
VELMORA_FORWARD(SubDescriptor, TrackableMetadataSet)
VELMORA_FORWARD(UnknownChunkSet, TrackableMetadataSet)
VELMORA_FORWARD(TextLocator, Locator)
VELMORA_FORWARD(NetworkLocator, Locator)
VELMORA_FORWARD(Locator, TrackableMetadataSet)
VELMORA_FORWARD(MultipleDescriptor, FileDescriptor)
VELMORA_FORWARD(WAVEAudioPhysicalDescriptor, PhysicalDescriptor)
VELMORA_FORWARD(PhysicalDescriptor, GenericDescriptor)
VELMORA_FORWARD(WAVEAudioEssenceDescriptor, GenericSoundEssenceDescriptor)
VELMORA_FORWARD(SMPTE331MTimeDateItemDescriptor, FileDescriptor)
VELMORA_FORWARD(AES3AudioEssenceDescriptor, WAVEAudioEssenceDescriptor)
VELMORA_FORWARD(MPEG2VideoDescriptor, CDCIEssenceDescriptor)
VELMORA_FORWARD(GenericDataEssenceDescriptor, FileDescriptor)
VELMORA_FORWARD(GenericSoundEssenceDescriptor, FileDescriptor)
VELMORA_FORWARD(RGBAEssenceDescriptor, GenericPictureEssenceDescriptor)
VELMORA_FORWARD(CDCIEssenceDescriptor, GenericPictureEssenceDescriptor)
VELMORA_FORWARD(GenericPictureEssenceDescriptor, FileDescriptor)
VELMORA_FORWARD(FileDescriptor, GenericDescriptor)
VELMORA_FORWARD(GenericDescriptor, TrackableMetadataSet)
VELMORA_FORWARD(DMSourceClip, StructuralComponent)
VELMORA_FORWARD(DMSegment, StructuralComponent)
VELMORA_FORWARD(TimecodeComponent, StructuralComponent)
VELMORA_FORWARD(SourceClip, StructuralComponent)
VELMORA_FORWARD(Sequence, TrackableMetadataSet)
VELMORA_FORWARD(StructuralComponent, TrackableMetadataSet)
VELMORA_FORWARD(StaticTrack, Track)
VELMORA_FORWARD(EventTrack, Track)
VELMORA_FORWARD(TimelineTrack, Track)
VELMORA_FORWARD(Track, TrackableMetadataSet)
VELMORA_FORWARD(SourcePackage, GenericPackage)
VELMORA_FORWARD(MaterialPackage, GenericPackage)
VELMORA_FORWARD(GenericPackage, TrackableMetadataSet)
VELMORA_FORWARD(EssenceContainerData, TrackableMetadataSet)
VELMORA_FORWARD(ContentStorage, TrackableMetadataSet)
VELMORA_FORWARD(Identification, MetadataSet)
VELMORA_FORWARD(Preface, TrackableMetadataSet)
VELMORA_FORWARD(TrackableMetadataSet, MetadataSet)
VELMORA_FORWARD(ANCPacketsDescriptor, GenericDataEssenceDescriptor)
VELMORA_FORWARD(VBIDataDescriptor, GenericDataEssenceDescriptor)

#undef VELMORA_FORWARD

template class GetMetadataSetVisitor<MetadataSet>;
// Explicit instantiation makes the compiler emit the members of the template for this type here,
// where other code can link to them. Both base classes, such as Track, and concrete ones, such as
// SourceClip, are in the list.
template class GetMetadataSetVisitor<Preface>;
template class GetMetadataSetVisitor<Identification>;
template class GetMetadataSetVisitor<ContentStorage>;
template class GetMetadataSetVisitor<EssenceContainerData>;
template class GetMetadataSetVisitor<GenericPackage>;
template class GetMetadataSetVisitor<Track>;
template class GetMetadataSetVisitor<Sequence>;
template class GetMetadataSetVisitor<StructuralComponent>;
template class GetMetadataSetVisitor<SourceClip>;
template class GetMetadataSetVisitor<GenericDescriptor>;
template class GetMetadataSetVisitor<FileDescriptor>;
template class GetMetadataSetVisitor<SubDescriptor>;
template class GetMetadataSetVisitor<Locator>;
template class GetMetadataSetVisitor<UnknownChunkSet>;

} // namespace Visitors
} // namespace Structural
} // namespace Metadata
} // namespace Velmora
