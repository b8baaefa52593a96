/*
 * Defines packages and tracks with the accessor macros, plus a lookup of a track by its ID. A
 * package holds its tracks in a reference array, each track refers to one sequence, and a source
 * package also refers to a descriptor. Edit rate and origin exist on timeline tracks and, under
 * separate names, on event tracks; static tracks have neither.
 */
#include "Metadata/Structural/GenericPackage.h"

#include "Accessors_impl.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/Track.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

// GenericPackage and Track have only the key constructor; the concrete packages and tracks below
// pass through it.
VELMORA_STRUCTURAL_KEY_CONSTRUCTOR(GenericPackage, TrackableMetadataSet)
VELMORA_STRUCTURAL_VISITED(GenericPackage)
VELMORA_VALUE_PROPERTY(GenericPackage, packageUID, Types::UMID32)
VELMORA_VALUE_PROPERTY(GenericPackage, packageName, Types::UTF16String)
VELMORA_VALUE_PROPERTY(GenericPackage, packageCreationDate, Types::Timestamp)
VELMORA_VALUE_PROPERTY(GenericPackage, packageModifiedDate, Types::Timestamp)
VELMORA_REFERENCE_ARRAY(GenericPackage, tracks, Track, tracksCount, track, addTrack, removeTrack)

Track* GenericPackage::track(const Types::UInt32& trackID) const
{
    // Searches in array order and returns the first track with the ID, so a duplicate further on
    // is not seen. Null if no track has it.
    const unsigned int n = tracksCount();
    for (unsigned int i = 0; i < n; ++i) {
        // An unsigned int selects the overload by index, not this one by ID. Null entries and
        // tracks without an ID are passed over.
        Track* candidate = track(i);
        const Types::UInt32* id = candidate ? candidate->trackID() : nullptr;
        if (id && *id == trackID)
            return candidate;
    }
    return nullptr;
}

// Material and source packages differ here only by the descriptor, which is why the descriptor
// helpers take a SourcePackage.
VELMORA_STRUCTURAL_CONSTRUCTOR(MaterialPackage, GenericPackage, materialPackage)
VELMORA_STRUCTURAL_VISITED(MaterialPackage)

VELMORA_STRUCTURAL_CONSTRUCTOR(SourcePackage, GenericPackage, sourcePackage)
VELMORA_STRUCTURAL_VISITED(SourcePackage)
VELMORA_REFERENCE_PROPERTY(SourcePackage, descriptor, GenericDescriptor, GenericDescriptor*,
                           Types::StrongReference)

VELMORA_STRUCTURAL_KEY_CONSTRUCTOR(Track, TrackableMetadataSet)
VELMORA_STRUCTURAL_VISITED(Track)
VELMORA_VALUE_PROPERTY(Track, trackID, Types::UInt32)
VELMORA_VALUE_PROPERTY(Track, trackNumber, Types::UInt32)
VELMORA_VALUE_PROPERTY(Track, trackName, Types::UTF16String)
VELMORA_REFERENCE_PROPERTY(Track, sequence, Sequence, Sequence*, Types::StrongReference)

VELMORA_STRUCTURAL_CONSTRUCTOR(TimelineTrack, Track, timelineTrack)
VELMORA_STRUCTURAL_VISITED(TimelineTrack)
VELMORA_VALUE_PROPERTY(TimelineTrack, editRate, Types::Rational)
VELMORA_VALUE_PROPERTY(TimelineTrack, origin, Types::Position)

VELMORA_STRUCTURAL_CONSTRUCTOR(EventTrack, Track, eventTrack)
VELMORA_STRUCTURAL_VISITED(EventTrack)
VELMORA_VALUE_PROPERTY(EventTrack, eventEditRate, Types::Rational)
VELMORA_VALUE_PROPERTY(EventTrack, eventOrigin, Types::Position)

VELMORA_STRUCTURAL_CONSTRUCTOR(StaticTrack, Track, staticTrack)
VELMORA_STRUCTURAL_VISITED(StaticTrack)

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
