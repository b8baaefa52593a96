// One material track and its clips.
#pragma once

#include "OPBuilders/ProxyBase.h"
#include "OPBuilders/TrackProxy.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/Rational.h"
#include "Types/UniversalLabel.h"

namespace Velmora {
namespace Metadata {
namespace Structural {
class Sequence;
}
} // namespace Metadata
namespace OPBuilders {

class ClipData;

class TrackProxy_impl : public TrackProxy, public ProxyBase {
public:
    VELMORA_CLASS_ALLOCATION

    // Creates the track and its sequence as track n + 1 (editRate null: not
    // yet known); the caller inserts the track into its package.
    TrackProxy_impl(const ProxyBase& context, long long origin, unsigned int trackID,
                    const Templates::Rational<int>* editRate);
    TrackProxy_impl(const TrackProxy_impl&) = delete;
    TrackProxy_impl& operator=(const TrackProxy_impl&) = delete;
    ~TrackProxy_impl() override;

    void addSubClip(Metadata::Structural::GenericPackage* sourcePackage, Metadata::Structural::Track* sourceTrack,
                    long long start, long long duration) override;
    void addClip(Metadata::Structural::GenericPackage* sourcePackage,
                 Metadata::Structural::Track* sourceTrack) override;
    Metadata::Structural::TimelineTrack* track() const override { return track_; }

    // Clip durations, then the track's EditRate and its sequence's
    // DataDefinition and Duration; nothing without clips.
    void update();

    long long origin() const { return origin_; }
    unsigned int trackID() const { return trackID_; }
    const Templates::Rational<int>& editRate() const { return editRate_; }
    // Seconds; -1/1 while indefinite.
    const Templates::Rational<long long>& totalClipTime() const { return totalClipTime_; }
    const Templates::vector<ClipData*>& clips() const { return clips_; }

    // The checks every clip's source track passes (timeline track, edit rate,
    // sequence with a data definition); returns the timeline track.
    // checkRate also refuses an edit rate that the proxy would adopt and
    // could not divide by.
    static Metadata::Structural::TimelineTrack* checkSourceTrack(Metadata::Structural::Track* sourceTrack,
                                                                 bool checkRate);

private:
    Metadata::Structural::TimelineTrack* checkAndAdopt(Metadata::Structural::Track* sourceTrack);
    void append(ClipData* clip);

    long long origin_;
    unsigned int trackID_;
    Metadata::Structural::TimelineTrack* track_;
    Metadata::Structural::Sequence* sequence_;
    Templates::Rational<int> editRate_;
    Types::UniversalLabel dataDefinition_;
    Templates::Rational<long long> totalClipTime_;
    Templates::vector<ClipData*> clips_;
};

} // namespace OPBuilders
} // namespace Velmora
