// The relationship manager on loaded fixtures and hand-made structures:
// refused removals, cascading deletion, cycles, stale registrations and the
// queries.
#include "WholeGraphTesting.h"

#include "StandardDictionary.h"
#include "TestSupport.h"

#include "Metadata/ArrayReferenceElement.h"
#include "Metadata/BatchReferenceElement.h"
#include "Metadata/Listeners/MetadataSetRelationshipManager.h"
#include "Metadata/Listeners/NullMetadataListener.h"
#include "Metadata/MetadataULs.h"
#include "Metadata/ReferenceElement.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
#include "Types/StrongReference.h"
#include "Types/WeakReference.h"

#include <gtest/gtest.h>

#include <set>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using namespace HeaderMetadataTesting;
using namespace WholeGraphTesting;
using Metadata::Element;
using Metadata::MetadataSet;
using Metadata::PartitionMetadata;
using Metadata::Listeners::MetadataSetRelationshipManager;

namespace {

// Lets a test plant a registration that no element value backs.
class InspectableManager : public MetadataSetRelationshipManager {
public:
    using MetadataSetRelationshipManager::MetadataSetRelationshipManager;
    // Fills both maps the manager keeps, UUID to referrers and element to UUID, so the planted
    // entry looks the same from either side. An entry for the UUID is made first when there is
    // none.
    void plantWeak(Element& element, const Types::UUID& id)
    {
        UUIDMap& map = uuid2ReferencesMap();
        if (!map.count(id))
            map[id] = ReferenceEntryPtr(new Metadata::Listeners::ReferenceEntry, true);
        map[id]->weakReferrers.insert(&element);
        references2UUIDMap().insert(ReferencePairs::value_type(&element, id));
    }
    // True while the manager has an entry for the UUID, whether or not a set with that UUID still
    // exists.
    bool referred(const Types::UUID& id) { return uuid2ReferencesMap().count(id) != 0; }
};
typedef Templates::SharedPtr<InspectableManager> ManagerPtr;

// Builds the manager on the finished structure and then registers it as a listener, so references
// made earlier must be picked up from what m already holds, and later changes through the listener
// calls.
ManagerPtr attach(PartitionMetadata& m)
{
    ManagerPtr manager(new InspectableManager(&m), true);
    m.addMetadataListener(manager, true);
    return manager;
}

// Looks the set up by its InstanceUID property on each call, so the result reflects the current
// state: null once the set has been removed, the first match if there are several.
MetadataSet* byId(PartitionMetadata& m, const Types::UUID& id)
{
    const Templates::vector<MetadataSet*> found = m.find(Metadata::MetadataULs::instanceUID(), id);
    return found.empty() ? nullptr : found.front();
}

// The strong-reference targets of a set's elements.
std::vector<Types::UUID> strongTargets(const MetadataSet& set)
{
    std::vector<Types::UUID> ids;
    for (MetadataSet::const_iterator e = set.begin(); e != set.end(); ++e) {
        // Single references and collections are separate element classes, so each is tried in
        // turn; an element that is neither is passed over.
        if (const Metadata::ReferenceElement* one = dynamic_cast<const Metadata::ReferenceElement*>(e->second)) {
            // An empty element has no value, so the null check must come before its type and UUID
            // are read.
            if (one->value() && dynamic_cast<const Types::StrongReference*>(one->value()))
                ids.push_back(one->value()->uuid());
        } else if (const Metadata::CollectionReferenceElement* many =
                       dynamic_cast<const Metadata::CollectionReferenceElement*>(e->second)) {
            for (int i = 0; i < many->size(); ++i) {
                const Types::Reference& r = many->at(static_cast<unsigned int>(i));
                if (dynamic_cast<const Types::StrongReference*>(&r))
                    ids.push_back(r.uuid());
            }
        }
    }
    return ids;
}

// The InstanceUIDs of the sets reached from set through strong references.
std::set<std::string> reachable(PartitionMetadata& m, MetadataSet& set)
{
    // The start set counts as reached, so the result is never empty. Sets are compared by the text
    // of their InstanceUID.
    std::set<std::string> seen{uidText(set.instanceUID())};
    std::vector<MetadataSet*> pending{&set};
    while (!pending.empty()) {
        MetadataSet* next = pending.back();
        pending.pop_back();
        for (const Types::UUID& id : strongTargets(*next)) {
            MetadataSet* child = byId(m, id);
            // insert reports whether the UUID is new, so a set goes on the pending list once at
            // most. That ends the walk even if references form a cycle. References that lead to no
            // set are skipped.
            if (child && seen.insert(uidText(child->instanceUID())).second)
                pending.push_back(child);
        }
    }
    return seen;
}

class FixtureRelationships : public testing::TestWithParam<std::string> {};

TEST_P(FixtureRelationships, RefusesReferencedRemovalsAndCascadesThroughAPackage)
{
    std::unique_ptr<PartitionMetadata> m = StructuralTesting::readerHeaderMetadata(GetParam());
    ASSERT_TRUE(m);
    ManagerPtr manager = attach(*m);
    GenericPackage* package = firstMaterialPackage(*m);
    ASSERT_TRUE(package && package->tracksCount() && package->track(0u));
    Track* track = package->track(0u);
    const Types::UUID trackId = *track->instanceUID();
    EXPECT_EQ(package, manager->parentSet(track));
    EXPECT_FALSE(manager->canDeleteMetadataSet(track));
    // The track is still listed by its package, so the removal must throw and, as the next check
    // shows, leave the track where it was.
    EXPECT_THROW(m->removeMetadataSet(trackId), Exceptions::OperationNotAllowed);
    EXPECT_EQ(track, byId(*m, trackId));

    // Worked out before the deletion, by a walk that does not use the manager, so that it can
    // serve as an independent forecast of what the cascade removes.
    const std::set<std::string> doomed = reachable(*m, *package);
    std::vector<Types::UUID> doomedIds;
    for (PartitionMetadata::iterator i = m->begin(); i != m->end(); ++i) {
        if (doomed.count(uidText(i->second->instanceUID())))
            doomedIds.push_back(*i->second->instanceUID());
    }
    ContentStorage* storage = findPreface(*m)->contentStorage();
    const unsigned packages = storage->packagesCount();
    const unsigned long long size = m->size();
    ASSERT_TRUE(manager->cascadeDelete(package));
    // The size must fall by exactly the number of sets reached: a larger fall means the cascade
    // took a set outside the package, a smaller one that it left something behind.
    EXPECT_EQ(size - doomed.size(), m->size());
    // The storage loses the entry itself; it is not left with an entry that resolves to nothing.
    EXPECT_EQ(packages - 1, storage->packagesCount());
    for (const Types::UUID& id : doomedIds) {
        EXPECT_EQ(nullptr, byId(*m, id));
        EXPECT_FALSE(manager->referred(id));
    }
    // Nothing refers to a removed set, and no strong reference dangles.
    for (PartitionMetadata::iterator i = m->begin(); i != m->end(); ++i) {
        for (const Types::UUID& id : strongTargets(*i->second)) {
            EXPECT_NE(nullptr, byId(*m, id)) << uidText(&id);
        }
    }
    // Integrity is enforced again.
    EXPECT_THROW(m->removeMetadataSet(*storage->instanceUID()), Exceptions::OperationNotAllowed);
    // What remains must still be writable and come back with the same graph.
    const Bytes written = write(*m, true, 1, true);
    EXPECT_EQ(graph(*m), graph(*reload(written).m));
}

INSTANTIATE_TEST_SUITE_P(Files, FixtureRelationships, testing::ValuesIn(VelmoraTest::mxfFixtures()),
                         VelmoraTest::fixtureTestName);

TEST(RelationshipManager, RemovalWithoutIntegrityLeavesTheReference)
{
    Small s = smallGraph(VelmoraDictionary::standardDictionary());
    ManagerPtr manager = attach(*s.m);
    const Types::UUID id = *s.tracks[1]->instanceUID();
    // With enforcement off, the removal of a referenced track goes through, but nothing clears the
    // reference: the package still counts 3 tracks, the entry at index 1 resolves to null, and the
    // manager keeps its record of the UUID.
    manager->enforceReferentialIntegrity(false);
    EXPECT_TRUE(s.m->removeMetadataSet(id));
    EXPECT_EQ(3u, s.material->tracksCount());
    EXPECT_EQ(nullptr, s.material->track(1u));
    EXPECT_TRUE(manager->referred(id));
}

TEST(RelationshipManager, QueriesAndWeakReferencesToDeletedSets)
{
    Small s = smallGraph(VelmoraDictionary::standardDictionary());
    // Set before the manager is attached, so the weak reference is one it has to find in the
    // existing metadata.
    s.preface->primaryPackage(s.source);
    ManagerPtr manager = attach(*s.m);
    EXPECT_EQ(s.material, manager->parentSet(s.tracks[0]));
    EXPECT_EQ(nullptr, manager->parentSet(static_cast<const MetadataSet*>(s.preface)));
    // The set already holds two elements when it is passed in. The query adds the one element that
    // refers to the track and returns the size of the whole set, 2 + 1 = 3, not the number it
    // added.
    Templates::set<Element*> elements{&s.preface->find(StructuralMetadataULs::contentStorage()),
                                      &s.preface->find(StructuralMetadataULs::primaryPackage())};
    EXPECT_EQ(3u, manager->metadataSetStrongRefs(s.tracks[0], elements));
    Templates::set<Element*> weak;
    EXPECT_EQ(1u, manager->metadataSetWeakRefs(s.source, weak));
    EXPECT_FALSE(manager->cascadeDelete(nullptr));

    // A set that refers to nothing goes alone; the weak PrimaryPackage and
    // both entries of a batch that lists it twice are cleared.
    s.storage->appendPackage(s.source);
    ASSERT_EQ(3u, s.storage->packagesCount());
    const unsigned long long size = s.m->size();
    // The storage lists source, material, source. Both source entries go, which leaves 1 of 3,
    // while the metadata shrinks by a single set because the source package has neither tracks nor
    // a descriptor.
    ASSERT_TRUE(manager->cascadeDelete(s.source));
    EXPECT_EQ(size - 1, s.m->size());
    EXPECT_TRUE(s.preface->find(StructuralMetadataULs::primaryPackage()).empty());
    EXPECT_EQ(1u, s.storage->packagesCount());
}

TEST(RelationshipManager, CycleThrowsAndRestoresTheIntegrityMode)
{
    Small s = smallGraph(VelmoraDictionary::standardDictionary());
    ManagerPtr manager = attach(*s.m);
    TimelineTrack* track = s.tracks[0];
    const Types::UUID id = *track->instanceUID();
    // The sequence has one component at index 0; the entry added at index 1 points back to the
    // track that holds the sequence, which closes the loop track, sequence, track.
    dynamic_cast<Metadata::ArrayReferenceElement&>(track->sequence()->find(StructuralMetadataULs::structuralComponents()))
        .insertUnverifiedReferenceAt(1, Templates::auto_ptr<Types::Reference>(new Types::StrongReference(id)));
    try {
        manager->cascadeDelete(track);
        ADD_FAILURE() << "deleted";
    } catch (const Exceptions::InvalidFormat& e) {
        EXPECT_EQ("Circular reference in MXF file! InstanceUID: " + VelmoraTest::N(id.toString(Types::DOTTED_HEX)),
                  messageOf(e));
    }
    // The exception must come before the track is lost. The refused removal after it shows that
    // the integrity mode is back on although the cascade ended by throwing.
    EXPECT_EQ(track, byId(*s.m, id));
    EXPECT_THROW(s.m->removeMetadataSet(*s.tracks[1]->instanceUID()), Exceptions::OperationNotAllowed);
}

TEST(RelationshipManager, StaleRegistrationsEndTheCascade)
{
    struct Case {
        const char* name;
        bool destroyElement; // the planted element's set is removed before the cascade
    } cases[] = {{"edit finds nothing to clear", false}, {"element destroyed since", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Small s = smallGraph(VelmoraDictionary::standardDictionary());
        ManagerPtr manager = attach(*s.m);
        // The second track's Sequence property is registered as a weak
        // referrer of the source package, which it does not hold.
        Element& stale = s.tracks[1]->find(StructuralMetadataULs::sequence());
        // The cascade from the source package will come to this element and find no reference to
        // that package in it.
        manager->plantWeak(stale, *s.source->instanceUID());
        // A reference to nothing in the material package's batch.
        dynamic_cast<Metadata::ArrayReferenceElement&>(s.material->find(StructuralMetadataULs::tracks()))
            .insertUnverifiedReferenceAt(0, Templates::auto_ptr<Types::Reference>(new Types::StrongReference(uuid(9))));
        if (c.destroyElement) {
            // Destroys the element whose address was planted. If the manager kept that address,
            // the next cascade would follow a pointer to a dead element.
            ASSERT_TRUE(manager->cascadeDelete(s.tracks[1]));
        }
        // Must come to an end and succeed in both cases, whether the stale referrer is alive with
        // nothing to clear or gone altogether.
        ASSERT_TRUE(manager->cascadeDelete(s.source));
        EXPECT_TRUE(manager->canDeleteMetadataSet(s.preface));
        const unsigned long long before = s.m->size();
        ASSERT_TRUE(manager->cascadeDelete(s.material));
        // The material package and its three tracks, each with a sequence and one component, make
        // 1 + 3 * 3 = 10 sets. If the second track was deleted before, its 3 are already gone and
        // 7 remain. The reference to nothing adds none.
        EXPECT_EQ(before - (c.destroyElement ? 7 : 10), s.m->size());
        EXPECT_EQ(0u, s.storage->packagesCount());
    }
}

// Refuses the next change, or every removal, it hears of.
class Refusing : public Metadata::Listeners::NullMetadataListener {
public:
    // Off at first, so that the listener can be registered without disturbing anything until a
    // test sets it.
    bool armed = false;
    void addedElement(MetadataSet&, const MetaMetadata::MetaElement*, Element&, const Types::BaseType&) override
    {
        if (armed) {
            // Disarmed before the throw, so that one change is refused and those after it pass.
            armed = false;
            VELMORA_THROW(InvalidValue, "refused");
        }
    }
    // Does not look at armed: while this listener is registered, each removal it hears of is
    // refused.
    void removedMetadataSet(MetadataSet*) override { VELMORA_THROW(InvalidValue, "kept"); }
};
typedef Templates::SharedPtr<Refusing> RefusingPtr;

// Listeners hear in address order: a refusing listener registered after the
// manager, so that the manager has acted on the change it refuses.
RefusingPtr refusingAfter(PartitionMetadata& m, const ManagerPtr& manager, std::vector<RefusingPtr>& kept)
{
    RefusingPtr refusing;
    while (!refusing.get()) {
        // Rejected candidates stay alive in kept, so the allocator cannot hand out the same low
        // address again and a later candidate can land above the manager.
        kept.push_back(RefusingPtr(new Refusing, true));
        if (static_cast<void*>(kept.back().get()) > static_cast<void*>(manager.get()))
            refusing = kept.back();
    }
    m.addMetadataListener(refusing, false);
    return refusing;
}

TEST(RelationshipManager, RefusedChangeInASetDestroyedSinceLeavesNothingBehind)
{
    Small s = smallGraph(VelmoraDictionary::standardDictionary());
    ManagerPtr manager = attach(*s.m);
    std::vector<RefusingPtr> kept;
    RefusingPtr refusing = refusingAfter(*s.m, manager, kept);
    refusing->armed = true;
    // The manager has heard of the new reference by the time the exception is thrown. The element
    // must end up empty again, and the manager must not keep what it registered.
    EXPECT_THROW(s.preface->primaryPackage(s.source), Exceptions::InvalidValue);
    EXPECT_TRUE(s.preface->find(StructuralMetadataULs::primaryPackage()).empty());
    s.m->removeMetadataListener(refusing);
    // The Preface goes with its emptied PrimaryPackage element; then the
    // package it never came to name is deleted.
    ASSERT_TRUE(s.m->removeMetadataSet(*s.preface->instanceUID()));
    // The cascade asks who refers to the source package. A registration left over from the refused
    // change would lead to an element destroyed together with the Preface.
    ASSERT_TRUE(manager->cascadeDelete(s.source));
    EXPECT_EQ(1u, s.storage->packagesCount());
}

TEST(RelationshipManager, RefusedRemovalKeepsTheSetsReferences)
{
    Small s = smallGraph(VelmoraDictionary::standardDictionary());
    ManagerPtr manager = attach(*s.m);
    std::vector<RefusingPtr> kept;
    RefusingPtr refusing = refusingAfter(*s.m, manager, kept);
    // The removal is refused after the manager has already heard of it, so the manager has to end
    // up with the references of the Preface still registered.
    EXPECT_THROW(s.m->removeMetadataSet(*s.preface->instanceUID()), Exceptions::InvalidValue);
    s.m->removeMetadataListener(refusing);
    // The Preface stays, and so does what it refers to.
    EXPECT_EQ(s.preface, manager->parentSet(s.storage));
    // Fails for the right reason only if the reference from the Preface still counts, as the
    // storage is otherwise free to go.
    EXPECT_THROW(s.m->removeMetadataSet(*s.storage->instanceUID()), Exceptions::OperationNotAllowed);
}

} // namespace
