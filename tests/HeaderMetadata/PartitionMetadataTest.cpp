// Creating, loading, finding, observing and removing sets, with the standard
// dictionary.
#include "HeaderMetadataTesting.h"
#include "StandardDictionary.h"

#include "DictionaryBuilder.h"
#include "Metadata/Element.h"
#include "Metadata/Listeners/DefaultMetadataIndexListener.h"
#include "Metadata/SimpleElement.h"
#include "Metadata/Visitors/ElementVisitor.h"
#include "Metadata/Listeners/NullMetadataListener.h"
#include "Metadata/MetadataULs.h"
#include "Metadata/PartitionDictionary.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
#include "Packs/PrimerPack.h"
#include "MetaMetadata/UnknownAttribute.h"
#include "Types/Array.h"
#include "Types/Integers.h"
#include "Types/LocalTag.h"
#include "Types/UUID.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace HeaderMetadataTesting;
using Metadata::MetadataSet;
using Metadata::PartitionMetadata;
namespace Keys = Metadata::Structural::StructuralMetadataKeys;
namespace ULs = Metadata::Structural::StructuralMetadataULs;

namespace {

// The line a RecordingListener notes when an InstanceUID is added: the word and the property's
// label in dotted hex.
const std::string INSTANCE_UID = "added 06.0e.2b.34.01.01.01.01.01.01.15.02.00.00.00.00";

// Makes a new object on each call, because setValue takes its value by auto_ptr.
Templates::auto_ptr<Types::SimpleDataType> uint32(unsigned int v)
{
    return Templates::auto_ptr<Types::SimpleDataType>(new Types::UInt32(v));
}

std::vector<MetadataSet*> withTrackID(PartitionMetadata& m, unsigned int id)
{
    // The type of the value is part of the lookup, so the ID has to be passed as a UInt32 like the
    // stored one.
    const Templates::vector<MetadataSet*> found = m.find(ULs::trackID(), Types::UInt32(id));
    // Copied into a std::vector so that the tests can compare it with a braced list of pointers in
    // a fixed order.
    return std::vector<MetadataSet*>(found.begin(), found.end());
}

// Throws from the armed events.
class ThrowingListener : public Metadata::Listeners::NullMetadataListener {
public:
    void addedElement(MetadataSet&, const MetaMetadata::MetaElement*, Metadata::Element&,
                      const Types::BaseType&) override
    {
        // One flag arms adding, updating and removing simple values alike; updates of collections
        // are not overridden here and do not throw.
        if (onElement)
            throw Exceptions::InvalidValue("refused", __FILE__, __LINE__);
    }
    void updatedElement(MetadataSet&, const MetaMetadata::MetaElement*, Metadata::Element&,
                        const Types::SimpleDataType&, const Types::SimpleDataType&) override
    {
        if (onElement)
            throw Exceptions::InvalidValue("refused", __FILE__, __LINE__);
    }
    void removedElement(MetadataSet&, const MetaMetadata::MetaElement*, Metadata::Element&,
                        const Types::BaseType&) override
    {
        if (onElement)
            throw Exceptions::InvalidValue("refused", __FILE__, __LINE__);
    }
    void removedMetadataSet(MetadataSet*) override
    {
        // The two exceptions are told apart by removeMetadataSet: NotFound makes it return false,
        // while OperationNotAllowed reaches its caller.
        if (removal == 1)
            throw Exceptions::NotFound("keep it", __FILE__, __LINE__);
        if (removal == 2)
            throw Exceptions::OperationNotAllowed("not now", __FILE__, __LINE__);
    }
    // Both switches start disarmed, so a test can build its sets first and refuse events
    // afterwards.
    bool onElement = false;
    int removal = 0;
};

// Two listeners in one object, so that the first stands below the second
// in the registry's address order; the object outlives the header metadata.
template <typename First, typename Second>
struct Ordered {
    // Members declared one after the other have rising addresses, which puts first below second.
    First first;
    Second second;
    // The false leaves ownership with this struct; the shared pointer must not delete a member of
    // another object.
    Templates::SharedPtr<First> low() { return Templates::SharedPtr<First>(&first, false); }
    Templates::SharedPtr<Second> high() { return Templates::SharedPtr<Second>(&second, false); }
};

TEST(PartitionMetadata, CreatedSetsGetAnInstanceUIDBeforeTheyAreAnnounced)
{
    std::unique_ptr<PartitionMetadata> m = emptyMetadata(VelmoraDictionary::standardDictionary());
    Templates::SharedPtr<RecordingListener> r(new RecordingListener, true);
    m->addMetadataListener(r, false);
    MetadataSet* preface = m->createMetadataSet(Keys::preface());
    MetadataSet* second = m->createMetadataSet(Keys::preface());
    // The key is offered to listeners first, then the InstanceUID is added, and "created" comes
    // last, so a listener told of a new set can already read its identity.
    EXPECT_EQ((std::vector<std::string>{"key", INSTANCE_UID, "created", "key", INSTANCE_UID, "created"}), r->events);
    ASSERT_NE(nullptr, preface->instanceUID());
    EXPECT_FALSE(*preface->instanceUID() == *second->instanceUID());
    EXPECT_EQ(2u, m->size());
    const Templates::vector<MetadataSet*> both = m->find(Keys::preface());
    ASSERT_EQ(2u, both.size());
    // Sets with the same key come back in the order of their creation.
    EXPECT_EQ(preface, both[0]);
    EXPECT_EQ(second, both[1]);
    const Templates::vector<MetadataSet*> found = m->find(Metadata::MetadataULs::instanceUID(), *second->instanceUID());
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(second, found[0]);
}

TEST(PartitionMetadata, CreatingAnUndefinedKeyFails)
{
    std::unique_ptr<PartitionMetadata> m = emptyMetadata(VelmoraDictionary::standardDictionary());
    // A well-formed key for which the dictionary has no set definition.
    const KLV::Key strange = VelmoraTest::key("06.0e.2b.34.02.53.01.01.0d.01.01.01.01.7f.7f.00");
    try {
        m->createMetadataSet(strange);
        FAIL();
    } catch (const Exceptions::NotFound& e) {
        EXPECT_EQ("A MetaMetadataSet with Key 06.0e.2b.34.02.53.01.01.0d.01.01.01.01.7f.7f.00 was not found in the "
                  "Dictionary.",
                  messageOf(e));
    }
    // The failure comes without a half-made set being kept.
    EXPECT_EQ(0u, m->size());
}

TEST(PartitionMetadata, AListenerRewritesTheKeyOfCreatedAndLoadedSets)
{
    struct Rewriter : Metadata::Listeners::NullMetadataListener {
        // The key arrives by reference and is changed in place; keys other than that of the
        // sequence pass unchanged.
        void metadataSetKey(KLV::Key& key) override
        {
            if (key == Keys::sequence())
                key = Keys::sourceClip();
        }
    };
    std::unique_ptr<PartitionMetadata> m = emptyMetadata(VelmoraDictionary::standardDictionary());
    m->addMetadataListener(Templates::SharedPtr<Rewriter>(new Rewriter, true), false);
    EXPECT_EQ(Keys::sourceClip(), m->createMetadataSet(Keys::sequence())->key());

    // A packet with an empty value is enough here, as only its key matters: 16 key bytes and a
    // 4-byte length of zero.
    const Bytes packet = klv(Bytes(Keys::sequence().rawBuffer(), Keys::sequence().rawBuffer() + 16), Bytes());
    PacketOf p(packet);
    MetadataSet* loaded = m->load(*p);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(Keys::sourceClip(), loaded->key());
    // The rewriting also reaches the packet's own key, so code that reads it after load sees the
    // new one.
    EXPECT_EQ(Keys::sourceClip(), (*p).key());
    // One set was created and one loaded, and both are found under the rewritten key.
    EXPECT_EQ(2u, m->find(Keys::sourceClip()).size());
}

TEST(PartitionMetadata, ReplayTellsAJoiningListenerEverySetAndValue)
{
    std::unique_ptr<PartitionMetadata> m = emptyMetadata(VelmoraDictionary::standardDictionary());
    MetadataSet* track = m->createMetadataSet(Keys::timelineTrack());
    setValue(*track, ULs::trackID(), uint32(7));
    Templates::SharedPtr<RecordingListener> r(new RecordingListener, true);
    m->addMetadataListener(r, true);
    // Replay names the set before its values, the reverse of a live creation, where the
    // InstanceUID precedes "created". No "key" event is replayed, since the key is already
    // settled.
    EXPECT_EQ((std::vector<std::string>{"created", INSTANCE_UID,
                                        "added 06.0e.2b.34.01.01.01.02.01.07.01.01.00.00.00.00"}),
              r->events);
    // Registered once: a second replay repeats everything, later events come once.
    m->addMetadataListener(r, true);
    // Drops what the second replay noted, so that the next comparison sees later events alone. A
    // listener registered twice would give two "updated" lines there.
    r->events.clear();
    setValue(*track, ULs::trackID(), uint32(8));
    EXPECT_EQ((std::vector<std::string>{"updated"}), r->events);
    m->removeMetadataListener(r);
    // Removing a listener that is no longer registered does nothing.
    m->removeMetadataListener(r);
    setValue(*track, ULs::trackID(), uint32(9));
    // The count stays at the one event from before: the change to 9 was not heard.
    EXPECT_EQ(1u, r->events.size());
    // An empty pointer is refused at registration, with InvalidValue.
    EXPECT_THROW(m->addMetadataListener(Templates::SharedPtr<RecordingListener>(), false), Exceptions::InvalidValue);
}

TEST(PartitionMetadata, TheTrackIDIndexFollowsChanges)
{
    std::unique_ptr<PartitionMetadata> m = emptyMetadata(VelmoraDictionary::standardDictionary());
    MetadataSet* first = m->createMetadataSet(Keys::timelineTrack());
    MetadataSet* second = m->createMetadataSet(Keys::timelineTrack());
    setValue(*first, ULs::trackID(), uint32(1));
    setValue(*second, ULs::trackID(), uint32(1));
    // Track IDs need not be unique: one value may lead to several sets, listed here in creation
    // order.
    EXPECT_EQ((std::vector<MetadataSet*>{first, second}), withTrackID(*m, 1));
    // Same bytes, other size: another key.
    EXPECT_TRUE(m->find(ULs::trackID(), Types::UInt16(1)).empty());
    // A change has to take the set out of the old value's entry as well as put it into the new
    // one; the two lookups below check both halves.
    setValue(*first, ULs::trackID(), uint32(2));
    EXPECT_EQ((std::vector<MetadataSet*>{second}), withTrackID(*m, 1));
    EXPECT_EQ((std::vector<MetadataSet*>{first}), withTrackID(*m, 2));
    // Not indexed: the track name.
    EXPECT_FALSE(m->find(ULs::trackNumber(), Types::UInt32(0)).size());

    // A copy, because the set that holds the InstanceUID is gone after the removal and the ID is
    // still needed for three more calls.
    const Types::UUID id = *second->instanceUID();
    EXPECT_TRUE(m->removeMetadataSet(id));
    EXPECT_TRUE(withTrackID(*m, 1).empty());
    EXPECT_TRUE(m->find(Metadata::MetadataULs::instanceUID(), id).empty());
    // An unknown InstanceUID is reported by false, not by an exception.
    EXPECT_FALSE(m->removeMetadataSet(id));

    // A new index learns what exists; installed again, it stays as it is.
    m->setMetadataIndexListener(Templates::SharedPtr<Metadata::Listeners::MetadataIndexListener>());
    // Passing an empty pointer does not switch indexing off: the lookups still find the set that
    // existed before the call.
    EXPECT_EQ((std::vector<MetadataSet*>{first}), withTrackID(*m, 2));
    EXPECT_EQ(1u, m->find(Metadata::MetadataULs::instanceUID(), *first->instanceUID()).size());
    Templates::SharedPtr<Metadata::Listeners::MetadataIndexListener> mine(
        new Metadata::Listeners::DefaultMetadataIndexListener, true);
    m->setMetadataIndexListener(mine);
    // If the second installation replayed the existing sets into the same index, the set could be
    // listed twice under track ID 2; the comparison below expects it once.
    m->setMetadataIndexListener(mine);
    EXPECT_EQ((std::vector<MetadataSet*>{first}), withTrackID(*m, 2));
}

TEST(PartitionMetadata, AListenerThrowingAfterTheIndexLeavesItConsistent)
{
    Ordered<Metadata::Listeners::DefaultMetadataIndexListener, ThrowingListener> listeners;
    std::unique_ptr<PartitionMetadata> m = emptyMetadata(VelmoraDictionary::standardDictionary());
    // Listeners are called in address order, so the index at the lower address takes in a change
    // before the thrower can refuse it. That is the case in which the index has to be put right
    // afterwards.
    m->setMetadataIndexListener(listeners.low());
    ThrowingListener* thrower = &listeners.second;
    m->addMetadataListener(listeners.high(), false);

    MetadataSet* track = m->createMetadataSet(Keys::timelineTrack());
    setValue(*track, ULs::trackID(), uint32(1));
    // Armed after the track exists with ID 1, as its own creation would be refused otherwise.
    thrower->onElement = true;
    // The index has seen the new value when the listener refuses it.
    EXPECT_THROW(setValue(*track, ULs::trackID(), uint32(2)), Exceptions::InvalidValue);
    // The index had already moved the track from 1 to 2. The refusal has to undo both steps, or
    // the index would disagree with the value the set still holds.
    EXPECT_EQ((std::vector<MetadataSet*>{track}), withTrackID(*m, 1));
    EXPECT_TRUE(withTrackID(*m, 2).empty());
    // A refused new set leaves nothing behind.
    EXPECT_THROW(m->createMetadataSet(Keys::timelineTrack()), Exceptions::InvalidValue);
    // The refusal strikes when the new set's InstanceUID is added, before the set is announced;
    // the first track is the one left.
    EXPECT_EQ(1u, m->size());
    // A refused clearing keeps the value indexed.
    struct Clear : Metadata::Visitors::NullNonConstElementVisitor {
        using NullNonConstElementVisitor::visit;
        // Setting an empty pointer clears the value, which listeners hear as a removed element.
        void visit(Metadata::SimpleElement& e) override { e.set(Templates::auto_ptr<Types::SimpleDataType>(), true); }
    } clear;
    EXPECT_THROW(track->find(ULs::trackID()).accept(clear), Exceptions::InvalidValue);
    EXPECT_EQ((std::vector<MetadataSet*>{track}), withTrackID(*m, 1));

    // Destruction goes on whatever the listener says.
    const Types::UUID id = *track->instanceUID();
    // The thrower is still armed. Unlike a change of value, the removal of a whole set is not
    // stopped by an exception from removedElement, and the index must end up without the set's
    // entries.
    EXPECT_TRUE(m->removeMetadataSet(id));
    EXPECT_TRUE(withTrackID(*m, 1).empty());
    EXPECT_TRUE(m->find(Metadata::MetadataULs::instanceUID(), id).empty());
    // ... also that of the header metadata.
    thrower->onElement = false;
    // Disarmed for this one call, since a creation would be refused, and armed again so that the
    // set is still there when the metadata is destroyed.
    m->createMetadataSet(Keys::timelineTrack());
    thrower->onElement = true;
    // Destroys the metadata while both listeners still exist. The test passes if no exception
    // leaves the destructor.
    m.reset();
}

TEST(PartitionMetadata, AnInvalidElementDestroyedAgainstAListenerLeavesTheIndex)
{
    Ordered<ThrowingListener, Metadata::Listeners::DefaultMetadataIndexListener> listeners;
    std::unique_ptr<PartitionMetadata> m = emptyMetadata(VelmoraDictionary::standardDictionary());
    // The reverse arrangement of the preceding test: the thrower stands lower and is called first,
    // so its exception comes before the index has heard of the removal.
    m->setMetadataIndexListener(listeners.high());
    m->addMetadataListener(listeners.low(), false);
    // A set of an undefined key: its InstanceUID is a misplaced property.
    Bytes key = VelmoraTest::hex("06 0e 2b 34 02 53 01 01 0d 01 01 01 01 7f 7f 00");
    // The value is one item, tag 3c0a with 16 bytes of 42, which makes 20 bytes of value and a
    // packet of 40.
    const Bytes packet = klv(key, item(0x3c0a, Bytes(16, 0x42)));
    PacketOf p(packet);
    MetadataSet* group = m->load(*p);
    ASSERT_NE(nullptr, group);
    const Types::UUID id(Bytes(16, 0x42).data());
    // A property that does not belong in its set is still indexed when its own definition is
    // known.
    EXPECT_EQ((Templates::vector<MetadataSet*>{group}), m->find(Metadata::MetadataULs::instanceUID(), id));
    // The listener before the index refuses; the element goes all the same.
    listeners.first.onElement = true;
    // The set has this one element, so the first invalid element is the InstanceUID.
    group->removedInvalidElement(*group->invalidBegin());
    EXPECT_TRUE(m->find(Metadata::MetadataULs::instanceUID(), id).empty());
    // Disarmed so that the destruction at the end of the test runs without refusals.
    listeners.first.onElement = false;
}

TEST(PartitionMetadata, ARefusedRemovalIsAnnouncedAgain)
{
    Ordered<RecordingListener, ThrowingListener> listeners;
    std::unique_ptr<PartitionMetadata> m = emptyMetadata(VelmoraDictionary::standardDictionary());
    RecordingListener* recorder = &listeners.first;
    ThrowingListener* refuser = &listeners.second;
    // Registered before the recorder, yet called after it, because the address decides. The
    // recorder therefore hears of each removal before it is refused.
    m->addMetadataListener(listeners.high(), false);
    m->addMetadataListener(listeners.low(), false);
    MetadataSet* set = m->createMetadataSet(Keys::sourceClip());
    const Types::UUID id = *set->instanceUID();

    refuser->removal = 1;
    // NotFound from a listener means the set is to be kept; the caller learns of it by false
    // alone.
    EXPECT_FALSE(m->removeMetadataSet(id));
    EXPECT_EQ(1u, m->size());
    // The recorder had already dropped the set. It is back in the list because the refused removal
    // is followed by a new "created"; a listener that keeps its own list of sets depends on that.
    EXPECT_EQ((std::vector<MetadataSet*>{set}), recorder->live);

    refuser->removal = 2;
    try {
        m->removeMetadataSet(id);
        FAIL();
    } catch (const Exceptions::OperationNotAllowed& e) {
        // This exception is passed on with its message, and the set is announced again all the
        // same, as the next comparison shows.
        EXPECT_EQ("not now", messageOf(e));
    }
    EXPECT_EQ((std::vector<MetadataSet*>{set}), recorder->live);

    // With the refuser disarmed, the same call succeeds, which shows that the two refusals left
    // the set fully removable.
    refuser->removal = 0;
    EXPECT_TRUE(m->removeMetadataSet(id));
    EXPECT_TRUE(recorder->live.empty());
    EXPECT_EQ(0u, m->size());
}

TEST(PartitionMetadata, ParentSetsAreTheHoldersOfStrongReferences)
{
    std::unique_ptr<PartitionMetadata> m = emptyMetadata(VelmoraDictionary::standardDictionary());
    MetadataSet* preface = m->createMetadataSet(Keys::preface());
    MetadataSet* storage = m->createMetadataSet(Keys::contentStorage());
    MetadataSet* package = m->createMetadataSet(Keys::materialPackage());
    refer(*preface, ULs::contentStorage(), *storage);
    refer(*storage, ULs::packages(), *package);
    refer(*preface, ULs::primaryPackage(), *package); // weak
    Templates::vector<MetadataSet*> parents;
    // Two sets refer to the package, storage strongly and preface weakly. The count is 1 because a
    // weak reference does not make a parent.
    EXPECT_EQ(1u, m->parentSets(package, parents));
    EXPECT_EQ(storage, parents.at(0));
    Templates::vector<const MetadataSet*> none;
    // The cast selects the overload for const sets. Nothing refers to the preface, so the count is
    // 0 and the vector stays empty.
    EXPECT_EQ(0u, m->parentSets(static_cast<const MetadataSet*>(preface), none));
    EXPECT_TRUE(none.empty());
}

TEST(PartitionMetadata, SizesOfEmptyHeaderMetadata)
{
    std::unique_ptr<PartitionMetadata> m = emptyMetadata(VelmoraDictionary::standardDictionary());
    // A primer pack without entries is still written: a 16-byte key, a 4-byte length and the
    // 8-byte head of an empty batch, 28 bytes in all.
    EXPECT_EQ(16u + 4 + 8, m->serializedSize(true, true));
    // Without the primer nothing remains, whether dark sets are asked for or not.
    EXPECT_EQ(0u, m->serializedSize(true, false));
    EXPECT_EQ(0u, m->serializedSize(false, false));
}

} // namespace

namespace {

TEST(ValueIndex, OnlySimpleValuesOfDefinedIndexedPropertiesAreIndexed)
{
    const Templates::SharedPtr<MetaMetadata::Dictionary> d = VelmoraDictionary::standardDictionary();
    const MetaMetadata::MetaElement& instanceUID = *d->findMetaElement(Metadata::MetadataULs::instanceUID());
    const MetaMetadata::MetaElement& trackName = *d->findMetaElement(ULs::trackName());
    // The set stands outside any header metadata, and the index is called directly, so the
    // arguments of each call alone decide what is indexed.
    MetadataSet set(Keys::sourceClip(), nullptr, nullptr);
    Metadata::Listeners::DefaultMetadataIndexListener index;
    Types::Array uuids(16);
    // The array's one item has the same bytes as id, so an index that looked into collections
    // would be caught by the lookup below.
    uuids.append(Templates::auto_ptr<Types::SimpleDataType>(new Types::UUID(Bytes(16, 3).data())));
    const Types::UUID id(Bytes(16, 3).data());
    // The element is there because the calls need one. Its unknown tag plays no part: the
    // definition passed beside it changes from call to call and decides.
    Metadata::Element& element = *set.createInvalidElement(
        Metadata::Element::Attribute(new MetaMetadata::UnknownAttribute(Types::LocalTag(Bytes{0x80, 0x01}.data()),
                                                                        MetaMetadata::UnknownAttribute::NOT_IN_PRIMER),
                                     true));
    index.addedElement(set, nullptr, element, id);           // no definition
    index.addedElement(set, &trackName, element, id);        // not indexed
    index.addedElement(set, &instanceUID, element, uuids);   // a collection
    EXPECT_TRUE(index.find(Metadata::MetadataULs::instanceUID(), id).empty());
    EXPECT_TRUE(index.find(ULs::trackName(), id).empty());
    // The same set, element and value as in the first call, now with the definition of an indexed
    // property: this one is entered.
    index.addedElement(set, &instanceUID, element, id);
    EXPECT_EQ((Templates::vector<MetadataSet*>{&set}), index.find(Metadata::MetadataULs::instanceUID(), id));
    // Removal has to name the same definition and value as the addition, since the entry is found
    // through them.
    index.removedElement(set, &instanceUID, element, id);
    EXPECT_TRUE(index.find(Metadata::MetadataULs::instanceUID(), id).empty());
}

} // namespace
