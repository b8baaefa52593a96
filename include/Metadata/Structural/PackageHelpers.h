// Questions readers and writers keep asking of structural metadata, and the
// two pieces of it most often built. The functions hold no state; they only
// combine the typed accessors.
#pragma once

#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/Rational.h"
#include "Templates/auto_ptr.h"
#include "Types/Batch.h"
#include "Types/Integers.h"
#include "Types/UniversalLabel.h"
#include "Utils/SMPTETimeCode.h"

namespace Velmora {
namespace Metadata {

class PartitionMetadata;

namespace Structural {

class FileDescriptor;
class GenericPackage;
class Sequence;
class SourceClip;
class SourcePackage;
class TimelineTrack;
class Track;

// True for the picture, audio and data definitions.
bool isEssenceDataDefinition(const Types::UniversalLabel& label);
// True for the two SMPTE 12M and the SMPTE 309M timecode definitions.
bool isTimecodeDataDefinition(const Types::UniversalLabel& label);

// False for a null track, a track without a sequence and a sequence without
// a data definition.
bool isEssenceTrack(const Track* track);
bool isTimeCodeTrack(const Track* track);

// Appended to in the package's track order; entries that are no timeline
// track are passed over.
void getAllTimelineTracks(const GenericPackage& package, Templates::list<TimelineTrack*>& tracks);
void getAllEssenceTracks(const GenericPackage& package, Templates::list<TimelineTrack*>& tracks);
// The first timeline track with a timecode data definition, or null.
TimelineTrack* getTimecodeTrack(const GenericPackage& package);

// The file descriptor whose LinkedTrackID is trackID; one without a
// LinkedTrackID belongs to the package's only track.
const FileDescriptor* fileDescriptorForTrack(const SourcePackage& package, unsigned int trackID);
// The essence container label of the track's file descriptor; without one,
// the single picture or sound descriptor that matches the track's data
// definition. Null when nothing, or more than one, matches.
const Types::UniversalLabel* essenceULOfTrack(const SourcePackage& package, const TimelineTrack* track);

// Start and end of the track in seconds; false (and the arguments untouched)
// when the sequence has no known duration or the track no origin or usable
// edit rate.
bool trackBoundsInSeconds(const TimelineTrack* track, Templates::Rational<long long>& start,
                          Templates::Rational<long long>& end);
// From the earliest start to the latest end of the essence tracks; -1/1
// when that cannot be told.
Templates::Rational<long long> packageDurationInSeconds(const GenericPackage& package);
// The DropFrame of the first component of the timecode track's sequence.
bool isDropFrame(const TimelineTrack* track);
// Undefined when the package has no usable timecode track or duration.
Utils::TimeCode packageDurationAsTimeCode(const GenericPackage& package);
Utils::TimeCode startTimecode(const GenericPackage& package);

// A timeline track with its sequence, appended to the package (also to an
// empty Tracks array of element size 0 as files carry it); null when the
// package refuses the track (Exceptions::InvalidChange). Any failure removes
// the sets made again; other exceptions then pass on.
TimelineTrack* createTimelineTrack(PartitionMetadata& metadata, GenericPackage& package,
                                   const Types::UniversalLabel& dataDefinition, unsigned int trackID,
                                   unsigned int trackNumber, Types::Position origin,
                                   Templates::Rational<int> editRate, long long duration);
// A source clip referring to no package, appended to the sequence.
SourceClip* addSourceClip(PartitionMetadata& metadata, Sequence* sequence,
                          const Types::UniversalLabel& dataDefinition, unsigned long long startPosition,
                          long long duration);

// True when the package's descriptor has locators and no essence container
// data of the file holds its essence (none, or BodySID 0 or absent).
bool isExternalEssence(const PartitionMetadata& metadata, const SourcePackage& package);

// The preface's OperationalPattern; NotFound when it has none.
const Types::UniversalLabel& operationalPattern(const PartitionMetadata& metadata);
// Copies of the preface's EssenceContainers labels; the caller owns the batch.
Templates::auto_ptr<Types::Batch> essenceContainers(const PartitionMetadata& metadata);
// True when some source package of the content storage has external essence.
bool hasExternalEssence(const PartitionMetadata& metadata);

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
