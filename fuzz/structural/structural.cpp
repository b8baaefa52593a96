// Arbitrary bytes as a partition's header metadata read with the standard
// dictionary, then every set seen through the typed classes: the checked
// downcast agrees with the language's cast (a DMSourceClip is no SourceClip
// to it), entries within a count never throw, a track found by its ID is the
// first with that ID, and a source clip's package carries the UID the clip
// names. The corpus is the header metadata of the fixtures.
#include "../MetadataFuzzing.h"
#include "StandardDictionary.h"

#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "Metadata/PartitionDictionary.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/EssenceContainerData.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Identification.h"
#include "Metadata/Structural/Locators.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/Track.h"
#include "Metadata/Structural/Visitors/MetadataSetVisitor.h"
#include "Packs/PrimerPack.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using Metadata::MetadataSet;

namespace {

// Loads header metadata from the input and hands its sets one by one to checkSet, which first
// compares the visitor's casts with dynamic_cast and then runs the checks that fit the set's
// class. A broken rule, or a library exception raised by those class checks, ends in abort, which
// the fuzzer reports as a crash. A null entry or a null linked package is an accepted answer; the
// checks apply to what was found.
template <typename T> void castAgrees(MetadataSet& set, bool expected)
{
    Visitors::GetMetadataSetVisitor<T> get;
    set.accept(get);
    // Besides being null or not as expected, the result must be this very set: cast back up to
    // MetadataSet, its address has to equal that of the set visited.
    if ((get.result() != nullptr) != expected ||
        (get.result() && static_cast<MetadataSet*>(get.result()) != &set))
        std::abort();
}

template <typename T> void castAgrees(MetadataSet& set)
{
    // Runtime type information is the reference here, so this form suits the classes for which the
    // visitor has to follow inheritance exactly.
    castAgrees<T>(set, dynamic_cast<T*>(&set) != nullptr);
}

void checkCasts(MetadataSet& set)
{
    castAgrees<MetadataSet>(set, true);
    castAgrees<Preface>(set);
    castAgrees<Identification>(set);
    castAgrees<ContentStorage>(set);
    castAgrees<EssenceContainerData>(set);
    castAgrees<GenericPackage>(set);
    castAgrees<Track>(set);
    castAgrees<Sequence>(set);
    castAgrees<StructuralComponent>(set);
    // This expectation is spelled out because dynamic_cast alone would give the wrong one: for a
    // DMSourceClip both casts succeed, true && !true is false, and the visitor must return null.
    castAgrees<SourceClip>(set, dynamic_cast<SourceClip*>(&set) && !dynamic_cast<DMSourceClip*>(&set));
    castAgrees<GenericDescriptor>(set);
    castAgrees<FileDescriptor>(set);
    castAgrees<SubDescriptor>(set);
    castAgrees<Locator>(set);
    castAgrees<UnknownChunkSet>(set);
}

void checkPackage(const GenericPackage& package)
{
    const unsigned n = package.tracksCount();
    for (unsigned i = 0; i < n; ++i) {
        const Track* track = package.track(i);
        const Types::UInt32* id = track ? track->trackID() : nullptr;
        // A null entry or a track without an ID gives nothing to look up, so it is passed over.
        if (!id)
            continue;
        // The argument's type picks the overload: an unsigned is an index, a UInt32 an ID. Entry i
        // carries this ID, so the lookup has to find a track.
        const Track* found = package.track(*id);
        if (!found || !found->trackID() || !(*found->trackID() == *id))
            std::abort();
        unsigned at = 0;
        while (package.track(at) != found)
            ++at;
        // Entry i has the ID itself, so the first match cannot lie behind it. With IDs 7, 5, 5,
        // finding index 2 would pass at i = 2 but fail at i = 1, so the whole loop proves that the
        // first match is returned.
        if (at > i)
            std::abort();
    }
}

void checkSequence(const Sequence& sequence)
{
    const unsigned n = sequence.structuralComponentsCount();
    for (unsigned i = 0; i < n; ++i) {
        const StructuralComponent* component = sequence.structuralComponent(i);
        if (component) {
            // The results are dropped because the only demand is that neither call throws.
            component->dataDefinition();
            component->duration();
        }
    }
}

void checkClip(const SourceClip& clip)
{
    const GenericPackage* package = clip.sourcePackage();
    // A clip whose package is not found passes. Once a package is returned, both UIDs must exist
    // before they are compared, and a missing one is as much a failure as a difference.
    if (package && (!package->packageUID() || !clip.sourcePackageUID() ||
                    !(*package->packageUID() == *clip.sourcePackageUID())))
        std::abort();
}

void checkSet(MetadataSet& set)
{
    checkCasts(set);
    try {
        // These tests are independent rather than an else chain, and the pointer form of
        // dynamic_cast gives null for other classes instead of throwing.
        if (const GenericPackage* package = dynamic_cast<GenericPackage*>(&set))
            checkPackage(*package);
        if (const Sequence* sequence = dynamic_cast<Sequence*>(&set))
            checkSequence(*sequence);
        if (const SourceClip* clip = dynamic_cast<SourceClip*>(&set))
            checkClip(*clip);
        if (const EssenceContainerData* data = dynamic_cast<EssenceContainerData*>(&set)) {
            const GenericPackage* linked = data->linkedPackage();
            if (linked && !linked->packageUID())
                std::abort();
        }
        if (const MultipleDescriptor* multiple = dynamic_cast<MultipleDescriptor*>(&set))
            for (unsigned i = 0; i < multiple->subDescriptorsCount(); ++i)
                multiple->subDescriptor(i);
    } catch (const Exceptions::BaseException&) {
        // Every entry asked for lies within its count.
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Templates::auto_ptr<Metadata::PartitionMetadata> m = MetadataFuzzing::loadHeaderMetadata(data, size);
    // Input that yields no metadata is an ordinary outcome, not a finding.
    if (!m.get())
        return 0;
    for (Metadata::PartitionMetadata::iterator i = m->begin(); i != m->end(); ++i)
        checkSet(*i->second);
    try {
        // Metadata without a preface is acceptable, so NotFound is swallowed; another exception
        // would leave the function and end the run.
        findPreface(*m);
    } catch (const Exceptions::NotFound&) {
    }
    return 0;
}
