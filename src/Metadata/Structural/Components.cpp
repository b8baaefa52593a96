/*
 * Gives the structural component sets their constructors, visitor dispatch and typed property
 * access. Most of it expands from the Accessors macros, so the accessors read and write elements
 * of the set itself and need no further state. The handwritten methods deal with links that are
 * stored as plain values: SourceClip names its package by UMID and its track by number, while
 * DMSegment and DMSourceClip keep batches of track IDs. Of these, only the package is resolved to
 * an object, by a search on each call.
 */
#include "Metadata/Structural/Sequence.h"

#include "Accessors_impl.h"
#include "Metadata/Structural/DistiguishedValue.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/Track.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

VELMORA_STRUCTURAL_CONSTRUCTOR(Sequence, TrackableMetadataSet, sequence)
VELMORA_STRUCTURAL_VISITED(Sequence)
VELMORA_VALUE_PROPERTY(Sequence, dataDefinition, Types::UniversalLabel)
VELMORA_VALUE_PROPERTY(Sequence, duration, Types::Length)
VELMORA_REFERENCE_ARRAY(Sequence, structuralComponents, StructuralComponent, structuralComponentsCount,
                        structuralComponent, addStructuralComponent, removeStructuralComponent)

VELMORA_STRUCTURAL_KEY_CONSTRUCTOR(StructuralComponent, TrackableMetadataSet)
StructuralComponent::~StructuralComponent() {}

// The first constructor passes SourceClip's own key; the second takes the key of a derived class,
// here DMSourceClip.
VELMORA_STRUCTURAL_CONSTRUCTOR(SourceClip, StructuralComponent, sourceClip)
VELMORA_STRUCTURAL_KEY_CONSTRUCTOR(SourceClip, StructuralComponent)
VELMORA_STRUCTURAL_VISITED(SourceClip)
VELMORA_VALUE_PROPERTY(SourceClip, dataDefinition, Types::UniversalLabel)
VELMORA_VALUE_PROPERTY(SourceClip, duration, Types::Length)
VELMORA_VALUE_PROPERTY(SourceClip, startPosition, Types::Position)

const Types::UMID32* SourceClip::sourcePackageUID() const
{
    return Accessors::value<Types::UMID32>(*this, StructuralMetadataULs::sourcePackageID());
}

void SourceClip::sourcePackageUID(const Types::UMID32* value)
{
    Accessors::setValue<Types::UMID32>(*this, StructuralMetadataULs::sourcePackageID(), value);
}

GenericPackage* SourceClip::sourcePackage() const
{
    const Types::UMID32* uid = sourcePackageUID();
    // A null pointer means the property gave no value, the null UMID that it was set to no
    // package. The pointer test must come first because the comparison dereferences uid.
    if (!uid || *uid == DistiguishedValue::nullUMID32())
        return nullptr;
    return Accessors::resolve<GenericPackage>(*this, StructuralMetadataULs::packageUID(), *uid);
}

void SourceClip::sourcePackage(const GenericPackage* package)
{
    // No package is written as the null UMID, not by clearing the property. A package without a
    // UID is different: its packageUID() is null, which makes setValue clear the property.
    sourcePackageUID(package ? package->packageUID() : &DistiguishedValue::nullUMID32());
}

const Types::UInt32* SourceClip::sourceTrack() const
{
    return Accessors::value<Types::UInt32>(*this, StructuralMetadataULs::sourceTrackID());
}

void SourceClip::sourceTrack(const Track* track)
{
    // A local is enough, since setValue copies the number before it returns. No track is stored as
    // 0, while a track without an ID passes null and clears the property. sourceTrack() then
    // returns a pointer to 0 in the first case and null in the second.
    const Types::UInt32 none(0);
    sourceTrackID(track ? track->trackID() : &none);
}

void SourceClip::sourceTrackID(const Types::UInt32* value)
{
    Accessors::setValue<Types::UInt32>(*this, StructuralMetadataULs::sourceTrackID(), value);
}

VELMORA_STRUCTURAL_CONSTRUCTOR(TimecodeComponent, StructuralComponent, timecodeComponent)
VELMORA_STRUCTURAL_VISITED(TimecodeComponent)
VELMORA_VALUE_PROPERTY(TimecodeComponent, dataDefinition, Types::UniversalLabel)
VELMORA_VALUE_PROPERTY(TimecodeComponent, duration, Types::Length)
VELMORA_VALUE_PROPERTY(TimecodeComponent, roundedTimecodeBase, Types::UInt16)
VELMORA_VALUE_PROPERTY(TimecodeComponent, startTimecode, Types::Position)
VELMORA_VALUE_PROPERTY(TimecodeComponent, dropFrame, Types::Boolean)

VELMORA_STRUCTURAL_CONSTRUCTOR(DMSegment, StructuralComponent, dmSegment)
VELMORA_STRUCTURAL_KEY_CONSTRUCTOR(DMSegment, StructuralComponent)
VELMORA_STRUCTURAL_VISITED(DMSegment)
VELMORA_VALUE_PROPERTY(DMSegment, dataDefinition, Types::UniversalLabel)
VELMORA_VALUE_PROPERTY(DMSegment, duration, Types::Length)
VELMORA_VALUE_PROPERTY(DMSegment, eventStartPosition, Types::Position)
VELMORA_VALUE_PROPERTY(DMSegment, eventComment, Types::UTF16String)
VELMORA_REFERENCE_PROPERTY(DMSegment, dmFramework, MetadataSet, MetadataSet*, Types::StrongReference)

unsigned int DMSegment::tracksCount() const
{
    return Accessors::count<BatchElement>(*this, StructuralMetadataULs::dmSegmentTrackIDs());
}

const Types::UInt32* DMSegment::tracks(unsigned int index) const
{
    // When the definition lacks this property, the call raises NotFound although tracksCount
    // returns 0.
    return Accessors::valueAt<Types::UInt32, BatchElement>(*this, StructuralMetadataULs::dmSegmentTrackIDs(),
                                                           index);
}

void DMSegment::appendTrack(const Track& track)
{
    // A track without an ID is skipped silently and the count stays as it was. Only the number is
    // copied, so a later change of the track's ID does not reach this batch.
    if (const Types::UInt32* id = track.trackID())
        Accessors::appendValue<Types::UInt32>(*this, StructuralMetadataULs::dmSegmentTrackIDs(), *id);
}

void DMSegment::removeTrack(unsigned int index)
{
    Accessors::remove<BatchElement>(*this, StructuralMetadataULs::dmSegmentTrackIDs(), index);
}

// The accessors for duration, position and source are inherited from SourceClip; the key, the
// visiting and the track IDs are its own.
VELMORA_STRUCTURAL_CONSTRUCTOR(DMSourceClip, SourceClip, dmSourceClip)
VELMORA_STRUCTURAL_VISITED(DMSourceClip)

unsigned int DMSourceClip::tracksCount() const
{
    return Accessors::count<BatchElement>(*this, StructuralMetadataULs::dmSourceClipTrackIDs());
}

const Types::UInt32* DMSourceClip::tracks(unsigned int index) const
{
    return Accessors::valueAt<Types::UInt32, BatchElement>(
        *this, StructuralMetadataULs::dmSourceClipTrackIDs(), index);
}

void DMSourceClip::appendTracks(const Track& track)
{
    // Follows the rule of DMSegment::appendTrack, but the numbers go under this class's own label.
    if (const Types::UInt32* id = track.trackID())
        Accessors::appendValue<Types::UInt32>(*this, StructuralMetadataULs::dmSourceClipTrackIDs(), *id);
}

void DMSourceClip::removeTracks(unsigned int index)
{
    Accessors::remove<BatchElement>(*this, StructuralMetadataULs::dmSourceClipTrackIDs(), index);
}

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
