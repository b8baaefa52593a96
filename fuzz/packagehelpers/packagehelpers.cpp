// Arbitrary bytes as a partition's header metadata read with the standard
// dictionary, then the package functions on every package: descriptor trees
// that hold themselves end, durations are exact fractions with a positive
// denominator or -1/1, a label found through a track's file descriptor is
// that descriptor's, and only the documented exceptions come out. The corpus
// is the header metadata of the fixtures.
#include "../MetadataFuzzing.h"
#include "StandardDictionary.h"

#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "Metadata/PartitionDictionary.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/Track.h"
#include "Packs/PrimerPack.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;

namespace {

// Missing or damaged properties may throw these, nothing else.
template <typename F> void expectOnly(F f)
{
    try {
        f();
    } catch (const Exceptions::InvalidFormat&) {
    } catch (const Exceptions::InvalidValue&) {
    } catch (const Exceptions::NotFound&) {
    } catch (const Exceptions::BaseException&) {
        std::abort();
    }
}

void checkPackage(const Metadata::PartitionMetadata& m, const GenericPackage& package)
{
    expectOnly([&] {
        const Templates::Rational<long long> seconds = packageDurationInSeconds(package);
        if (seconds.denominator() <= 0)
            std::abort();
    });
    expectOnly([&] { startTimecode(package); });
    expectOnly([&] { packageDurationAsTimeCode(package); });
    Templates::list<TimelineTrack*> tracks;
    getAllTimelineTracks(package, tracks);
    const SourcePackage* source = dynamic_cast<const SourcePackage*>(&package);
    if (!source)
        return;
    expectOnly([&] { isExternalEssence(m, *source); });
    for (const TimelineTrack* track : tracks) {
        const Types::UniversalLabel* label = essenceULOfTrack(*source, track);
        const Types::UInt32* id = track->trackID();
        const FileDescriptor* file = id ? fileDescriptorForTrack(*source, id->value()) : nullptr;
        if (file && label != file->essenceContainer())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Templates::auto_ptr<Metadata::PartitionMetadata> m = MetadataFuzzing::loadHeaderMetadata(data, size);
    if (!m.get())
        return 0;
    for (Metadata::PartitionMetadata::iterator i = m->begin(); i != m->end(); ++i)
        if (const GenericPackage* package = dynamic_cast<const GenericPackage*>(i->second))
            checkPackage(*m, *package);
    expectOnly([&] { hasExternalEssence(*m); });
    expectOnly([&] { operationalPattern(*m); });
    expectOnly([&] {
        Templates::auto_ptr<Types::Batch> labels = essenceContainers(*m);
        if (labels->elementSize() != 16)
            std::abort();
    });
    return 0;
}
