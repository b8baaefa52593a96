/*
 * Defines the base classes of the descriptor tree and the properties that concrete descriptors
 * inherit. GenericDescriptor holds locators and linked sub-descriptors, FileDescriptor adds the
 * essence properties and the link to a track, and MultipleDescriptor, itself a FileDescriptor,
 * holds further file descriptors, so trees can nest.
 */
#include "Metadata/Structural/GenericDescriptor.h"

#include "Accessors_impl.h"
#include "Metadata/Structural/Locators.h"
#include "Metadata/Structural/PictureDescriptors.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/Track.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

// GenericDescriptor, SubDescriptor and Locator get only the key constructor, with no plain one, so
// a derived class has to supply the key.
VELMORA_STRUCTURAL_KEY_CONSTRUCTOR(GenericDescriptor, TrackableMetadataSet)
VELMORA_STRUCTURAL_VISITED(GenericDescriptor)
VELMORA_REFERENCE_ARRAY(GenericDescriptor, locators, Locator, locatorsCount, locator, addLocator,
                        removeLocator)
VELMORA_REFERENCE_ARRAY(GenericDescriptor, subDescriptors, SubDescriptor, linkedSubDescriptorsCount,
                        linkedSubDescriptor, addLinkedSubDescriptor, removeLinkedSubDescriptor)

VELMORA_STRUCTURAL_CONSTRUCTOR(FileDescriptor, GenericDescriptor, fileDescriptor)
VELMORA_STRUCTURAL_KEY_CONSTRUCTOR(FileDescriptor, GenericDescriptor)
VELMORA_STRUCTURAL_VISITED(FileDescriptor)
VELMORA_VALUE_PROPERTY(FileDescriptor, sampleRate, Types::Rational)
VELMORA_VALUE_PROPERTY(FileDescriptor, containerDuration, Types::Length)
VELMORA_VALUE_PROPERTY(FileDescriptor, essenceContainer, Types::UniversalLabel)
VELMORA_VALUE_PROPERTY(FileDescriptor, codec, Types::UniversalLabel)
VELMORA_REFERENCE_ARRAY(FileDescriptor, locators, Locator, locatorsCount, locator, addLocator, removeLocator)

const Types::UInt32* FileDescriptor::linkedTrack() const
{
    // Gives the track's ID number, not the track; the match with a track is made by comparing IDs.
    return Accessors::value<Types::UInt32>(*this, StructuralMetadataULs::linkedTrackID());
}

// Links by number: the ID is read from the track at this call, so the track needs its ID
// beforehand.
void FileDescriptor::linkedTrack(const Track* track)
{
    // A null track and a track without an ID both hand null to setValue.
    Accessors::setValue<Types::UInt32>(*this, StructuralMetadataULs::linkedTrackID(),
                                       track ? track->trackID() : nullptr);
}

// Sub-descriptors are typed as FileDescriptor, so a physical descriptor cannot be one.
VELMORA_STRUCTURAL_CONSTRUCTOR(MultipleDescriptor, FileDescriptor, multipleDescriptor)
VELMORA_STRUCTURAL_VISITED(MultipleDescriptor)
VELMORA_REFERENCE_ARRAY(MultipleDescriptor, subDescriptorUIDs, FileDescriptor, subDescriptorsCount,
                        subDescriptor, addSubDescriptor, removeSubDescriptor)

VELMORA_STRUCTURAL_KEY_CONSTRUCTOR(SubDescriptor, TrackableMetadataSet)
VELMORA_STRUCTURAL_VISITED(SubDescriptor)

VELMORA_STRUCTURAL_KEY_CONSTRUCTOR(Locator, TrackableMetadataSet)
Locator::~Locator() {}

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
