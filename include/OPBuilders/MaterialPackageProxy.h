// The host's handle on one material package of a builder: it adds material
// tracks, each with its TrackProxy. Owned by the builder that made it.
#pragma once

#include "Templates/Containers.h"
#include "Templates/Rational.h"

namespace Velmora {
namespace Metadata {
namespace Structural {
class GenericPackage;
class MaterialPackage;
} // namespace Structural
} // namespace Metadata
namespace OPBuilders {

class TrackProxy;

class MaterialPackageProxy {
public:
    MaterialPackageProxy() {}
    MaterialPackageProxy(const MaterialPackageProxy&) {}
    MaterialPackageProxy& operator=(const MaterialPackageProxy&) { return *this; }
    virtual ~MaterialPackageProxy() {}

    // A new material track with origin (edit units) and edit rate; without a
    // rate the track takes that of its first clip's source track.
    // Exceptions::InvalidFormat for a rate whose numerator is not positive or
    // whose denominator is 0.
    virtual TrackProxy* addTrack(long long origin, const Templates::Rational<int>* editRate) = 0;
    // One material track per picture, sound or data track of the source
    // package, each with one clip over the whole source track. Every source
    // track is checked before any material track is made.
    virtual Templates::list<TrackProxy*> addTracksFrom(long long origin,
                                                      Metadata::Structural::GenericPackage* sourcePackage) = 0;
    virtual Metadata::Structural::MaterialPackage* package() const = 0;
};

} // namespace OPBuilders
} // namespace Velmora
