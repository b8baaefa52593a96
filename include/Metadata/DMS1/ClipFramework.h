// A DMS-1 clip framework hung on a timeline track through a DM segment.
#pragma once

#include "Metadata/DMS1/ClipFrameworkClipKind.h"
#include "Templates/Containers.h"

namespace Velmora {
namespace Metadata {

class MetadataSet;
class PartitionMetadata;

namespace Structural {
class TimelineTrack;
}

namespace DMS1 {

// Creates a DM segment (descriptive metadata data definition) at index 0 of
// the track's sequence and a clip framework with the language code and the
// kind's text, referenced by the segment. Returns the clip framework, owned
// by metadata.
// Exceptions::InvalidValue for a null track or a track without a sequence,
// before anything is created; Exceptions::NotFound when the dictionary lacks
// a set or property; Exceptions::InvalidMetaAttribute when the language code
// or the clip kind is not defined as a simple element. What earlier steps
// created stays when a later one fails.
MetadataSet* createClipFramework(PartitionMetadata& metadata, Structural::TimelineTrack* track,
                                 const Templates::string& languageCode, ClipFrameworkClipKind kind);

} // namespace DMS1
} // namespace Metadata
} // namespace Velmora
