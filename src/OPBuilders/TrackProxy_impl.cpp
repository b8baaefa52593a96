/*
 * Builds one timeline track with its sequence and fills it with clips taken from source tracks.
 * The constructor creates both sets and links them; addClip() and addSubClip() check the source
 * track, adopt its edit rate and data definition where the proxy has none yet, and append a clip.
 * update() has to run after the clips are added, since it writes the adopted values and the total
 * duration into the sets. The marker -1/1 stands for an unknown rate and for an unknown total
 * time.
 */
#include "OPBuilders/TrackProxy_impl.h"

#include "Exceptions/Exceptions.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SourceClip.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
#include "Metadata/Structural/TimelineTrack.h"
#include "OPBuilders/ClipData.h"
#include "OPBuilders/GeneralizedOPLabel.h"
#include "Templates/WideText.h"
#include "Types/Integers.h"
#include "Types/Rational.h"
#include "Types/UTF16String.h"

#include <cstdio>

namespace Velmora {
namespace OPBuilders {

namespace Keys = Metadata::Structural::StructuralMetadataKeys;
using Metadata::Structural::TimelineTrack;

namespace {

bool isUnknownRate(const Templates::Rational<int>& rate)
{
    return rate.numerator() == -1 && rate.denominator() == 1;
}

// Track ID 2 gives "Track 2". The digits are ASCII, so each char can be widened to one 16-bit unit
// of the name.
Templates::wstring trackName(unsigned int trackID)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%u", trackID);
    Templates::wstring name(VELMORA_W("Track "));
    for (const char* c = digits; *c != 0; ++c)
        name.push_back(static_cast<unsigned short>(*c));
    return name;
}

} // namespace

TrackProxy_impl::TrackProxy_impl(const ProxyBase& context, long long origin, unsigned int trackID,
                                 const Templates::Rational<int>* editRate)
    : ProxyBase(context), origin_(origin), trackID_(trackID), track_(nullptr), sequence_(nullptr),
      editRate_(-1, 1), dataDefinition_(Metadata::Structural::StructuralMetadataULs::null()), totalClipTime_(-1, 1)
{
    // A given rate is checked before any set is created, so a bad one leaves nothing behind in the
    // metadata. Without a rate the marker -1/1 stays until the first source track supplies one.
    if (editRate != nullptr) {
        checkEditRate(*editRate);
        editRate_ = *editRate;
    }
    sequence_ = createSet<Metadata::Structural::Sequence>(Keys::sequence());
    sequence_->dataDefinition(&dataDefinition_);

    track_ = createSet<TimelineTrack>(Keys::timelineTrack());
    const Types::UInt32 number(0);
    track_->trackNumber(&number);
    const Types::UInt32 id(trackID);
    track_->trackID(&id);
    const Templates::wstring name = trackName(trackID);
    const Types::UTF16String nameValue(name.c_str());
    track_->trackName(&nameValue);
    const Types::Rational rate(editRate_);
    track_->editRate(&rate);
    const Types::Position originValue(origin);
    track_->origin(&originValue);
    track_->sequence(sequence_);
}

TrackProxy_impl::~TrackProxy_impl()
{
    // Only the clips are deleted here; the track and the sequence were created through the
    // metadata.
    for (Templates::vector<ClipData*>::iterator it = clips_.begin(); it != clips_.end(); ++it)
        delete *it;
}

// Returns the track as a timeline track once its rate, sequence and data definition are known to
// exist, so callers can dereference all three. A null track fails the cast and is refused like a
// track of another kind.
TimelineTrack* TrackProxy_impl::checkSourceTrack(Metadata::Structural::Track* sourceTrack, bool checkRate)
{
    TimelineTrack* tt = dynamic_cast<TimelineTrack*>(sourceTrack);
    VELMORA_ASSERT(InvalidFormat, tt != 0, "Only Timeline Tracks are allowed");
    const Types::Rational* rate = tt->editRate();
    VELMORA_ASSERT(InvalidFormat, rate != 0, "Track has no Edit Rate");
    // The value of the rate matters only when the proxy is about to adopt it, so it is tested only
    // then.
    if (checkRate)
        checkEditRate(rate->value());
    const Metadata::Structural::Sequence* seq = tt->sequence();
    VELMORA_ASSERT(InvalidFormat, seq != 0, "Track has no Sequence");
    const Types::UniversalLabel* dataDefinition = seq->dataDefinition();
    VELMORA_ASSERT(InvalidFormat, dataDefinition != 0, "Sequence has no Data Definition");
    return tt;
}

// Every check comes before the proxy takes the rate or the data definition,
// so a refused track changes nothing.
TimelineTrack* TrackProxy_impl::checkAndAdopt(Metadata::Structural::Track* sourceTrack)
{
    TimelineTrack* tt = checkSourceTrack(sourceTrack, isUnknownRate(editRate_));
    const Types::UniversalLabel* dataDefinition = tt->sequence()->dataDefinition();
    const bool unknownDefinition = dataDefinition_ == Metadata::Structural::StructuralMetadataULs::null();
    // The first source track fixes the data definition, and later ones must match it, which keeps
    // a sequence to one kind of essence.
    if (!unknownDefinition)
        VELMORA_ASSERT(InvalidFormat, dataDefinition_ == *dataDefinition,
                       "Adding tracks with different Data Definitions");
    if (isUnknownRate(editRate_))
        editRate_ = tt->editRate()->value();
    if (unknownDefinition)
        dataDefinition_ = *dataDefinition;
    return tt;
}

// Takes ownership of the clip. The clip is stored first, so size() - 1 is its position in the
// sequence: the third clip becomes component 2.
void TrackProxy_impl::append(ClipData* clip)
{
    clips_.push_back(clip);
    sequence_->addStructuralComponent(static_cast<unsigned int>(clips_.size() - 1), clip->sourceClip());
    // From the second clip on, the track is a list of items, which calls for item complexity 2.
    if (clips_.size() > 1)
        label_->raiseItemComplexity(2);
}

void TrackProxy_impl::addClip(Metadata::Structural::GenericPackage* sourcePackage,
                              Metadata::Structural::Track* sourceTrack)
{
    VELMORA_ASSERT(InvalidValue, sourcePackage != 0, "Source package is null");
    TimelineTrack* tt = checkAndAdopt(sourceTrack);
    // Created only after the checks, with the rate that checkAndAdopt() may just have set.
    append(new ClipData(*this, sourcePackage, tt, editRate_));
}

void TrackProxy_impl::addSubClip(Metadata::Structural::GenericPackage* sourcePackage,
                                 Metadata::Structural::Track* sourceTrack, long long start, long long duration)
{
    VELMORA_ASSERT(InvalidValue, sourcePackage != 0, "Source package is null");
    // A sequence without Duration is never the whole track.
    const Metadata::Structural::Sequence* sourceSequence =
        sourceTrack != nullptr ? sourceTrack->sequence() : nullptr;
    const Types::Length* sourceDuration = sourceSequence != nullptr ? sourceSequence->duration() : nullptr;
    // A sub clip that covers the whole source track is added as a plain clip, so it does not raise
    // the complexity to 3. With a source duration of 100, start 0 and duration 100 take this path,
    // while start 0 and duration 99 do not. A null source track fails this test and is refused by
    // checkAndAdopt().
    if (start == 0 && sourceDuration != nullptr && sourceDuration->value() == duration) {
        addClip(sourcePackage, sourceTrack);
        return;
    }
    TimelineTrack* tt = checkAndAdopt(sourceTrack);
    append(new SubClipData(*this, sourcePackage, tt, editRate_, start, duration));
    label_->raiseItemComplexity(3);
}

void TrackProxy_impl::update()
{
    // With no clips the sets keep the values they got in the constructor.
    if (clips_.empty())
        return;
    Templates::Rational<long long> total(0);
    bool known = true;
    for (Templates::vector<ClipData*>::iterator it = clips_.begin(); it != clips_.end(); ++it) {
        (*it)->update();
        // One indefinite clip makes the whole track indefinite, but the loop goes on so that the
        // remaining clips are still updated.
        if (isIndefinite((*it)->clipTime()))
            known = false;
        else if (known)
            total += (*it)->clipTime();
    }
    const Types::Rational rate(editRate_);
    track_->editRate(&rate);
    totalClipTime_ = known ? total : Templates::Rational<long long>(-1, 1);
    sequence_->dataDefinition(&dataDefinition_);
    // Clip times are summed as exact fractions and rounded once at the end, so rounding errors do
    // not add up. Clips of 2 and 1/3 seconds at 25/1 give 7/3 * 25 = 58 1/3, so the duration is 59
    // edit units.
    const Types::Length duration(known ? roundUp(total * editRate_) : -1);
    sequence_->duration(&duration);
}

} // namespace OPBuilders
} // namespace Velmora
