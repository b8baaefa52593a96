/*
 * Creates the timeline tracks for one analyzer's essence in a source package and settles their
 * durations at the end. createEssenceTrack writes lengths from the expected track duration, or -1
 * when that is unknown, and finish works out the open ones from position_. The metadata objects
 * are held by plain pointers and are not freed here.
 */
#include "GenericContainer/MetadataBuilder.h"

#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SourcePackage.h"
#include "Metadata/Structural/Track.h"
#include "Metadata/Structural/TrackableMetadataSet.h"
#include "Types/Integers.h"
#include "Utils/Time.h"

namespace Velmora {
namespace GenericContainer {

using namespace Metadata::Structural;

namespace {

// The same -1 that EssenceAnalyzer::getDuration returns by default.
bool unknown(const Templates::Rational<int>& seconds) { return seconds == Templates::Rational<int>(-1); }

} // namespace

MetadataBuilder::MetadataBuilder(Metadata::PartitionMetadata& partitionMetadata, SourcePackage* sourcePackage,
                                 MultipleDescriptor* multipleDescriptor, unsigned int trackNumber,
                                 unsigned int baseTrackID, const Templates::Rational<int>& leadDuration,
                                 const Templates::Rational<int>& trackDuration)
    : partitionMetadata_(&partitionMetadata), sourcePackage_(sourcePackage), multipleDescriptor_(multipleDescriptor),
      trackNumber_(trackNumber), baseTrackID_(baseTrackID), preface_(findPreface(partitionMetadata)),
      essenceTracks_{nullptr, nullptr, nullptr}, position_(0), editRate_(1), finished_(false), trackCount_(0),
      leadDuration_(leadDuration), trackDuration_(trackDuration)
{
}

// The copy refers to the same tracks and package as the original, and takes over its track count
// and finished state.
MetadataBuilder::MetadataBuilder(const MetadataBuilder& other)
    : partitionMetadata_(other.partitionMetadata_), sourcePackage_(other.sourcePackage_),
      multipleDescriptor_(other.multipleDescriptor_), trackNumber_(other.trackNumber_),
      baseTrackID_(other.baseTrackID_), preface_(other.preface_),
      essenceTracks_{other.essenceTracks_[0], other.essenceTracks_[1], other.essenceTracks_[2]},
      position_(other.position_), editRate_(other.editRate_), finished_(other.finished_),
      trackCount_(other.trackCount_), leadDuration_(other.leadDuration_), trackDuration_(other.trackDuration_)
{
}

MetadataBuilder::~MetadataBuilder() {}

Metadata::PartitionMetadata& MetadataBuilder::partitionMetadata() const { return *partitionMetadata_; }
SourcePackage* MetadataBuilder::sourcePackage() const { return sourcePackage_; }
unsigned int MetadataBuilder::trackNumber() const { return trackNumber_; }
// With a base of 256 the first track gets 256 and the next 257, since the count rises with each
// track created.
unsigned int MetadataBuilder::trackId() const { return baseTrackID_ + trackCount_; }

void MetadataBuilder::setDescriptorToPackage(FileDescriptor* descriptor)
{
    // A multiple descriptor takes precedence, and the new descriptor is appended after those it
    // has. With neither target, the descriptor is attached to nothing.
    if (multipleDescriptor_)
        multipleDescriptor_->addSubDescriptor(multipleDescriptor_->subDescriptorsCount(), descriptor);
    else if (sourcePackage_)
        sourcePackage_->descriptor(descriptor);
}

TimelineTrack* MetadataBuilder::createEssenceTrack(const Types::UniversalLabel& dataDefinition,
                                                   unsigned int trackNumber)
{
    if (!sourcePackage_)
        return nullptr;
    // The sequence and its clip get the same length; -1 marks it as not known yet, which
    // updateEssenceTrack looks for.
    const long long length = unknown(trackDuration_) ? -1 : convertSecondsToEditUnit(trackDuration_, editRate_);
    TimelineTrack* track = createTimelineTrack(*partitionMetadata_, *sourcePackage_, dataDefinition, trackId(),
                                               trackNumber, Types::Position(position_), editRate_, length);
    // A track the package refused gets no clip and uses no track ID.
    if (!track)
        return nullptr;
    addSourceClip(*partitionMetadata_, track->sequence(), dataDefinition, static_cast<unsigned long long>(position_),
                  length);
    ++trackCount_;
    return track;
}

void MetadataBuilder::updateEssenceTrack(TimelineTrack* track)
{
    if (!track)
        return;
    Sequence* sequence = track->sequence();
    if (!sequence || !sequence->dataDefinition())
        return;
    const Types::UniversalLabel& definition = *sequence->dataDefinition();
    // Tracks that are neither picture nor sound keep the lengths they were created with.
    if (!(definition == DataDefinitionULs::picture()) && !(definition == DataDefinitionULs::audio()))
        return;

    const long long lead = unknown(leadDuration_) ? -1 : convertSecondsToEditUnit(leadDuration_, editRate_);
    long long length = position_ + 1;
    // A length of zero or more, set from a known duration, is kept. A negative one is worked out:
    // position_ 99 and a lead of 10 edit units give 90.
    if (track->origin() && sequence->duration()) {
        length = sequence->duration()->value();
        if (length < 0)
            length = position_ - lead + 1;
        const Types::Length duration(length);
        sequence->duration(&duration);
    }
    SourceClip* clip = getLastSourceClip(sequence);
    if (clip) {
        // The clip covers the sequence from its own start: a length of 90 and a start of 5 leave
        // 85.
        const long long start = clip->startPosition() ? clip->startPosition()->value() : 0;
        const Types::Length duration(length - start);
        clip->duration(&duration);
    }
}

void MetadataBuilder::updateEssenceTracks()
{
    if (!sourcePackage_)
        return;
    // Slots still null are skipped by updateEssenceTrack.
    for (TimelineTrack* track : essenceTracks_)
        updateEssenceTrack(track);
}

void MetadataBuilder::finish()
{
    if (finished_)
        return;
    // Repeated calls do nothing, so position_ must be final before the first.
    finished_ = true;
    updateEssenceTracks();
}

SourceClip* MetadataBuilder::getLastSourceClip(Sequence* sequence)
{
    if (!sequence || sequence->structuralComponentsCount() == 0)
        return nullptr;
    // A last component of another class gives null, and updateEssenceTrack then leaves the clip
    // step out.
    return dynamic_cast<SourceClip*>(sequence->structuralComponent(sequence->structuralComponentsCount() - 1));
}

long long MetadataBuilder::convertSecondsToEditUnit(const Templates::Rational<int>& seconds,
                                                    const Templates::Rational<int>& rate)
{
    // In 64 bits and more: a day at 48,000/s overflows 32.
    return Utils::Time::convertSecondsToEditUnit(seconds, rate);
}

} // namespace GenericContainer
} // namespace Velmora
