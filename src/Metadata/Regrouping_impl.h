// The reordering of packages and tracks that precedes the regrouped
// serialization orders.
#pragma once

namespace Velmora {
namespace Metadata {

class PartitionMetadata;

namespace Detail {

// Puts the material packages first in the content storage and the timecode
// tracks first in every package, each group in its former order; entries
// that resolve to nothing follow, also in order. Each collection is replaced
// whole, so a failure leaves it as it was. Exceptions::NotFound without a
// Preface (or when the first Preface-keyed set is no Preface),
// Exceptions::InvalidFormat without a ContentStorage or packages.
void regroupPackagesAndTracks(PartitionMetadata& metadata);

} // namespace Detail
} // namespace Metadata
} // namespace Velmora
