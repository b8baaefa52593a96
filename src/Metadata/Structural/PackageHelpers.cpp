#include "Metadata/Structural/PackageHelpers.h"

#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/Track.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

namespace {

const Types::UniversalLabel* trackDataDefinition(const Track* track)
{
    if (!track)
        return nullptr;
    const Sequence* sequence = track->sequence();
    return sequence ? sequence->dataDefinition() : nullptr;
}

} // namespace

bool isEssenceDataDefinition(const Types::UniversalLabel& label)
{
    return label == DataDefinitionULs::picture() || label == DataDefinitionULs::audio() ||
           label == DataDefinitionULs::data();
}

bool isTimecodeDataDefinition(const Types::UniversalLabel& label)
{
    return label == DataDefinitionULs::timecode12MInactive() ||
           label == DataDefinitionULs::timecode12MActive() || label == DataDefinitionULs::timecode309M();
}

bool isEssenceTrack(const Track* track)
{
    const Types::UniversalLabel* definition = trackDataDefinition(track);
    return definition && isEssenceDataDefinition(*definition);
}

bool isTimeCodeTrack(const Track* track)
{
    const Types::UniversalLabel* definition = trackDataDefinition(track);
    return definition && isTimecodeDataDefinition(*definition);
}

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
