// The host's handle on one material track: clips that refer to tracks of
// source packages. Owned by its MaterialPackageProxy.
#pragma once

namespace Velmora {
namespace Metadata {
namespace Structural {
class GenericPackage;
class TimelineTrack;
class Track;
} // namespace Structural
} // namespace Metadata
namespace OPBuilders {

class TrackProxy {
public:
    TrackProxy() {}
    TrackProxy(const TrackProxy&) {}
    TrackProxy& operator=(const TrackProxy&) { return *this; }
    virtual ~TrackProxy() {}

    // A clip over part of the source track; start and duration count edit
    // units of this track's edit rate.
    virtual void addSubClip(Metadata::Structural::GenericPackage* sourcePackage,
                            Metadata::Structural::Track* sourceTrack, long long start, long long duration) = 0;
    // A clip over the whole source track.
    virtual void addClip(Metadata::Structural::GenericPackage* sourcePackage,
                         Metadata::Structural::Track* sourceTrack) = 0;
    virtual Metadata::Structural::TimelineTrack* track() const = 0;
};

} // namespace OPBuilders
} // namespace Velmora
