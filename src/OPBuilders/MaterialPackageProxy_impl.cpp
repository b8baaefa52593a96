/*
 * Builds a material package with a timecode track and adds clip-bearing tracks to it through
 * TrackProxy_impl objects. The constructor creates the timecode sets and the package and appends
 * the package to the content storage, so it is part of the metadata before any track is added. New
 * tracks go in ahead of the timecode track. Durations are left open until update(), which first
 * updates the tracks and then gives the timecode the span they cover together.
 */
#include "OPBuilders/MaterialPackageProxy_impl.h"

#include "Exceptions/Exceptions.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/TimecodeComponent.h"
#include "Metadata/Structural/TimelineTrack.h"
#include "OPBuilders/TrackProxy_impl.h"
#include "Templates/WideText.h"
#include "Types/Boolean.h"
#include "Types/Factories/UID.h"
#include "Types/Integers.h"
#include "Types/Rational.h"
#include "Types/Timestamp.h"
#include "Types/UMID32.h"
#include "Types/UTF16String.h"

#include <limits>

namespace Velmora {
namespace OPBuilders {

namespace Keys = Metadata::Structural::StructuralMetadataKeys;
namespace DataDefinitions = Metadata::Structural::DataDefinitionULs;
using Metadata::Structural::Track;

MaterialPackageProxy_impl::MaterialPackageProxy_impl(const ProxyBase& context, const Types::Timestamp* timestamp,
                                                     const Utils::TimeCode& startTimecode,
                                                     const Templates::Rational<int>& editRate,
                                                     const Types::UMID32* packageUID)
    : ProxyBase(context), timestamp_(timestamp), package_(nullptr), editRate_(editRate),
      startTimecode_(startTimecode), timecodeSequence_(nullptr), timecodeComponent_(nullptr), timecodeTrack_(nullptr)
{
    checkEditRate(editRate);

    timecodeSequence_ = createSet<Metadata::Structural::Sequence>(Keys::sequence());
    timecodeSequence_->dataDefinition(&DataDefinitions::timecode12MInactive());

    timecodeComponent_ = createSet<Metadata::Structural::TimecodeComponent>(Keys::timecodeComponent());
    timecodeComponent_->dataDefinition(&DataDefinitions::timecode12MInactive());
    // The frame rate is reduced to its low 8 bits before it goes into the 16-bit field.
    const Types::UInt16 base(static_cast<unsigned short>(startTimecode.frameRate() & 0xff));
    timecodeComponent_->roundedTimecodeBase(&base);
    const Types::Boolean dropFrame(startTimecode.dropFrame());
    timecodeComponent_->dropFrame(&dropFrame);
    const Types::Position start(static_cast<long long>(startTimecode.toFrameCounter()));
    timecodeComponent_->startTimecode(&start);

    timecodeTrack_ = createSet<Metadata::Structural::TimelineTrack>(Keys::timelineTrack());
    const Types::UInt32 zero(0);
    timecodeTrack_->trackNumber(&zero);
    // The timecode track takes ID 0, while newTrack() hands its proxies numbers from 1 up.
    timecodeTrack_->trackID(&zero);
    const Types::UTF16String name(VELMORA_W("Timecode"));
    timecodeTrack_->trackName(&name);
    const Types::Rational rate(editRate);
    timecodeTrack_->editRate(&rate);
    const Types::Position origin(0);
    timecodeTrack_->origin(&origin);
    // The sets are linked from the inside out: component into sequence, then sequence into track.
    // No duration is set here; update() writes it to both component and sequence.
    timecodeSequence_->addStructuralComponent(0, timecodeComponent_);
    timecodeTrack_->sequence(timecodeSequence_);

    package_ = createSet<Metadata::Structural::MaterialPackage>(Keys::materialPackage());
    // The caller's UID is used as given; without one a new UID is generated for this package.
    if (packageUID != nullptr)
        package_->packageUID(packageUID);
    else {
        const Types::UMID32 generated = Types::Factories::UID::generateBasicUMID(
            Types::Factories::UID::MATERIAL_TYPE_MIXED_GROUP, Types::Factories::UID::MNMI_SMPTE,
            Types::Factories::UID::INMI_PSEUDO_RANDOM_24, Types::Factories::UID::TIME_SNAP_VERSION_1, 0);
        package_->packageUID(&generated);
    }
    package_->packageCreationDate(timestamp_);
    package_->packageModifiedDate(timestamp_);
    // The timecode track is the first one added. Each later track is inserted before it, which
    // moves it towards the end.
    package_->addTrack(package_->tracksCount(), timecodeTrack_);
    preface_->contentStorage()->appendPackage(package_);
}

MaterialPackageProxy_impl::~MaterialPackageProxy_impl()
{
    // Deletes the proxies alone; the metadata sets they refer to are not deleted here.
    for (Templates::vector<TrackProxy_impl*>::iterator it = tracks_.begin(); it != tracks_.end(); ++it)
        delete *it;
}

TrackProxy_impl* MaterialPackageProxy_impl::newTrack(long long origin, const Templates::Rational<int>* editRate)
{
    // Read before the push_back, because n serves as the insertion index and n + 1 as the track's
    // number. The first track gets number 1 and index 0, which moves the timecode track to index
    // 1.
    const unsigned int n = static_cast<unsigned int>(tracks_.size());
    // Held by auto_ptr until the vector has the pointer, so a throwing push_back does not leak the
    // proxy.
    Templates::auto_ptr<TrackProxy_impl> proxy(new TrackProxy_impl(*this, origin, n + 1, editRate));
    tracks_.push_back(proxy.get());
    TrackProxy_impl* result = proxy.release();
    // Material tracks in creation order, the timecode track last.
    package_->addTrack(n, result->track());
    return result;
}

TrackProxy* MaterialPackageProxy_impl::addTrack(long long origin, const Templates::Rational<int>* editRate)
{
    return newTrack(origin, editRate);
}

// Makes one material track, with one clip, for each essence track of the source package, all with
// the same origin. Tracks of other kinds are skipped, and a package without essence tracks gives
// an empty list. The returned proxies stay owned by this object.
Templates::list<TrackProxy*> MaterialPackageProxy_impl::addTracksFrom(long long origin,
                                                                      Metadata::Structural::GenericPackage* sourcePackage)
{
    VELMORA_ASSERT(InvalidValue, sourcePackage != 0, "Source package is null");
    // Every essence track is checked before the first material track is made.
    Templates::vector<Track*> essence;
    const unsigned int count = sourcePackage->tracksCount();
    for (unsigned int i = 0; i < count; ++i) {
        Track* track = sourcePackage->track(i);
        VELMORA_ASSERT(InvalidFormat, track != 0, "Track is null");
        const Metadata::Structural::Sequence* seq = track->sequence();
        VELMORA_ASSERT(InvalidFormat, seq != 0, "Track has no Sequence");
        const Types::UniversalLabel* dataDefinition = seq->dataDefinition();
        VELMORA_ASSERT(InvalidFormat, dataDefinition != 0, "Sequence has no Data Definition");
        if (!Metadata::Structural::isEssenceDataDefinition(*dataDefinition))
            continue;
        TrackProxy_impl::checkSourceTrack(track, true);
        essence.push_back(track);
    }
    Templates::list<TrackProxy*> added;
    for (Templates::vector<Track*>::iterator it = essence.begin(); it != essence.end(); ++it) {
        // No edit rate is given here, so the null pointer is passed on to TrackProxy_impl.
        TrackProxy_impl* proxy = newTrack(origin, nullptr);
        proxy->addClip(sourcePackage, *it);
        added.push_back(proxy);
    }
    return added;
}

void MaterialPackageProxy_impl::update()
{
    // The tracks go first because totalClipTime() is read below and depends on their clips being
    // up to date.
    for (Templates::vector<TrackProxy_impl*>::iterator it = tracks_.begin(); it != tracks_.end(); ++it)
        (*it)->update();

    // Each track spans from its origin, in seconds at its own edit rate, for
    // its total clip time.
    bool known = !tracks_.empty();
    Templates::Rational<long long> first(0);
    Templates::Rational<long long> last(0);
    for (Templates::vector<TrackProxy_impl*>::const_iterator it = tracks_.begin(); known && it != tracks_.end();
         ++it) {
        const TrackProxy_impl& track = **it;
        // One track of unknown length makes the whole span unknown, and so does having no tracks
        // at all.
        if (isIndefinite(track.totalClipTime())) {
            known = false;
            break;
        }
        const Templates::Rational<int>& rate = track.editRate();
        Templates::Rational<long long> start(track.origin());
        // Tracks may run at different rates, so origins are compared in seconds: an origin of 25
        // at 25/1 is 1 second.
        start *= Templates::Rational<long long>(rate.denominator(), rate.numerator());
        Templates::Rational<long long> end(start);
        end += track.totalClipTime();
        // The first track seeds both limits. A single track from 1 to 5 seconds must span 4; if
        // first kept its initial 0, the result would be 5.
        if (it == tracks_.begin() || start < first)
            first = start;
        if (it == tracks_.begin() || last < end)
            last = end;
    }
    // With tracks covering 0 to 4 and 1 to 6 seconds, the span is 6 seconds, or 150 at a package
    // rate of 25/1. An unknown span is written as -1.
    const Types::Length duration(known ? roundUp((last - first) * editRate_) : -1);
    // Sequence and component get the same value because the component is the one entry in the
    // sequence.
    timecodeSequence_->duration(&duration);
    timecodeComponent_->duration(&duration);
}

} // namespace OPBuilders
} // namespace Velmora
