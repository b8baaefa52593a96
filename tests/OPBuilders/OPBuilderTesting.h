// What the builder tests share: builders in the repeatable identifier mode,
// file packages with tracks of given rates and durations, labels as text,
// and header metadata as bytes.
#pragma once

#include "Metadata/PartitionMetadata.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/TimelineTrack.h"
#include "OPBuilders/GenericOPBuilder.h"
#include "OPBuilders/OPAtomBuilder.h"
#include "Templates/Rational.h"
#include "Types/UniversalLabel.h"
#include "Utils/SMPTETimeCode.h"
#include "Utils/Test/DeterministicScope.h"

#include <memory>
#include <string>
#include <vector>

namespace OPBuilderTesting {

// One track of a file package: its data definition, edit rate and the
// Duration of its one source clip (none: no Duration at all).
struct SourceTrack {
    const Velmora::Types::UniversalLabel* dataDefinition;
    int rateNumerator;
    int rateDenominator;
    long long duration;
    bool hasDuration = true;
};

SourceTrack picture(long long duration, int num = 25, int den = 1);
SourceTrack sound(long long duration, int num = 25, int den = 1);
SourceTrack timecode(long long duration, int num = 25, int den = 1);

struct FilePackage {
    Velmora::Metadata::Structural::SourcePackage* package = nullptr;
    std::vector<Velmora::Metadata::Structural::TimelineTrack*> tracks;
};

// A file package appended to the ContentStorage, its tracks numbered from 1,
// with a sound descriptor carrying containerLabel (null: no descriptor).
FilePackage addFilePackage(Velmora::Metadata::PartitionMetadata& metadata, unsigned char id,
                           const std::vector<SourceTrack>& tracks, const unsigned char* containerLabel);

// Essence-container labels for the tests (last byte varies).
const unsigned char* containerLabel(unsigned char last);

std::unique_ptr<Velmora::OPBuilders::GenericOPBuilder> genericBuilder(bool externalEssence = false,
                                                                      bool nonStream = false,
                                                                      const Velmora::Types::ProductVersion* version = nullptr);
std::unique_ptr<Velmora::OPBuilders::OPAtomBuilder> opAtomBuilder();

Velmora::Utils::TimeCode startTimecode();
Velmora::Templates::Rational<int> rate(int num, int den = 1);

// A test name of the text: '_' for every character that is no letter or digit.
std::string caseName(const char* text);
// "06.0e.2b.34...." of the label.
std::string text(const Velmora::Types::UniversalLabel& label);
std::string operationalPattern(const Velmora::Metadata::PartitionMetadata& metadata);
std::vector<std::string> essenceContainers(const Velmora::Metadata::PartitionMetadata& metadata);
// The header metadata as serialized (primer and dark sets included).
std::vector<unsigned char> serialized(Velmora::Metadata::PartitionMetadata& metadata);

// Removes a value even where the dictionary requires it (damaged metadata).
void clearValue(Velmora::Metadata::MetadataSet& set, const Velmora::Types::UniversalLabel& property);

long long duration(const Velmora::Metadata::Structural::Track& track);
long long clipDuration(const Velmora::Metadata::Structural::Track& track, unsigned int clip);
// The timecode track's sequence Duration (the track with ID 0).
long long timecodeDuration(const Velmora::Metadata::Structural::GenericPackage& package);

} // namespace OPBuilderTesting
