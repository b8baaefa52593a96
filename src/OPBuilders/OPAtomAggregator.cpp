/*
 * Joins several OPAtomBuilder results so that each one's material package lists the essence tracks
 * of all of them. Builders are registered with addOPAtomBuilder(), and their order decides the
 * track IDs. commit() then works in stages over all builders: check, share the material package
 * UID, number the tracks, and copy tracks across. Each stage relies on the one before being
 * complete for every builder. The metadata is edited in place, so a second commit() would start
 * from packages that already hold the copies.
 */
#include "OPBuilders/OPAtomAggregator.h"

#include "Exceptions/Exceptions.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SourceClip.h"
#include "Metadata/Structural/Track.h"
#include "OPBuilders/OPAtomBuilder.h"
#include "Templates/Containers.h"
#include "Templates/WideText.h"
#include "Types/Integers.h"
#include "Types/UMID32.h"

#include <string>

namespace Velmora {
namespace OPBuilders {

namespace DataDefinitions = Metadata::Structural::DataDefinitionULs;
using Metadata::Structural::ContentStorage;
using Metadata::Structural::FileDescriptor;
using Metadata::Structural::GenericPackage;
using Metadata::Structural::MaterialPackage;
using Metadata::Structural::SourceClip;
using Metadata::Structural::SourcePackage;
using Metadata::Structural::Track;

struct OPAtomAggregator::Impl {
    // The builders are borrowed: the destructor frees this struct but not them, so they must stay
    // alive until commit() has run.
    VELMORA_CLASS_ALLOCATION
    Templates::vector<OPAtomBuilder*> opAtomBuilders_;
};

namespace {

enum TrackKind { OTHER, ESSENCE, TIMECODE };

// Sorts a track by the data definition of its sequence. A null track, sequence or definition gives
// OTHER, so callers may pass what they find unchecked, and ESSENCE or TIMECODE guarantees that
// track and sequence exist.
TrackKind kindOf(const Track* track)
{
    const Metadata::Structural::Sequence* sequence = track != nullptr ? track->sequence() : nullptr;
    const Types::UniversalLabel* definition = sequence != nullptr ? sequence->dataDefinition() : nullptr;
    if (definition == nullptr)
        return OTHER;
    if (*definition == DataDefinitions::picture() || *definition == DataDefinitions::audio())
        return ESSENCE;
    if (*definition == DataDefinitions::timecode12MInactive() || *definition == DataDefinitions::timecode12MActive() ||
        *definition == DataDefinitions::timecode309M())
        return TIMECODE;
    return OTHER;
}

// The metadata must have a Preface, since the result of findPreface() is used directly; a missing
// ContentStorage is reported.
ContentStorage& storageOf(Metadata::PartitionMetadata& metadata)
{
    ContentStorage* storage = Metadata::Structural::findPreface(metadata)->contentStorage();
    VELMORA_ASSERT(InvalidStructure, storage != nullptr, "The Preface has no ContentStorage");
    return *storage;
}

// Returns the first material package in storage order, or null when there is none. commit() calls
// it again for each stage and gets the same package, as no packages are added or removed in
// between.
MaterialPackage* materialPackageOf(const ContentStorage& storage)
{
    const unsigned int count = storage.packagesCount();
    for (unsigned int i = 0; i < count; ++i) {
        MaterialPackage* package = dynamic_cast<MaterialPackage*>(storage.package(i));
        if (package != nullptr)
            return package;
    }
    return nullptr;
}

// The builder number counts from 0 in the order of adding, so the second builder is reported as
// "OPAtomBuilder 1 ...". Being noreturn, it lets callers use a pointer right after testing it for
// null.
[[noreturn]] void refuse(size_t builder, const char* what)
{
    const std::string message = "OPAtomBuilder " + std::to_string(builder) + " " + what;
    VELMORA_THROW(InvalidStructure, message.c_str());
}

// What commit relies on, for every builder, before anything changes.
void checkBuilder(size_t k, Metadata::PartitionMetadata& metadata)
{
    const ContentStorage& storage = storageOf(metadata);
    const MaterialPackage* material = materialPackageOf(storage);
    if (material == nullptr)
        refuse(k, "has no material package");
    bool essence = false;
    for (unsigned int t = 0; t < material->tracksCount(); ++t) {
        const Track* track = material->track(t);
        if (kindOf(track) != ESSENCE)
            continue;
        essence = true;
        // Not null, because kindOf() has just returned ESSENCE for this track.
        const Metadata::Structural::Sequence* sequence = track->sequence();
        if (sequence->structuralComponentsCount() == 0 ||
            dynamic_cast<const SourceClip*>(sequence->structuralComponent(0)) == nullptr)
            refuse(k, "has a material picture or sound track whose sequence does not start with a source clip");
    }
    if (!essence)
        refuse(k, "has no picture or sound track in its material package");
    for (unsigned int p = 0; p < storage.packagesCount(); ++p) {
        const SourcePackage* source = dynamic_cast<const SourcePackage*>(storage.package(p));
        if (source == nullptr)
            continue;
        bool sourceEssence = false;
        for (unsigned int t = 0; t < source->tracksCount(); ++t)
            if (kindOf(source->track(t)) == ESSENCE)
                sourceEssence = true;
        // The descriptor matters just for source packages with a picture or sound track. A null
        // descriptor fails the cast and is refused as well.
        if (sourceEssence && dynamic_cast<const FileDescriptor*>(source->descriptor()) == nullptr)
            refuse(k, "has a source package with a picture or sound track but no file descriptor");
    }
}

// Numbers builder k's tracks; returns its material essence track.
Track* numberTracks(unsigned int k, Metadata::PartitionMetadata& metadata)
{
    // IDs start at 1 because 0 goes to the timecode tracks. The builder's essence tracks in
    // material and source packages share the same ID, which is how clip and source track match:
    // builder 0 uses 1, builder 1 uses 2.
    const Types::UInt32 id(k + 1);
    const Types::UInt32 zero(0);
    Track* materialEssence = nullptr;
    ContentStorage& storage = storageOf(metadata);
    for (unsigned int p = 0; p < storage.packagesCount(); ++p) {
        GenericPackage* package = storage.package(p);
        if (package == nullptr)
            continue;
        const bool isMaterial = dynamic_cast<MaterialPackage*>(package) != nullptr;
        SourcePackage* source = dynamic_cast<SourcePackage*>(package);
        for (unsigned int t = 0; t < package->tracksCount(); ++t) {
            Track* track = package->track(t);
            switch (kindOf(track)) {
            case ESSENCE:
                track->trackID(&id);
                if (isMaterial) {
                    // checkBuilder() has already made sure that the first component exists and is
                    // a source clip, so the cast result is used without a test.
                    SourceClip* clip = dynamic_cast<SourceClip*>(track->sequence()->structuralComponent(0));
                    clip->sourceTrackID(&id);
                    materialEssence = track;
                } else if (source != nullptr) {
                    FileDescriptor* descriptor = dynamic_cast<FileDescriptor*>(source->descriptor());
                    if (descriptor != nullptr) {
                        // The descriptor is tied to the source track just numbered and takes its
                        // duration from that track's sequence.
                        descriptor->linkedTrack(track);
                        descriptor->containerDuration(track->sequence()->duration());
                    }
                }
                break;
            case TIMECODE:
                // Moves the timecode track to the front; commit() counts on index 0 for it when
                // placing copies. The move shifts the tracks before t up by one, so slot t now
                // holds one already visited and the loop misses none: essence, timecode becomes
                // timecode, essence.
                if (t != 0) {
                    package->removeTrack(t);
                    package->addTrack(0, track);
                }
                track->trackID(&zero);
                break;
            case OTHER:
                break;
            }
        }
    }
    return materialEssence;
}

} // namespace

OPAtomAggregator::OPAtomAggregator() : impl_(new Impl()) {}

OPAtomAggregator::~OPAtomAggregator()
{
    delete impl_;
}

void OPAtomAggregator::addOPAtomBuilder(OPAtomBuilder* builder)
{
    // Null is dropped here, so commit() can use each entry without a test.
    if (builder != nullptr)
        impl_->opAtomBuilders_.push_back(builder);
}

void OPAtomAggregator::commit()
{
    const Templates::vector<OPAtomBuilder*>& opAtomBuilders_ = impl_->opAtomBuilders_;
    VELMORA_ASSERT(OperationNotAllowed, opAtomBuilders_.size () > 1,
                   VELMORA_W("Can only aggregate 2 or more OPAtomBuilder's."));
    const size_t n = opAtomBuilders_.size();
    Templates::vector<Templates::SharedPtr<Metadata::PartitionMetadata>> metadata;
    // All builders are checked before the first change, so a refusal at the last one leaves the
    // earlier ones as they were. The shared pointers also keep the metadata alive while raw track
    // pointers are in use.
    for (size_t k = 0; k < n; ++k) {
        metadata.push_back(opAtomBuilders_[k]->metadata());
        checkBuilder(k, *metadata[k]);
    }

    const Types::UMID32* shared = materialPackageOf(storageOf(*metadata[0]))->packageUID();
    // The first builder's UID is given to the material packages of the others, making them one
    // package by identity. If it has none, the others keep their own.
    if (shared != nullptr) {
        const Types::UMID32 uid(*shared);
        for (size_t k = 1; k < n; ++k)
            materialPackageOf(storageOf(*metadata[k]))->packageUID(&uid);
    }

    // Numbering is finished for all builders before any track is cloned, so the copies carry their
    // final IDs and source track IDs.
    Templates::vector<Track*> essenceTracks;
    for (size_t k = 0; k < n; ++k)
        essenceTracks.push_back(numberTracks(static_cast<unsigned int>(k), *metadata[k]));

    for (size_t i = 0; i < n; ++i) {
        MaterialPackage* material = materialPackageOf(storageOf(*metadata[i]));
        for (size_t j = 0; j < n; ++j) {
            if (j == i)
                continue;
            // Clones the original track of builder j into the metadata of builder i. essenceTracks
            // still points at the originals, so copies are not made from copies.
            Track* copy = static_cast<Track*>(essenceTracks[j]->clone(true, metadata[i].get()));
            // Puts the track of builder j after the timecode, in builder order. For the third of
            // three builders, timecode, E2 becomes timecode, E0, E2 and then timecode, E0, E1, E2.
            // An index past the end is cut to the current count, which appends.
            const unsigned int at = static_cast<unsigned int>(j + 1);
            material->addTrack(at < material->tracksCount() ? at : material->tracksCount(), copy);
        }
    }
}

} // namespace OPBuilders
} // namespace Velmora
