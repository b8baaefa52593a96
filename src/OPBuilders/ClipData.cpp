/*
 * Creates one SourceClip set per object, points it at a source package and track, and fills in its
 * position and duration. The constructor makes the clip; update() writes the values that depend on
 * the source track's sequence, so the durations there must be set first. Time is kept in clipTime_
 * as exact seconds, with -1/1 for unknown, and is turned into edit units when written. SubClipData
 * fixes clipTime_ in its constructor and otherwise relies on the base update().
 */
#include "OPBuilders/ClipData.h"

#include "Exceptions/Exceptions.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SourceClip.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/TimelineTrack.h"
#include "Types/Integers.h"
#include "Types/Rational.h"

namespace Velmora {
namespace OPBuilders {

using Metadata::Structural::SourceClip;

// sourceTrack must not be null: its sequence is read in the initializer list, before the
// assertions run.
ClipData::ClipData(const ProxyBase& context, Metadata::Structural::GenericPackage* sourcePackage,
                   Metadata::Structural::TimelineTrack* sourceTrack, const Templates::Rational<int>& editRate)
    : ProxyBase(context), package_(sourcePackage), track_(sourceTrack), sequence_(sourceTrack->sequence()),
      editRate_(editRate), clipTime_(-1, 1), sourceClip_(nullptr)
{
    VELMORA_ASSERT(InvalidFormat, sequence_ != 0, "Track has no sequence");
    VELMORA_ASSERT(InvalidFormat, sequence_ -> dataDefinition () != 0, "Sequence has no data definition");
    sourceClip_ = ClipData::createSourceClip();
}

ClipData::~ClipData() {}

SourceClip* ClipData::createSourceClip()
{
    // Source clips carry no GenerationUID.
    SourceClip* clip = dynamic_cast<SourceClip*>(
        metadata_->createMetadataSet(Metadata::Structural::StructuralMetadataKeys::sourceClip()));
    VELMORA_ASSERT(InvalidMetadataSet, clip != nullptr, "The dictionary does not define the SourceClip set");
    clip->sourcePackage(package_);
    clip->sourceTrack(track_);
    return clip;
}

void ClipData::setDuration(long long duration)
{
    const Types::Length length(duration);
    sourceClip_->duration(&length);
}

void ClipData::update()
{
    // A subclip comes here with its time already set, so the scan of the source sequence is
    // skipped for it.
    if (isIndefinite(clipTime_)) {
        VELMORA_ASSERT(InvalidFormat, track_ -> editRate () != 0, "Track has no edit rate");
        const Templates::Rational<int> originalEditRate = track_->editRate()->value();
        VELMORA_ASSERT(InvalidFormat, originalEditRate.numerator () != 0, "Track edit rate is 0");
        // One edit unit in seconds is the inverse of the edit rate, hence the refusal of a zero
        // numerator: 30000/1001 gives 1001/30000.
        const Templates::Rational<long long> unit(originalEditRate.denominator(), originalEditRate.numerator());
        Templates::Rational<long long> time(0);
        // An empty sequence counts as unknown, not as zero length.
        bool known = sequence_->structuralComponentsCount() != 0;
        const unsigned int count = sequence_->structuralComponentsCount();
        for (unsigned int i = 0; i < count && known; ++i) {
            const SourceClip* clip = dynamic_cast<const SourceClip*>(sequence_->structuralComponent(i));
            VELMORA_ASSERT(InvalidFormat, clip != 0,
                           "The sequence contains a Structural Component that is not a Source Clip.");
            const Types::Length* duration = clip->duration();
            // One missing or negative duration makes the whole total unknown and ends the loop.
            if (duration == nullptr || duration->value() < 0)
                known = false;
            else {
                Templates::Rational<long long> seconds(duration->value());
                seconds *= unit;
                time += seconds;
            }
        }
        clipTime_ = known ? time : Templates::Rational<long long>(-1, 1);
    }
    const Types::Position start(0);
    sourceClip_->startPosition(&start);
    // Converts seconds to units of the clip's own rate: 96000 units at 48000/1 are 2 seconds,
    // which is 50 at 25/1.
    setDuration(isIndefinite(clipTime_) ? -1 : roundUp(clipTime_ * editRate_));
    sourceClip_->dataDefinition(sequence_->dataDefinition());
}

SubClipData::SubClipData(const ProxyBase& context, Metadata::Structural::GenericPackage* sourcePackage,
                         Metadata::Structural::TimelineTrack* sourceTrack, const Templates::Rational<int>& editRate,
                         long long start, long long duration)
    : ClipData(context, sourcePackage, sourceTrack, editRate), start_(start)
{
    // The duration counts units of editRate, so 50 at 25/1 is held as 2 seconds, and update()
    // multiplies it back to 50.
    clipTime_ = Templates::Rational<long long>(duration);
    clipTime_ *= Templates::Rational<long long>(editRate.denominator(), editRate.numerator());
}

SubClipData::~SubClipData() {}

void SubClipData::update()
{
    ClipData::update();
    // Must follow the base call, which sets the start position to 0.
    const Types::Position start(start_);
    sourceClip_->startPosition(&start);
}

} // namespace OPBuilders
} // namespace Velmora
