// One material package with its timecode track and material tracks.
#pragma once

#include "OPBuilders/MaterialPackageProxy.h"
#include "OPBuilders/ProxyBase.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/Rational.h"
#include "Utils/SMPTETimeCode.h"

namespace Velmora {
namespace Metadata {
namespace Structural {
class Sequence;
class TimecodeComponent;
class TimelineTrack;
} // namespace Structural
} // namespace Metadata
namespace Types {
class Timestamp;
class UMID32;
} // namespace Types
namespace OPBuilders {

class TrackProxy_impl;

class MaterialPackageProxy_impl : public MaterialPackageProxy, public ProxyBase {
public:
    VELMORA_CLASS_ALLOCATION

    // Creates the timecode track and the package (packageUID null: a new
    // basic UMID) and appends the package to the ContentStorage.
    MaterialPackageProxy_impl(const ProxyBase& context, const Types::Timestamp* timestamp,
                              const Utils::TimeCode& startTimecode, const Templates::Rational<int>& editRate,
                              const Types::UMID32* packageUID);
    MaterialPackageProxy_impl(const MaterialPackageProxy_impl&) = delete;
    MaterialPackageProxy_impl& operator=(const MaterialPackageProxy_impl&) = delete;
    ~MaterialPackageProxy_impl() override;

    TrackProxy* addTrack(long long origin, const Templates::Rational<int>* editRate) override;
    Templates::list<TrackProxy*> addTracksFrom(long long origin,
                                               Metadata::Structural::GenericPackage* sourcePackage) override;
    Metadata::Structural::MaterialPackage* package() const override { return package_; }

    // The tracks, then the timecode track's duration over their span.
    void update();

    const Templates::vector<TrackProxy_impl*>& tracks() const { return tracks_; }

private:
    TrackProxy_impl* newTrack(long long origin, const Templates::Rational<int>* editRate);

    const Types::Timestamp* timestamp_;
    Metadata::Structural::MaterialPackage* package_;
    Templates::vector<TrackProxy_impl*> tracks_;
    Templates::Rational<int> editRate_;
    Utils::TimeCode startTimecode_;
    Metadata::Structural::Sequence* timecodeSequence_;
    Metadata::Structural::TimecodeComponent* timecodeComponent_;
    Metadata::Structural::TimelineTrack* timecodeTrack_;
};

} // namespace OPBuilders
} // namespace Velmora
