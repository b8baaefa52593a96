/*
 * Puts the packages of the ContentStorage and the tracks of each package into a fixed order:
 * material packages before other packages, timecode tracks before other tracks, and entries that
 * resolve to no object last. Each pass first gives every entry a group and then has the collection
 * rebuilt in group order. Only the order of the references changes; the sets they point to stay as
 * they are.
 */
#include "../Regrouping_impl.h"

#include "Exceptions/Exceptions.h"
#include "Metadata/ArrayReferenceElement.h"
#include "Metadata/BatchReferenceElement.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
#include "Metadata/Structural/Track.h"
#include "Metadata/Visitors/ElementVisitor.h"
#include "Types/Array.h"
#include "Types/Batch.h"

namespace Velmora {
namespace Metadata {
namespace Detail {

namespace {

// The three groups an entry falls into: first, second, unresolved.
enum Group { FIRST = 0, SECOND = 1, UNRESOLVED = 2 };

// Gives the array and batch forms of a property one common type. The result is null if the set
// lacks the property or holds it in another kind of element.
CollectionReferenceElement* referenceCollection(MetadataSet& set, const Types::UniversalLabel& label)
{
    Element* element = nullptr;
    // find() reports a missing property by throwing, which is turned into null here because a
    // package without tracks is a normal case.
    try {
        element = &set.find(label);
    } catch (const Exceptions::NotFound&) {
        return nullptr;
    }
    if (ArrayReferenceElement* array = dynamic_cast<ArrayReferenceElement*>(element))
        return array;
    return dynamic_cast<BatchReferenceElement*>(element);
}

// Replaces the collection by its entries ordered by group, stable within a
// group. The new collection is complete before it takes the old one's place.
void reorder(CollectionReferenceElement& element, const Templates::vector<Group>& groups)
{
    const Types::Collection* old = element.value();
    if (!old)
        return;
    // The replacement takes over the item size and the array or batch kind of the old collection,
    // so the copied entries still fit the property.
    const int itemSize = static_cast<int>(old->elementSize());
    Templates::auto_ptr<Types::Collection> ordered;
    if (dynamic_cast<ArrayReferenceElement*>(&element))
        ordered.reset(new Types::Array(itemSize));
    else
        ordered.reset(new Types::Batch(itemSize));
    // One pass over all entries per group keeps the order stable. Groups {SECOND, FIRST,
    // UNRESOLVED, FIRST} give the old positions 1, 3, 0, 2.
    for (int group = FIRST; group <= UNRESOLVED; ++group) {
        for (std::size_t i = 0; i < groups.size(); ++i) {
            if (groups[i] == group)
                ordered->append(old->at(static_cast<unsigned int>(i)).clone());
        }
    }
    element.set(ordered);
}

void regroupTracks(Structural::GenericPackage& package)
{
    CollectionReferenceElement* tracks = referenceCollection(package, Structural::StructuralMetadataULs::tracks());
    if (!tracks || tracks->size() <= 0)
        return;
    Templates::vector<Group> groups;
    groups.reserve(static_cast<std::size_t>(tracks->size()));
    // Exactly one group is pushed per entry, unresolved ones included, because reorder() uses the
    // index in groups as the index in the old collection.
    for (int i = 0; i < tracks->size(); ++i) {
        const Structural::Track* track = package.track(static_cast<unsigned int>(i));
        // The null test comes first, so isTimeCodeTrack() is not asked about a track that did not
        // resolve.
        groups.push_back(!track ? UNRESOLVED : Structural::isTimeCodeTrack(track) ? FIRST : SECOND);
    }
    reorder(*tracks, groups);
}

} // namespace

void regroupPackagesAndTracks(PartitionMetadata& metadata)
{
    const Templates::vector<MetadataSet*> prefaces = metadata.find(Structural::StructuralMetadataKeys::preface());
    if (prefaces.empty())
        VELMORA_THROW(NotFound, "Didn't find MetadataSet with specified key.");
    Structural::Preface* preface = dynamic_cast<Structural::Preface*>(prefaces.front());
    if (!preface)
        VELMORA_THROW(NotFound, "The set with the Preface key is no Preface");
    Structural::ContentStorage* contentStorage = preface->contentStorage();
    VELMORA_ASSERT(InvalidFormat, contentStorage != 0, "No ContentStorage");
    VELMORA_ASSERT(InvalidFormat, contentStorage -> packagesCount () > 0, "No ContentStorage packages");

    CollectionReferenceElement* packages =
        referenceCollection(*contentStorage, Structural::StructuralMetadataULs::packages());
    const unsigned int count = contentStorage->packagesCount();
    Templates::vector<Group> groups;
    Templates::vector<Structural::GenericPackage*> material, other;
    groups.reserve(count);
    // Whatever resolves but is not a MaterialPackage counts as SECOND. The package pointers are
    // kept aside, so the track passes below do not depend on positions that reorder() changes.
    for (unsigned int i = 0; i < count; ++i) {
        Structural::GenericPackage* package = contentStorage->package(i);
        if (!package) {
            groups.push_back(UNRESOLVED);
        } else if (dynamic_cast<Structural::MaterialPackage*>(package)) {
            groups.push_back(FIRST);
            material.push_back(package);
        } else {
            groups.push_back(SECOND);
            other.push_back(package);
        }
    }
    reorder(*packages, groups);
    // Unresolved entries are in neither list, as there is no package whose tracks could be sorted.
    for (Structural::GenericPackage* package : material)
        regroupTracks(*package);
    for (Structural::GenericPackage* package : other)
        regroupTracks(*package);
}

} // namespace Detail
} // namespace Metadata
} // namespace Velmora
