// Orders 3 to 5: fixtures round trip with exact sizes and the reference
// order each promises; hand-made structures are regrouped as promised.
#include "WholeGraphTesting.h"

#include "StandardDictionary.h"
#include "TestSupport.h"

#include "KLV/Key.h"
#include "MetaMetadata/MetaMetadataSet.h"
#include "Metadata/MetadataULs.h"
#include "Metadata/BatchReferenceElement.h"
#include "Metadata/ArrayReferenceElement.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
#include "Types/StrongReference.h"

#include <gtest/gtest.h>

#include <map>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using namespace HeaderMetadataTesting;
using namespace WholeGraphTesting;
using Metadata::MetadataSet;
using Metadata::PartitionMetadata;

namespace {

// Checks in the written order that parents come before their strong
// children (order 3), or that every structural set comes before the sets
// other than the Preface that refer to it (orders 4 and 5).
void checkReferenceOrder(const Reloaded& r, int order)
{
    // The index of a set in the written order, so parent and child can be compared as numbers.
    std::map<const MetadataSet*, std::size_t> position;
    for (std::size_t i = 0; i < r.order.size(); ++i)
        position[r.order[i]] = i;
    // Guards the front() below. A failed ASSERT leaves this helper but not the test that called
    // it.
    ASSERT_FALSE(r.order.empty());
    EXPECT_TRUE(r.order.front()->key() == StructuralMetadataKeys::preface());
    for (MetadataSet* child : r.order) {
        Templates::vector<MetadataSet*> parents;
        r.m->parentSets(child, parents);
        for (MetadataSet* parent : parents) {
            // Order 3 compares every pair. Orders 4 and 5 skip a pair when its parent is the first
            // set, the Preface by the check above, or when its child is not structural, since
            // neither pair has a promised order there.
            if (order == 3) {
                EXPECT_LT(position[parent], position[child]);
            } else if (parent != r.order.front() && KLV::isStructuralMetadataSet(child->key())) {
                EXPECT_GT(position[parent], position[child]);
            }
        }
    }
}

class FixtureRegroupedOrders : public testing::TestWithParam<std::string> {};

TEST_P(FixtureRegroupedOrders, RoundTripWithExactSizesInReferenceOrder)
{
    std::unique_ptr<PartitionMetadata> m = StructuralTesting::readerHeaderMetadata(GetParam());
    ASSERT_TRUE(m);
    // Taken before the first write, because writing regroups the sets of m itself; the later
    // comparisons show that a fixture already in the promised order is left as it was.
    const std::vector<std::string> before = graph(*m);
    for (int order = 3; order <= 5; ++order) {
        SCOPED_TRACE("order " + std::to_string(order));
        try {
            // Two bits give the four combinations: flags 2, for example, means dark false and
            // primer true. The size is asked for before the write, so it has to foresee what that
            // order produces.
            for (int flags = 0; flags < 4; ++flags) {
                const bool dark = flags & 1, primer = flags & 2;
                const unsigned long long size = m->serializedSize(dark, primer);
                EXPECT_EQ(size, write(*m, dark, order, primer).size()) << dark << primer;
            }
            const Bytes written = write(*m, true, order, true);
            // The fixtures list material packages and timecode tracks first.
            EXPECT_EQ(before, graph(*m));
            // The reloaded copy must have the same graph and, written again with the same
            // arguments, give the same bytes, so nothing is lost or reordered on a second pass.
            Reloaded r = reload(written);
            EXPECT_EQ(before, graph(*r.m));
            EXPECT_EQ(written, write(*r.m, true, order, true));
            checkReferenceOrder(r, order);
        } catch (const Exceptions::BaseException& e) {
            // Caught inside the loop, so that a failure in one order is reported with its message
            // and the next order is still tried.
            ADD_FAILURE() << messageOf(e);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, FixtureRegroupedOrders, testing::ValuesIn(VelmoraTest::mxfFixtures()),
                         VelmoraTest::fixtureTestName);

// Spells the track list as text, one piece per entry: "?" for an entry that resolves to no track,
// "T" for a timecode track, else the track ID. The tracks of smallGraph give "12T".
std::string trackKinds(const GenericPackage& package)
{
    std::string kinds;
    for (unsigned i = 0; i < package.tracksCount(); ++i) {
        const Track* track = package.track(i);
        kinds += !track ? "?" : isTimeCodeTrack(track) ? "T" : std::to_string(track->trackID()->value());
    }
    return kinds;
}

// The same for packages: "?" for an unresolved entry, "M" for a material package, "S" for another
// one. The storage of smallGraph gives "SM".
std::string packageKinds(const ContentStorage& storage)
{
    std::string kinds;
    for (unsigned i = 0; i < storage.packagesCount(); ++i) {
        const GenericPackage* package = storage.package(i);
        kinds += !package ? "?" : dynamic_cast<const MaterialPackage*>(package) ? "M" : "S";
    }
    return kinds;
}

// The cast is to a reference, so an element of another class throws std::bad_cast instead of
// giving a null to check.
template <typename E> E& elementOf(MetadataSet& set, const Types::UniversalLabel& label)
{
    return dynamic_cast<E&>(set.find(label));
}

TEST(RegroupedOrders, MaterialPackagesAndTimecodeTracksMoveFirstUnresolvedEntriesLast)
{
    for (int order = 3; order <= 5; ++order) {
        SCOPED_TRACE("order " + std::to_string(order));
        // Built anew for each order, because the write below changes the structure it is given.
        Small s = smallGraph(VelmoraDictionary::standardDictionary());
        // An entry to nothing, first in each collection.
        elementOf<Metadata::ArrayReferenceElement>(*s.material, StructuralMetadataULs::tracks())
            .insertUnverifiedReferenceAt(
                0, Templates::auto_ptr<Types::Reference>(new Types::StrongReference(uuid(1))));
        Metadata::BatchReferenceElement& packages =
            elementOf<Metadata::BatchReferenceElement>(*s.storage, StructuralMetadataULs::packages());
        // Edits a clone and sets it back as a whole. The batch starts as source, material;
        // removing index 0 twice empties it, and the three appends make it nothing, source,
        // material, which reads "?SM".
        Templates::auto_ptr<Types::Collection> reordered(packages.value()->clone());
        reordered->remove(0);
        reordered->remove(0);
        reordered->append(Templates::auto_ptr<Types::SimpleDataType>(new Types::StrongReference(uuid(2))));
        reordered->append(Templates::auto_ptr<Types::SimpleDataType>(new Types::StrongReference(*s.source->instanceUID())));
        reordered->append(Templates::auto_ptr<Types::SimpleDataType>(new Types::StrongReference(*s.material->instanceUID())));
        packages.set(reordered);
        // Confirms the starting order, so that the checks after the write prove a move and not a
        // structure that was right from the start.
        ASSERT_EQ("?SM", packageKinds(*s.storage));
        ASSERT_EQ("?12T", trackKinds(*s.material));

        // The checks that follow look at s.m and not at a reloaded copy: the write regroups the
        // metadata in memory.
        const Bytes written = write(*s.m, false, order, true);
        EXPECT_EQ("MS?", packageKinds(*s.storage));
        EXPECT_EQ("T12?", trackKinds(*s.material));
        // The unresolved entry is moved, not dropped: it keeps its UUID and now stands at index 2,
        // the last of three.
        EXPECT_EQ(uuid(2), packages.at(2).uuid());
        EXPECT_EQ(written.size(), s.m->serializedSize(false, true));
        // Regrouping a structure that is already regrouped changes nothing, so a second write
        // gives the same bytes.
        EXPECT_EQ(written, write(*s.m, false, order, true));
    }
}

TEST(RegroupedOrders, MissingPrefaceContentStorageOrPackagesFail)
{
    struct Case {
        const char* name;
        int take; // 0 the Preface, 1 the ContentStorage, 2 the packages
        const char* message;
    } cases[] = {
        {"no Preface", 0, "Didn't find MetadataSet with specified key."},
        {"no ContentStorage", 1, "contentStorage != 0: No ContentStorage"},
        {"no packages", 2, "contentStorage -> packagesCount () > 0: No ContentStorage packages"},
    };
    for (const Case& c : cases) {
        for (int order = 3; order <= 5; ++order) {
            SCOPED_TRACE(std::string(c.name) + " order " + std::to_string(order));
            Small s = smallGraph(VelmoraDictionary::standardDictionary());
            if (c.take == 0)
                s.m->removeMetadataSet(*s.preface->instanceUID());
            if (c.take == 1)
                s.preface->contentStorage(nullptr);
            if (c.take == 2) {
                // Index 0 twice: once the first package is gone, the second one has moved into its
                // place.
                s.storage->removePackage(0);
                s.storage->removePackage(0);
            }
            try {
                write(*s.m, false, order, true);
                ADD_FAILURE() << "written";
            } catch (const Exceptions::NotFound& e) {
                // A missing Preface is reported as NotFound with exactly this text, the other two
                // cases as InvalidFormat with a text that contains the failed condition. The
                // checks on take catch a case that fails in the other's way.
                EXPECT_EQ(0, c.take);
                EXPECT_EQ(c.message, messageOf(e));
            } catch (const Exceptions::InvalidFormat& e) {
                EXPECT_NE(0, c.take);
                EXPECT_NE(std::string::npos, messageOf(e).find(c.message)) << messageOf(e);
            }
        }
    }
}

TEST(RegroupedOrders, ExperimentalSetsComeRightAfterThePrimerInOrderFiveOnly)
{
    // This test adds a class to its dictionary, so it builds one instead of taking the
    // standardDictionary used by the other tests.
    Templates::SharedPtr<MetaMetadata::Dictionary> dictionary = VelmoraDictionary::buildStandardDictionary();
    const unsigned char raw[16] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x53, 0x01, 0x01,
                                   0x0f, 0x01, 0x01, 0x01, 0x01, 0x01, 0x7f, 0x00};
    const KLV::Key experimentalKey(raw);
    MetaMetadata::MetaMetadataSet experimental(experimentalKey);
    // The new class borrows the InstanceUID definition of Identification, so that its sets can
    // carry an InstanceUID like the others.
    experimental.addMetaAttribute(
        dictionary->find(StructuralMetadataKeys::identification())->findMetaAttribute(Metadata::MetadataULs::instanceUID()));
    dictionary->add(experimentalKey, experimental);
    Small s = smallGraph(dictionary);
    ASSERT_TRUE(s.m->createMetadataSet(experimentalKey));

    const std::vector<KLV::Key> four = writtenKeys(write(*s.m, false, 4, true));
    const std::vector<KLV::Key> five = writtenKeys(write(*s.m, false, 5, true));
    ASSERT_EQ(four.size(), five.size());
    // The primer is written too, yet the first key expected is that of a set, so the keys compared
    // here start after the primer. The same sets are in both orders; the experimental one moves
    // from the last place to the first.
    EXPECT_TRUE(five.front() == experimentalKey);
    EXPECT_TRUE(five[1] == StructuralMetadataKeys::preface());
    EXPECT_TRUE(four.front() == StructuralMetadataKeys::preface());
    EXPECT_TRUE(four.back() == experimentalKey);
}

} // namespace
