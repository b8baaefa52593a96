// Serialization orders, their checks and the size cache, on small trees made
// with the standard dictionary.
#include "HeaderMetadataTesting.h"
#include "StandardDictionary.h"

#include "Metadata/Element.h"
#include "Metadata/MetadataKeys.h"
#include "Metadata/MetadataULs.h"
#include "Metadata/PartitionDictionary.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
#include "Packs/PrimerPack.h"
#include "Metadata/ArrayReferenceElement.h"
#include "Metadata/BatchReferenceElement.h"
#include "Metadata/ReferenceElement.h"
#include "Metadata/Visitors/ElementVisitor.h"
#include "Types/Integers.h"
#include "Types/StrongReference.h"
#include "Types/UUID.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace HeaderMetadataTesting;
using Metadata::MetadataSet;
using Metadata::PartitionMetadata;
namespace Keys = Metadata::Structural::StructuralMetadataKeys;
namespace ULs = Metadata::Structural::StructuralMetadataULs;

namespace {

// The set must have an instance UID; the dotted form is the one the exception texts use.
std::string uuidText(const MetadataSet& s) { return VelmoraTest::N(s.instanceUID()->toString(Types::DOTTED_HEX)); }
std::string keyText(const KLV::Key& k) { return VelmoraTest::N(k.toString(Types::DOTTED_HEX)); }

// Preface -> content storage -> two packages -> one track each; preface ->
// identification; one source clip nothing reaches.
struct Tree {
    // Creates the sets first and links them afterwards, since a reference needs the UID of a set
    // that exists. package1 is linked before package2, and both walks of the references keep that
    // order.
    Tree() : m(emptyMetadata(VelmoraDictionary::standardDictionary()))
    {
        preface = m->createMetadataSet(Keys::preface());
        storage = m->createMetadataSet(Keys::contentStorage());
        identification = m->createMetadataSet(Keys::identification());
        package1 = m->createMetadataSet(Keys::materialPackage());
        package2 = m->createMetadataSet(Keys::materialPackage());
        track1 = m->createMetadataSet(Keys::timelineTrack());
        track2 = m->createMetadataSet(Keys::timelineTrack());
        loose = m->createMetadataSet(Keys::sourceClip());
        refer(*preface, ULs::contentStorage(), *storage);
        refer(*preface, ULs::identificationList(), *identification);
        refer(*storage, ULs::packages(), *package1);
        refer(*storage, ULs::packages(), *package2);
        refer(*package1, ULs::tracks(), *track1);
        refer(*package2, ULs::tracks(), *track2);
    }
    std::unique_ptr<PartitionMetadata> m;
    MetadataSet *preface, *storage, *identification, *package1, *package2, *track1, *track2, *loose;
};

std::vector<KLV::Key> keysOf(const std::vector<const MetadataSet*>& sets)
{
    std::vector<KLV::Key> keys;
    for (const MetadataSet* s : sets)
        keys.push_back(s->key());
    return keys;
}

// Depth first finishes package1 with its track before package2; the grouped order goes through
// this tree level by level, both packages before either track. The loose clip comes last in both.
// Each order is checked twice, as the calculated list and as the keys in the written bytes.
TEST(Serialization, ForwardReferenceOrders)
{
    Tree t;
    struct Case {
        bool depthFirst;
        std::vector<const MetadataSet*> expected;
    } cases[] = {
        {true, {t.preface, t.storage, t.package1, t.track1, t.package2, t.track2, t.identification, t.loose}},
        {false, {t.preface, t.storage, t.identification, t.package1, t.package2, t.track1, t.track2, t.loose}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depthFirst ? "depth first" : "grouped");
        Templates::vector<const MetadataSet*> order;
        // Returns how many sets no reference reaches: here 1, the loose clip.
        EXPECT_EQ(1u, t.m->calculateSerializationOrder(order, true, c.depthFirst));
        EXPECT_EQ(c.expected, std::vector<const MetadataSet*>(order.begin(), order.end()));
        const Bytes written = write(*t.m, true, c.depthFirst ? 1 : 2, true);
        // The primer pack is written as well, yet the eight expected keys must match exactly:
        // writtenKeys reports the sets alone.
        EXPECT_EQ(keysOf(c.expected), writtenKeys(written));
        EXPECT_EQ(t.m->serializedSize(true, true), written.size());
    }
    // Order 0: the preface, then key order.
    const std::vector<KLV::Key> keys = writtenKeys(write(*t.m, false, 0, false));
    ASSERT_EQ(8u, keys.size());
    EXPECT_EQ(Keys::preface(), keys[0]);
    // Packages and tracks come in pairs with equal keys, which is_sorted accepts.
    EXPECT_TRUE(std::is_sorted(keys.begin() + 1, keys.end()));
}

// What each order does with a fault: the exception, its text, and whether
// the primer pack was written before it.
struct Fault {
    const char* name;
    int order;
    std::string message;
    bool primerWritten;
};

// Serializes with the primer requested, then checks the text of the exception and the size of what
// reached the sink. The order is a plain int so that values outside the known orders can be
// passed.
void expectFault(PartitionMetadata& m, const Fault& f)
{
    SCOPED_TRACE(f.name + std::string(" order ") + std::to_string(f.order));
    DataIO::Memory::MemoryDataSink sink;
    try {
        m.serialize(sink, true, static_cast<PartitionMetadata::SerializationOrder>(f.order), true);
        // Records the failure but goes on, so the size below is checked too.
        ADD_FAILURE() << "no exception";
    } catch (const Exceptions::BaseException& e) {
        EXPECT_EQ(f.message, messageOf(e));
    }
    // The size must match exactly: even one set written before the fault would add bytes.
    EXPECT_EQ(f.primerWritten ? m.partitionDictionary().primer().serializedSize() : 0u, sink.serializedSize());
}

TEST(Serialization, RepeatedInstanceUIDs)
{
    Tree t;
    setValue(*t.loose, Metadata::MetadataULs::instanceUID(),
             Templates::auto_ptr<Types::SimpleDataType>(new Types::UUID(*t.track1->instanceUID())));
    // The later set in key order is named: the track's key is above the clip's.
    const std::string message = "The " + keyText(Keys::timelineTrack()) + " metadataSet has an instance UID, " +
                                uuidText(*t.track1) + ", already defined!";
    // The three orders make this check before they write anything, the primer included.
    for (int order = 0; order <= 2; ++order)
        expectFault(*t.m, {"repeated", order, message, false});
}

// Faults found while the sets are put in order, which happens after the primer is written. Each
// block has its own metadata, because the change that provokes one fault would disturb the next.
TEST(Serialization, PrefacesAndSharedChildren)
{
    {
        Tree t;
        t.m->createMetadataSet(Keys::preface());
        expectFault(*t.m, {"two prefaces", 0, "More than one Preface found in PartitionMetadata", true});
    }
    {
        std::unique_ptr<PartitionMetadata> m = emptyMetadata(VelmoraDictionary::standardDictionary());
        m->createMetadataSet(Keys::sourceClip());
        expectFault(*m, {"no preface", 0, "Preface not found in PartitionMetadata", true});
        // Orders 1 and 2 start from the preface and report the failed lookup by key; order 0 has a
        // text of its own.
        expectFault(*m, {"no preface", 1, "Didn't find MetadataSet with specified key.", true});
        expectFault(*m, {"no preface", 2, "Didn't find MetadataSet with specified key.", true});
    }
    {
        Tree t;
        // track1 now has two parents. The references form no loop, but the walk comes to the track
        // twice and reports the second arrival as circular.
        refer(*t.package2, ULs::tracks(), *t.track1);
        const std::string message = "Circular reference for this instanceUID: " + uuidText(*t.track1);
        expectFault(*t.m, {"shared child", 1, message, true});
        expectFault(*t.m, {"shared child", 2, message, true});
        // Order 0 follows no reference.
        EXPECT_NO_THROW(write(*t.m, true, 0, true));
    }
    {
        // A reference back to the Preface would write it twice.
        Tree t;
        // Appends a reference to the element that accepts it, whether batch or array, so the test
        // need not know which kind the tracks property is. Other elements are left to the base
        // class, whose visit overloads the using declaration keeps from being hidden.
        struct Back : Metadata::Visitors::NullNonConstElementVisitor {
            using NullNonConstElementVisitor::visit;
            void visit(Metadata::BatchReferenceElement& e) override
            {
                e.appendUnverifiedReference(Templates::auto_ptr<Types::Reference>(new Types::StrongReference(*to)));
            }
            void visit(Metadata::ArrayReferenceElement& e) override
            {
                e.appendUnverifiedReference(Templates::auto_ptr<Types::Reference>(new Types::StrongReference(*to)));
            }
            const Types::UUID* to;
        } back;
        // Must be set before accept, because visit dereferences it.
        back.to = t.preface->instanceUID();
        t.package1->find(ULs::tracks()).accept(back);
        expectFault(*t.m, {"back to the preface", 1, "Circular reference for this instanceUID: " + uuidText(*t.preface),
                           true});
    }
}

TEST(Serialization, UnknownOrdersWriteNothing)
{
    Tree t;
    // The primer is requested here too, so an empty sink shows that the order is checked before
    // anything is written.
    for (int order : {-1, 6, 99})
        expectFault(*t.m, {"unknown", order, "Unknown serialization order", false});
}

TEST(Serialization, TagsAreGeneratedWheneverTheyArePending)
{
    Tree t;
    // Sizes refreshed without generation ...
    const unsigned long long withoutPrimer = t.m->serializedSize(true, false);
    // ... leave the tags pending: the primer size generates them.
    const unsigned long long withPrimer = t.m->serializedSize(true, true);
    // Written after both sizes were taken, so that tags generated by the write cannot help them.
    const Bytes written = write(*t.m, true, 1, true);
    EXPECT_EQ(withPrimer, written.size());
    EXPECT_EQ(withoutPrimer, withPrimer - t.m->partitionDictionary().primer().serializedSize());
    EXPECT_EQ(withoutPrimer, write(*t.m, true, 1, false).size());

    // A new set after the tags were generated: writing without the primer
    // needs them first.
    Tree u;
    u.m->generateLocalTags();
    // Brings in a property that has no tag yet, since the tags were generated before it.
    MetadataSet* timecode = u.m->createMetadataSet(Keys::timecodeComponent());
    setValue(*timecode, ULs::roundedTimecodeBase(), Templates::auto_ptr<Types::SimpleDataType>(new Types::UInt16(25)));
    DataIO::Memory::MemoryDataSink sink;
    // Without the primer, serialize does not generate tags but throws for the missing one.
    EXPECT_THROW(u.m->serialize(sink, true, PartitionMetadata::PREFACE_FIRST_BY_KEY, false),
                 Exceptions::LocalTagNotFound);
    u.m->generateLocalTags();
    EXPECT_EQ(u.m->serializedSize(false, false), write(*u.m, false, 0, false).size());
    // A write with the primer generates what is pending itself.
    u.m->createMetadataSet(Keys::networkLocator());
    // The two arguments may be evaluated in either order; each generates pending tags, so the
    // sizes agree both ways.
    EXPECT_EQ(write(*u.m, true, 0, true).size(), u.m->serializedSize(true, true));
}

} // namespace

namespace {

TEST(Serialization, ALongChainOfReferencesIsWalkedWithoutRecursion)
{
    // Deeper than a recursive walk's stack would hold.
    const int depth = 20000;
    std::unique_ptr<PartitionMetadata> m = emptyMetadata(VelmoraDictionary::standardDictionary());
    MetadataSet* preface = m->createMetadataSet(Keys::preface());
    std::vector<MetadataSet*> chain;
    for (int i = 0; i < depth; ++i)
        chain.push_back(m->createMetadataSet(Keys::sequence()));
    // The link is unverified, so a sequence can stand where a content storage is expected; the
    // walk follows the UID.
    Metadata::Visitors::GetNonConstElementVisitor<Metadata::ReferenceElement> storage;
    preface->find(ULs::contentStorage()).accept(storage);
    storage.result()->setUnverifiedReference(
        Templates::auto_ptr<Types::Reference>(new Types::StrongReference(*chain[0]->instanceUID())));
    // Links each sequence to the next, 19999 links in all; the last sequence refers to nothing and
    // ends the chain.
    for (int i = 0; i + 1 < depth; ++i) {
        Metadata::Visitors::GetNonConstElementVisitor<Metadata::ArrayReferenceElement> components;
        chain[i]->find(ULs::structuralComponents()).accept(components);
        components.result()->appendUnverifiedReference(
            Templates::auto_ptr<Types::Reference>(new Types::StrongReference(*chain[i + 1]->instanceUID())));
    }
    // With one child per set both walks give the same list.
    for (bool depthFirst : {true, false}) {
        Templates::vector<const MetadataSet*> order;
        EXPECT_EQ(0u, m->calculateSerializationOrder(order, false, depthFirst));
        // 20000 sequences and the preface. Asserted, since back() needs a filled list.
        ASSERT_EQ(static_cast<std::size_t>(depth + 1), order.size());
        EXPECT_EQ(chain.back(), order.back());
    }
}

} // namespace
