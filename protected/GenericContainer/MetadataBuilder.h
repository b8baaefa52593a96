// A base for host analyzers that builds their part of the file package in
// setMetadata: essence tracks with their sequence and source clip, the
// descriptor under the package (or its MultipleDescriptor), and the track
// lengths once the essence is finished. The derived class sets the tracks,
// position and edit rate fields.
#pragma once

#include "Platform/Memory.h"
#include "Templates/Rational.h"
#include "Types/UniversalLabel.h"

namespace Velmora {
namespace Metadata {
class PartitionMetadata;
namespace Structural {
class FileDescriptor;
class MultipleDescriptor;
class Preface;
class Sequence;
class SourceClip;
class SourcePackage;
class TimelineTrack;
} // namespace Structural
} // namespace Metadata
namespace GenericContainer {

class MetadataBuilder {
public:
    VELMORA_CLASS_ALLOCATION

    // Durations in seconds; -1/1 means none (lead) or unknown (track).
    // Throws NotFound when the header metadata has no preface.
    MetadataBuilder(Metadata::PartitionMetadata& partitionMetadata, Metadata::Structural::SourcePackage* sourcePackage,
                    Metadata::Structural::MultipleDescriptor* multipleDescriptor, unsigned int trackNumber,
                    unsigned int baseTrackID, const Templates::Rational<int>& leadDuration,
                    const Templates::Rational<int>& trackDuration);
    MetadataBuilder(const MetadataBuilder& other);
    MetadataBuilder& operator=(const MetadataBuilder&) = delete;
    virtual ~MetadataBuilder();

    Metadata::PartitionMetadata& partitionMetadata() const;
    Metadata::Structural::SourcePackage* sourcePackage() const;
    unsigned int trackNumber() const;
    // The track ID the next essence track gets.
    unsigned int trackId() const;

    // The package's descriptor, or the last sub-descriptor of its
    // MultipleDescriptor when there is one.
    void setDescriptorToPackage(Metadata::Structural::FileDescriptor* descriptor);

    // Completes the lengths of the essence tracks, once.
    virtual void finish();

protected:
    // A timeline track of trackDuration_ at position_ with one source clip;
    // null, and no track counted, when the package refuses the track.
    Metadata::Structural::TimelineTrack* createEssenceTrack(const Types::UniversalLabel& dataDefinition,
                                                            unsigned int trackNumber);
    // Sets the length of a picture or sound track (others are left alone):
    // its sequence's duration when known, else position_ - lead + 1; the
    // last source clip follows.
    void updateEssenceTrack(Metadata::Structural::TimelineTrack* track);
    void updateEssenceTracks();
    static Metadata::Structural::SourceClip* getLastSourceClip(Metadata::Structural::Sequence* sequence);
    // -1 for -1/1 seconds, else seconds x rate truncated.
    static long long convertSecondsToEditUnit(const Templates::Rational<int>& seconds,
                                              const Templates::Rational<int>& rate);

    Metadata::PartitionMetadata* partitionMetadata_;
    Metadata::Structural::SourcePackage* sourcePackage_;
    Metadata::Structural::MultipleDescriptor* multipleDescriptor_;
    unsigned int trackNumber_;
    unsigned int baseTrackID_;
    Metadata::Structural::Preface* preface_;
    Metadata::Structural::TimelineTrack* essenceTracks_[3];
    // Origin and clip start of new tracks; the last position when a length
    // is completed.
    long long position_;
    Templates::Rational<int> editRate_;
    bool finished_;
    unsigned int trackCount_;
    Templates::Rational<int> leadDuration_;
    Templates::Rational<int> trackDuration_;
};

} // namespace GenericContainer
} // namespace Velmora
