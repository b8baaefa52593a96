// Cloning sets: a fixture's track with its subtree into another fixture's
// header metadata, shallow copies, missing targets, cycles and sets without
// owner.
#include "WholeGraphTesting.h"

#include "StandardDictionary.h"
#include "TestSupport.h"

#include "Metadata/ArrayReferenceElement.h"
#include "Metadata/MetadataULs.h"
#include "Metadata/PartitionDictionary.h"
#include "Metadata/ReferenceElement.h"
#include "MetaMetadata/Dictionary.h"
#include "MetaMetadata/MetaMetadataSet.h"
#include "Metadata/MetadataSetOwner.h"
#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
#include "Types/StrongReference.h"

#include <gtest/gtest.h>

#include <set>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using namespace HeaderMetadataTesting;
using namespace WholeGraphTesting;
using Metadata::MetadataSet;
using Metadata::PartitionMetadata;

namespace {

// The InstanceUIDs of a track, its sequence and the sequence's components.
std::vector<std::string> subtree(const Track& track)
{
    // The order is fixed: track, sequence, then components by index. Two lists can therefore be
    // compared entry by entry, and their length is the number of sets in the subtree.
    std::vector<std::string> ids{uidText(track.instanceUID())};
    const Sequence* sequence = track.sequence();
    // A track without a sequence yields just its own identifier.
    if (!sequence)
        return ids;
    ids.push_back(uidText(sequence->instanceUID()));
    for (unsigned i = 0; i < sequence->structuralComponentsCount(); ++i) {
        const StructuralComponent* component = sequence->structuralComponent(i);
        // An unresolved component still takes a place in the list, so the length keeps matching
        // the component count and the gap shows up in the comparison.
        ids.push_back(component ? uidText(component->instanceUID()) : "unresolved");
    }
    return ids;
}

// Clones a track from one fixture into the header metadata of another, then attaches, writes and
// reloads it. The checks cover the number of sets, their identifiers, the copied values and the
// owner.
TEST(Clone, DeepCloneCarriesATrackSubtreeIntoAnotherHeaderMetadata)
{
    const std::vector<std::string> fixtures = VelmoraTest::mxfFixtures();
    ASSERT_GE(fixtures.size(), 2u);
    std::unique_ptr<PartitionMetadata> from = StructuralTesting::readerHeaderMetadata(fixtures[0]);
    std::unique_ptr<PartitionMetadata> into = StructuralTesting::readerHeaderMetadata(fixtures[1]);
    ASSERT_TRUE(from && into);
    GenericPackage* source = firstMaterialPackage(*from);
    GenericPackage* target = firstMaterialPackage(*into);
    ASSERT_TRUE(source && target && source->tracksCount());
    const Track* original = source->track(0u);
    ASSERT_TRUE(original && original->sequence());
    const std::vector<std::string> originalIds = subtree(*original);
    const unsigned long long fromSize = from->size(), intoSize = into->size();

    // The first argument asks for the strongly referenced sets to be copied too, and the second
    // names the header metadata that will own the copies.
    Track* copy = dynamic_cast<Track*>(original->clone(true, into.get()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(into.get(), copy->owner());
    EXPECT_EQ(fromSize, from->size());
    // The target grows by exactly the sets in the subtree. A track with a sequence and one
    // component, for example, adds three. The source must not change in size.
    EXPECT_EQ(intoSize + originalIds.size(), into->size());
    const std::vector<std::string> copyIds = subtree(*copy);
    ASSERT_EQ(originalIds.size(), copyIds.size());
    // Seeded with the original identifiers, so the insert below fails both when a copy kept its
    // original's identifier and when two copies share one.
    std::set<std::string> all(originalIds.begin(), originalIds.end());
    for (const std::string& id : copyIds) {
        EXPECT_NE("none", id);
        EXPECT_NE("unresolved", id);
        EXPECT_TRUE(all.insert(id).second) << id;
    }
    // The track ID is an ordinary value and is copied as it is. Only the InstanceUIDs are
    // replaced.
    EXPECT_EQ(*original->trackID(), *copy->trackID());
    EXPECT_EQ(*original->sequence()->dataDefinition(), *copy->sequence()->dataDefinition());
    EXPECT_EQ(into.get(), copy->sequence()->owner());

    const unsigned count = target->tracksCount();
    // Cloning adds the track to the header metadata but to no package. Adding it at the index
    // equal to the current count appends it behind the existing tracks.
    target->addTrack(count, copy);
    const Bytes written = write(*into, true, 1, true);
    EXPECT_EQ(written.size(), into->serializedSize(true, true));
    // Reading the bytes back shows that the references between the copies survive: the graph is
    // the same and the new track leads to the same identifiers in the same order.
    Reloaded again = reload(written);
    EXPECT_EQ(graph(*into), graph(*again.m));
    GenericPackage* reloaded = firstMaterialPackage(*again.m);
    ASSERT_TRUE(reloaded && reloaded->track(count));
    EXPECT_EQ(copyIds, subtree(*reloaded->track(count)));
}

TEST(Clone, ShallowCloneCopiesValuesWithANewIdentifierAndNoReferences)
{
    Small s = smallGraph(VelmoraDictionary::standardDictionary());
    TimelineTrack* track = s.tracks[0];
    const Types::UTF16String name(VelmoraTest::W("picture").c_str());
    track->trackName(&name);
    // With no target given, the copy goes to the owner of the original, as the owner check below
    // confirms.
    TimelineTrack* copy = dynamic_cast<TimelineTrack*>(track->clone(false, nullptr));
    ASSERT_TRUE(copy);
    EXPECT_EQ(s.m.get(), copy->owner());
    EXPECT_FALSE(*copy->instanceUID() == *track->instanceUID());
    EXPECT_EQ(*track->trackName(), *copy->trackName());
    EXPECT_EQ(*track->editRate(), *copy->editRate());
    // Both checks are needed. A null sequence alone could also come from a reference that does not
    // resolve, while the empty element shows that no reference was kept.
    EXPECT_EQ(nullptr, copy->sequence());
    EXPECT_TRUE(copy->find(StructuralMetadataULs::sequence()).empty());
    // The index knows the copy by its new identifier.
    const Templates::vector<MetadataSet*> found =
        s.m->find(Metadata::MetadataULs::instanceUID(), *copy->instanceUID());
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(copy, found[0]);
}

TEST(Clone, StrongReferencesToMissingSetsAreLeftOut)
{
    Small s = smallGraph(VelmoraDictionary::standardDictionary());
    Sequence* sequence = s.tracks[0]->sequence();
    // The unverified insert accepts a reference to an identifier that no set has. It goes in at
    // index 0, which moves the real component to index 1, so the clone has to skip the missing one
    // and still go on to the next.
    dynamic_cast<Metadata::ArrayReferenceElement&>(sequence->find(StructuralMetadataULs::structuralComponents()))
        .insertUnverifiedReferenceAt(0, Templates::auto_ptr<Types::Reference>(new Types::StrongReference(uuid(7))));
    ASSERT_EQ(2u, sequence->structuralComponentsCount());
    Sequence* copy = dynamic_cast<Sequence*>(sequence->clone(true, nullptr));
    ASSERT_TRUE(copy);
    ASSERT_EQ(1u, copy->structuralComponentsCount());
    ASSERT_TRUE(copy->structuralComponent(0u));
    // The component that remains is a new set, not the original shared between two sequences.
    EXPECT_FALSE(copy->structuralComponent(0u) == sequence->structuralComponent(1u));

    // A single strong reference to nothing leaves the property empty.
    TimelineTrack* track = s.tracks[1];
    dynamic_cast<Metadata::ReferenceElement&>(track->find(StructuralMetadataULs::sequence()))
        .setUnverifiedReference(Templates::auto_ptr<Types::Reference>(new Types::StrongReference(uuid(8))));
    // Taken after the reference was replaced. With its sequence out of reach, the deep clone may
    // add one set only, the track itself.
    const unsigned long long size = s.m->size();
    MetadataSet* trackCopy = track->clone(true, nullptr);
    EXPECT_TRUE(trackCopy->find(StructuralMetadataULs::sequence()).empty());
    EXPECT_EQ(size + 1, s.m->size());
}

// A deep clone that comes back to a set it is already copying throws, and the copies made so far
// stay in the header metadata. A caller that catches the exception has to expect these extra sets.
TEST(Clone, CircularStrongReferencesThrowAndKeepTheCopiesMade)
{
    Small s = smallGraph(VelmoraDictionary::standardDictionary());
    TimelineTrack* track = s.tracks[0];
    // The track's sequence lists the track itself among its components.
    dynamic_cast<Metadata::ArrayReferenceElement&>(
        track->sequence()->find(StructuralMetadataULs::structuralComponents()))
        .insertUnverifiedReferenceAt(
            1, Templates::auto_ptr<Types::Reference>(new Types::StrongReference(*track->instanceUID())));
    // The cycle is track to sequence and back to the track, placed behind the first component.
    // That component is therefore copied before the cycle is met, which explains the three extra
    // sets expected at the end.
    const unsigned long long size = s.m->size();
    try {
        track->clone(true, nullptr);
        // Reached only if no exception was thrown. The try block replaces EXPECT_THROW because the
        // message has to be checked as well.
        ADD_FAILURE() << "cloned";
    } catch (const Exceptions::InvalidFormat& e) {
        EXPECT_EQ("Circular reference for this instanceUID: " +
                      VelmoraTest::N(track->instanceUID()->toString(Types::DOTTED_HEX)),
                  messageOf(e));
    }
    // The track, its sequence and the sequence's first component.
    EXPECT_EQ(size + 3, s.m->size());
}

TEST(Clone, LongReferenceChainsAreCopiedWithoutRecursion)
{
    Small s = smallGraph(VelmoraDictionary::standardDictionary());
    // Each sequence lists the next one among its components.
    const int length = 5000; // enough to exhaust the stack of a recursive copy under the sanitizers
    std::vector<Sequence*> chain;
    for (int i = 0; i < length; ++i)
        chain.push_back(dynamic_cast<Sequence*>(s.m->createMetadataSet(StructuralMetadataKeys::sequence())));
    // Stops one short of the end because the last sequence has no successor to refer to.
    for (int i = 0; i + 1 < length; ++i)
        dynamic_cast<Metadata::ArrayReferenceElement&>(chain[i]->find(StructuralMetadataULs::structuralComponents()))
            .insertUnverifiedReferenceAt(
                0, Templates::auto_ptr<Types::Reference>(new Types::StrongReference(*chain[i + 1]->instanceUID())));
    const unsigned long long size = s.m->size();
    MetadataSet* copy = chain.front()->clone(true, nullptr);
    ASSERT_TRUE(copy);
    // The whole chain was followed: one copy for each of the 5000 sequences.
    EXPECT_EQ(size + length, s.m->size());
    const Metadata::ArrayReferenceElement& first =
        dynamic_cast<const Metadata::ArrayReferenceElement&>(copy->find(StructuralMetadataULs::structuralComponents()));
    ASSERT_EQ(1, first.size());
    // The copy must point to the copy of the second sequence. Keeping the old identifier would tie
    // the new chain to the original one.
    EXPECT_FALSE(first.at(0).uuid() == *chain[1]->instanceUID());
}

TEST(Clone, OwnersAndInvalidElements)
{
    Small s = smallGraph(VelmoraDictionary::standardDictionary());
    // A set without owner needs a new one.
    const MetaMetadata::MetaMetadataSet* definition =
        s.m->partitionDictionary().dictionary()->find(StructuralMetadataKeys::sequence());
    // Built directly from its definition and not through createMetadataSet, so it has neither an
    // owner nor an InstanceUID.
    Sequence lone(definition, nullptr);
    // With no owner and no target there is nowhere to put the copy, so the call throws. The same
    // call with a target succeeds below.
    EXPECT_THROW(lone.clone(false, nullptr), Exceptions::InvalidValue);
    const unsigned long long size = s.m->size();
    MetadataSet* adopted = lone.clone(false, s.m.get());
    EXPECT_EQ(s.m.get(), adopted->owner());
    EXPECT_TRUE(adopted->instanceUID()); // a new one even though the source had none
    EXPECT_EQ(size + 1, s.m->size());

    // A property the primer does not know stays an invalid element of the copy.
    const Bytes key(StructuralMetadataKeys::identification().rawBuffer(),
                    StructuralMetadataKeys::identification().rawBuffer() + 16);
    // The first item gives the set its InstanceUID. The second uses local tag 0xfff0, and its
    // three bytes become the one invalid element expected after loading.
    const Bytes packet = klv(key, item(0x3c0a, Bytes(16, 0x42)) + item(0xfff0, Bytes{1, 2, 3}));
    PacketOf p(packet);
    MetadataSet* loaded = s.m->load(*p);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(1u, loaded->invalidSize());
    MetadataSet* copy = loaded->clone(false, nullptr);
    ASSERT_EQ(1u, copy->invalidSize());
    // Equal sizes with the invalid elements included show that the unknown bytes came along. The
    // identifier is still replaced, even though the packet supplied one.
    EXPECT_EQ(loaded->serializedSize(true), copy->serializedSize(true));
    EXPECT_FALSE(*copy->instanceUID() == *loaded->instanceUID());
}

TEST(Clone, PropertiesTheTargetDefinitionLacksBecomeInvalidElements)
{
    Small s = smallGraph(VelmoraDictionary::standardDictionary());
    Sequence* sequence = s.tracks[0]->sequence();
    // The target's Sequence definition has every property but the duration.
    Templates::SharedPtr<MetaMetadata::Dictionary> reduced = VelmoraDictionary::buildStandardDictionary();
    const MetaMetadata::MetaMetadataSet* full = reduced->find(StructuralMetadataKeys::sequence());
    // Starts empty and takes over the attributes of the full definition one by one, leaving out
    // the one whose label is the duration's.
    MetaMetadata::MetaMetadataSet without(StructuralMetadataKeys::sequence());
    for (MetaMetadata::MetaMetadataSet::MetaAttributeIterator a = full->metaAttributesBegin();
         a != full->metaAttributesEnd(); ++a) {
        if (!(a->second->metaElement().universalLabel() == StructuralMetadataULs::duration()))
            without.addMetaAttribute(a->second);
    }
    // Must happen before the target metadata is built on this dictionary. The new definition takes
    // the place of the full one under the same key.
    reduced->add(StructuralMetadataKeys::sequence(), without);
    std::unique_ptr<PartitionMetadata> target = emptyMetadata(reduced);

    // The source set still has a definition with the duration, so the copy meets a property that
    // its own definition lacks.
    MetadataSet* copy = sequence->clone(false, target.get());
    ASSERT_TRUE(copy);
    ASSERT_EQ(1u, copy->invalidSize());
    // The duration value takes 8 bytes. As a local set item it also needs a 2-byte tag and a
    // 2-byte length, so the size with invalid elements is 12 bytes larger than the size without
    // them.
    EXPECT_TRUE(copy->invalidBegin()[0]->totalLength() == 8);
    // Written with dark data it keeps the duration's bytes.
    EXPECT_EQ(copy->serializedSize(false) + 2 + 2 + 8, copy->serializedSize(true));
}

} // namespace
