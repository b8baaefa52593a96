// Questions readers and writers keep asking of structural metadata, and the
// two pieces of it most often built. The functions hold no state; they only
// combine the typed accessors.
#pragma once

#include "Types/UniversalLabel.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

class Track;

// True for the picture, audio and data definitions.
bool isEssenceDataDefinition(const Types::UniversalLabel& label);
// True for the two SMPTE 12M and the SMPTE 309M timecode definitions.
bool isTimecodeDataDefinition(const Types::UniversalLabel& label);

// False for a null track, a track without a sequence and a sequence without
// a data definition.
bool isEssenceTrack(const Track* track);
bool isTimeCodeTrack(const Track* track);

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
