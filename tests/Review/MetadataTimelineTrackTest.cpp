// createTimelineTrack on a Tracks array read from a file as count 0, element
// size 0, and on every failure: no set it made stays behind.
#include "DictionaryBuilder.h"
#include "HeaderMetadataTesting.h"
#include "StandardDictionary.h"
#include "StructuralTesting.h"
#include "TestSupport.h"

#include "Metadata/MetadataSetFactory.h"
#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SourcePackage.h"
#include "Metadata/Structural/Structural.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
#include "Metadata/Structural/TimelineTrack.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using namespace HeaderMetadataTesting;
using Metadata::PartitionMetadata;

namespace {

Bytes keyBytes(const KLV::Key& key) { return Bytes(key.rawBuffer(), key.rawBuffer() + 16); }

// A source package as files carry it with no tracks yet: its Tracks item
// holds count 0 and element size 0.
SourcePackage* loadedEmptyPackage(PartitionMetadata& m)
{
    // Eight bytes, a count and an element size, both 0, with no references after them. The element
    // size differs from the 16 bytes a track reference takes, and that mismatch is what the first
    // test is about.
    const Bytes tracks = be(0, 4) + be(0, 4);
    PacketOf packet(klv(keyBytes(StructuralMetadataKeys::sourcePackage()),
                        item(0x3c0a, Bytes(16, 0x51)) + item(0x4403, tracks)));
    // Null if the load gives no set or one of another type, so the caller has to check.
    return dynamic_cast<SourcePackage*>(m.load(*packet));
}

// Both tests add the track with the same arguments. A failure shows in one of two ways, a null
// return or an exception, and the second test tells them apart.
TimelineTrack* addPicture(PartitionMetadata& m, GenericPackage& package)
{
    return createTimelineTrack(m, package, DataDefinitionULs::picture(), 1, 0x15010500, Types::Position(0),
                               Templates::Rational<int>(25), 10);
}

TEST(CreateTimelineTrack, AppendsToAnEmptyArrayOfElementSizeZero)
{
    std::unique_ptr<PartitionMetadata> m = emptyMetadata(VelmoraDictionary::standardDictionary());
    SourcePackage* package = loadedEmptyPackage(*m);
    ASSERT_NE(nullptr, package);
    EXPECT_EQ(0u, package->tracksCount());

    // An insert never adopts a size: the array's own rule stands.
    TimelineTrack* loose = StructuralTesting::make<TimelineTrack>(*m, StructuralMetadataKeys::timelineTrack());
    // The loose track is a set of the metadata that the package does not refer to. The refused
    // insert must also leave the array empty, since exactly one track is expected further down.
    EXPECT_THROW_MESSAGE(package->addTrack(0, loose), Exceptions::InvalidElement,
                         "Trying to insert an invalid element");

    // Counted after the loose track was made, so the two extra sets are the new track and its
    // sequence.
    const unsigned long long sets = m->size();
    TimelineTrack* track = addPicture(*m, *package);
    ASSERT_NE(nullptr, track);
    EXPECT_EQ(sets + 2, m->size());
    ASSERT_EQ(1u, package->tracksCount());
    EXPECT_EQ(track, package->track(0u));
    ASSERT_NE(nullptr, track->sequence());
    EXPECT_TRUE(*track->sequence()->dataDefinition() == DataDefinitionULs::picture());

    // Written and read back: one 16-byte reference.
    ASSERT_NE(nullptr, StructuralTesting::make<Preface>(*m, StructuralMetadataKeys::preface()));
    std::unique_ptr<PartitionMetadata> again = loadHeaderMetadata(write(*m, false, 0, true),
                                                                  VelmoraDictionary::standardDictionary());
    const Templates::vector<Metadata::MetadataSet*> packages = again->find(StructuralMetadataKeys::sourcePackage());
    ASSERT_EQ(1u, packages.size());
    SourcePackage* reread = dynamic_cast<SourcePackage*>(packages.front());
    ASSERT_NE(nullptr, reread);
    ASSERT_EQ(1u, reread->tracksCount());
    ASSERT_NE(nullptr, reread->track(0u));
    // The two tracks belong to separate metadata objects, so their instance UIDs are compared and
    // not their pointers. A match means that the reference was written whole and resolved again on
    // loading.
    EXPECT_EQ(uidText(track->instanceUID()), uidText(reread->track(0u)->instanceUID()));
}

// Has the signature registerCreator() takes, and makes the base class whatever the key. A set made
// for the timeline track key is then no TimelineTrack, which the last case needs.
Metadata::MetadataSet* plainSet(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                                Metadata::MetadataSetOwner* owner)
{
    return new Metadata::MetadataSet(key, definition, owner);
}

TEST(CreateTimelineTrack, EveryFailureLeavesNoSetBehind)
{
    // Applied to the case's own dictionary before the metadata is made with it, so the package and
    // the sets created later follow the changed definitions.
    typedef std::function<void(MetaMetadata::Dictionary&)> Change;
    const struct Case {
        const char* name;
        Change change;
        const char* outcome; // "null", or the exception class
    } cases[] = {
        {"the package refuses another track",
         [](MetaMetadata::Dictionary& d) { VelmoraTest::limitTracks(d, StructuralMetadataKeys::sourcePackage(), 0); },
         "null"},
        {"the package has no Tracks",
         [](MetaMetadata::Dictionary& d) {
             VelmoraTest::dropProperty(d, StructuralMetadataKeys::sourcePackage(), StructuralMetadataULs::tracks());
         },
         "NotFound"},
        {"the sequence has no DataDefinition",
         [](MetaMetadata::Dictionary& d) {
             VelmoraTest::dropProperty(d, StructuralMetadataKeys::sequence(), StructuralMetadataULs::dataDefinition());
         },
         "NotFound"},
        {"the track has no EditRate",
         [](MetaMetadata::Dictionary& d) {
             VelmoraTest::dropProperty(d, StructuralMetadataKeys::timelineTrack(), StructuralMetadataULs::editRate());
         },
         "NotFound"},
        {"the track key makes no TimelineTrack",
         [](MetaMetadata::Dictionary&) {
             // This case leaves the dictionary alone and replaces a creator in the factory's
             // single shared instance, so the change outlasts the metadata of this case until
             // initialize() is called below.
             Metadata::MetadataSetFactory::instance().registerCreator(StructuralMetadataKeys::timelineTrack(),
                                                                      &plainSet);
         },
         "InvalidValue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Templates::SharedPtr<MetaMetadata::Dictionary> dictionary = VelmoraDictionary::buildStandardDictionary();
        c.change(*dictionary);
        std::unique_ptr<PartitionMetadata> m = emptyMetadata(dictionary);
        SourcePackage* package = StructuralTesting::make<SourcePackage>(*m, StructuralMetadataKeys::sourcePackage());
        ASSERT_NE(nullptr, package);
        // The package is already counted here, so an equal size afterwards means that neither a
        // track nor a sequence is left over, whichever had been made before the failure.
        const unsigned long long sets = m->size();
        // No case expects this value, so a call that succeeds shows up as a mismatch.
        std::string outcome = "track";
        try {
            outcome = addPicture(*m, *package) ? "track" : "null";
        } catch (const Exceptions::NotFound&) {
            outcome = "NotFound";
        } catch (const Exceptions::InvalidValue&) {
            outcome = "InvalidValue";
        }
        // Must run before the next test makes a timeline track, because the last case has replaced
        // the shared creator. It is harmless to the checks below, which only look at sets that
        // already exist.
        initialize(); // the structural creators again
        EXPECT_EQ(c.outcome, outcome);
        EXPECT_EQ(sets, m->size());
        EXPECT_EQ(0u, package->tracksCount());
    }
}

} // namespace
