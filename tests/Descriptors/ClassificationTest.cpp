// Data definitions and tracks told apart as essence or timecode.
#include "HeaderMetadataTesting.h"
#include "StandardDictionary.h"

#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/Track.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
namespace DD = DataDefinitionULs;

namespace {

// The label is held as a function pointer, so building the table calls no label function before
// main starts.
struct DefinitionCase {
    const char* name;
    const Types::UniversalLabel& (*label)();
    bool essence;
    bool timecode;
};

// The two answers are not opposites: descriptiveMetadata, auxiliaryData and parsedText are neither
// essence nor timecode.
const DefinitionCase definitionCases[] = {
    {"picture", DD::picture, true, false},
    {"audio", DD::audio, true, false},
    {"data", DD::data, true, false},
    {"descriptiveMetadata", DD::descriptiveMetadata, false, false},
    {"timecode12MInactive", DD::timecode12MInactive, false, true},
    {"timecode12MActive", DD::timecode12MActive, false, true},
    {"timecode309M", DD::timecode309M, false, true},
    {"auxiliaryData", DD::auxiliaryData, false, false},
    {"parsedText", DD::parsedText, false, false},
};

TEST(Classification, DataDefinitionsByValue)
{
    for (const DefinitionCase& c : definitionCases) {
        // Names the row in a failure message, since every row shares the same two checks.
        SCOPED_TRACE(c.name);
        // A copy compares by value.
        const Types::UniversalLabel copy(c.label());
        EXPECT_EQ(c.essence, isEssenceDataDefinition(copy));
        EXPECT_EQ(c.timecode, isTimecodeDataDefinition(copy));
    }
}

TEST(Classification, Tracks)
{
    auto m = HeaderMetadataTesting::emptyMetadata(VelmoraDictionary::standardDictionary());
    // A null track is a valid question and is answered with false.
    EXPECT_FALSE(isEssenceTrack(nullptr));
    EXPECT_FALSE(isTimeCodeTrack(nullptr));

    TimelineTrack* track =
        dynamic_cast<TimelineTrack*>(m->createMetadataSet(StructuralMetadataKeys::timelineTrack()));
    ASSERT_NE(nullptr, track);
    // The track is filled in step by step, so each missing link (sequence, then data definition)
    // is shown to give false.
    EXPECT_FALSE(isEssenceTrack(track)); // no sequence
    Sequence* sequence = dynamic_cast<Sequence*>(m->createMetadataSet(StructuralMetadataKeys::sequence()));
    ASSERT_NE(nullptr, sequence);
    track->sequence(sequence);
    EXPECT_FALSE(isEssenceTrack(track)); // no data definition
    EXPECT_FALSE(isTimeCodeTrack(track));
    for (const DefinitionCase& c : definitionCases) {
        SCOPED_TRACE(c.name);
        // The same sequence is reused and its definition overwritten on each pass, so the track's
        // answer has to follow the current value.
        sequence->dataDefinition(&c.label());
        EXPECT_EQ(c.essence, isEssenceTrack(track));
        EXPECT_EQ(c.timecode, isTimeCodeTrack(track));
    }
}

} // namespace
