// The generation writer and the modification-date listener together on
// loaded fixtures, and the commits after sets or the header metadata went
// away without being announced.
#include "WholeGraphTesting.h"

#include "StandardDictionary.h"
#include "TestSupport.h"

#include "Metadata/Listeners/GenerationUIDWriterListener.h"
#include "Metadata/Listeners/LastModifiedDateUpdaterListener.h"
#include "Metadata/Structural/Identification.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Types/Factories/TimeStamp.h"
#include "Utils/Test/DeterministicScope.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using namespace HeaderMetadataTesting;
using namespace WholeGraphTesting;
using Metadata::MetadataSet;
using Metadata::PartitionMetadata;
using Metadata::Listeners::GenerationUIDWriterListener;
using Metadata::Listeners::LastModifiedDateUpdaterListener;

namespace {

typedef Templates::SharedPtr<GenerationUIDWriterListener> GenerationPtr;
typedef Templates::SharedPtr<LastModifiedDateUpdaterListener> DatePtr;

// Keeps loaded header metadata together with its two listeners. preface and package point to sets
// owned by m and must not be used once m has been reset.
struct Listened {
    std::unique_ptr<PartitionMetadata> m;
    GenerationPtr generation{new GenerationUIDWriterListener, true};
    DatePtr dates{new LastModifiedDateUpdaterListener, true};
    Preface* preface = nullptr;
    GenericPackage* package = nullptr; // the first package with a track

    // Writes the dates first and the generation second. The tests check the state after both
    // commits, so they use this method unless a single listener is under test.
    void commit()
    {
        dates->commit();
        generation->commit();
    }
};

Listened listened(std::unique_ptr<PartitionMetadata> m)
{
    // The listeners are attached after loading, so they see later edits but not the sets created
    // while reading the file. A null argument gives a result with null preface and package, which
    // the tests check before going on.
    Listened l;
    l.m = std::move(m);
    if (!l.m)
        return l;
    l.m->addMetadataListener(l.dates, false);
    l.m->addMetadataListener(l.generation, false);
    l.preface = findPreface(*l.m);
    // Stays null without a preface, and the loop condition then skips the search.
    ContentStorage* storage = l.preface ? l.preface->contentStorage() : nullptr;
    for (unsigned i = 0; storage && i < storage->packagesCount(); ++i) {
        GenericPackage* p = storage->package(i);
        // The first match is kept, and the track must resolve because the tests rename it.
        if (!l.package && p && p->tracksCount() && p->track(0u))
            l.package = p;
    }
    return l;
}

std::string dateText(const Types::Timestamp* t)
{
    if (!t)
        return "none";
    // Comparing with the current date only works if the clock does not move between the commit and
    // this call. The tests that use this function hold a DeterministicScope for that reason. Any
    // other date is shown by its year, such as 1999.
    return *t == Types::Factories::TimeStamp::getCurrentDate() ? "now" : std::to_string(t->year());
}

std::string generationOf(const TrackableMetadataSet* set)
{
    // Follows the set's generation to the Identification it belongs to. A null set and a set whose
    // generation leads to no Identification both give "none".
    const Identification* id = set ? set->generation() : nullptr;
    return id ? uidText(id->thisGenerationUID()) : "none";
}

void rename(Track& track, const char* name)
{
    // Setting the track name is the edit these tests use to give the listeners something to
    // record.
    const Types::UTF16String text(VelmoraTest::W(name).c_str());
    track.trackName(&text);
}

class ModificationListeners : public testing::TestWithParam<std::string> {
protected:
    // As a member it is constructed before the test body runs, so loading, edits and comparisons
    // all happen inside the scope.
    Utils::Test::DeterministicScope deterministic;
};

// Follows one edit through both listeners: the date reaches the package and the preface, and the
// generation is set on the track, the package and the preface. Sets beside this path must stay as
// they were.
TEST_P(ModificationListeners, RenamedTrackDatesAndStampsItsPathToThePreface)
{
    Listened l = listened(StructuralTesting::readerHeaderMetadata(GetParam()));
    ASSERT_TRUE(l.preface && l.package);
    Track* track = l.package->track(0u);
    // Remembers the dates of the other packages before the edit, to show later that they were not
    // touched.
    std::vector<std::pair<GenericPackage*, std::string>> others;
    ContentStorage* storage = l.preface->contentStorage();
    for (unsigned i = 0; i < storage->packagesCount(); ++i) {
        if (storage->package(i) && storage->package(i) != l.package)
            others.push_back({storage->package(i), dateText(storage->package(i)->packageModifiedDate())});
    }
    const unsigned identifications = l.preface->identificationsCount();
    const unsigned long long size = l.m->size();

    // A commit without edits must add neither an Identification nor any other set.
    l.commit(); // nothing recorded
    EXPECT_EQ(identifications, l.preface->identificationsCount());
    EXPECT_EQ(size, l.m->size());

    rename(*track, "renamed");
    l.commit();
    EXPECT_EQ("now", dateText(l.package->packageModifiedDate()));
    EXPECT_EQ("now", dateText(l.preface->lastModifiedDate()));
    for (const auto& other : others) {
        EXPECT_EQ(other.second, dateText(other.first->packageModifiedDate()));
    }
    // The commit appends exactly one Identification, so the old count is its index. With two
    // present before, the new one is at index 2.
    ASSERT_EQ(identifications + 1, l.preface->identificationsCount());
    const Identification* made = l.preface->identification(identifications);
    ASSERT_TRUE(made && made->thisGenerationUID());
    const std::string g1 = uidText(made->thisGenerationUID());
    EXPECT_EQ(g1, generationOf(track));
    EXPECT_EQ(g1, generationOf(l.package));
    EXPECT_EQ(g1, generationOf(l.preface));
    EXPECT_NE(g1, generationOf(storage)); // not on the path that was edited

    // A second change reuses the generation; after reset a new one is made.
    // An Identification has no GenerationUID: changing one stamps nothing.
    rename(*track, "again");
    const Types::UTF16String company(VelmoraTest::W("changed").c_str());
    // This change is committed together with the second rename. It must not lead to another
    // Identification or alter the generation already in use.
    l.preface->identification(0u)->companyName(&company);
    l.commit();
    EXPECT_EQ(identifications + 1, l.preface->identificationsCount());
    EXPECT_EQ(g1, generationOf(track));
    // Ends the use of the current Identification. The next commit with recorded edits makes
    // another one, found at the old count plus one.
    l.generation->reset();
    rename(*track, "third");
    l.commit();
    ASSERT_EQ(identifications + 2, l.preface->identificationsCount());
    const std::string g2 = uidText(l.preface->identification(identifications + 1)->thisGenerationUID());
    EXPECT_NE(g1, g2);
    EXPECT_EQ(g2, generationOf(track));
    EXPECT_EQ(g2, generationOf(l.preface));

    // The dates and generations must also survive writing and reading. The size check compares the
    // announced length with the bytes actually written.
    const Bytes written = write(*l.m, true, 1, true);
    EXPECT_EQ(written.size(), l.m->serializedSize(true, true));
    Reloaded again = reload(written);
    EXPECT_EQ(graph(*l.m), graph(*again.m));
    Preface* preface = findPreface(*again.m);
    EXPECT_EQ("now", dateText(preface->lastModifiedDate()));
    EXPECT_EQ(identifications + 2, preface->identificationsCount());
    EXPECT_EQ(g2, generationOf(preface));
}

// Runs the test once for each fixture file, with a name taken from the fixture.
INSTANTIATE_TEST_SUITE_P(Fixtures, ModificationListeners, testing::ValuesIn(VelmoraTest::mxfFixtures()),
                         VelmoraTest::fixtureTestName);

// Events the header metadata never sent for sets it destroyed or reused, and
// a commit after the header metadata itself is gone.
TEST(ModificationListenersLifetime, CommitsTouchOnlySetsTheHeaderMetadataStillHolds)
{
    // The three blocks below each load the fixture afresh, so leftovers in the listeners of one
    // block cannot affect the next.
    Utils::Test::DeterministicScope deterministic;
    const std::string fixture = VelmoraTest::mxfFixtures().front();
    {
        SCOPED_TRACE("a set at the address of a removed one");
        Listened l = listened(StructuralTesting::readerHeaderMetadata(fixture));
        ASSERT_TRUE(l.package);
        // A date far from the current one makes it visible whether a commit replaced it: the text
        // is 1999 before and "now" after.
        const Types::Timestamp old(1999, 1, 1, 0, 0, 0, static_cast<unsigned short>(0));
        l.package->packageModifiedDate(&old);
        l.commit();
        // Makes the next commit use a new Identification, so its stamp can be told apart from the
        // one set just before.
        l.generation->reset();
        // Calls the listeners directly to imitate a set that was removed and another created at
        // the same address. The casts give both pointers one common type, which the braced list
        // needs.
        for (Metadata::PartitionMetadataListener* listener :
             {static_cast<Metadata::PartitionMetadataListener*>(l.dates.get()),
              static_cast<Metadata::PartitionMetadataListener*>(l.generation.get())}) {
            listener->removedMetadataSet(l.package);
            listener->createdMetadataSet(l.package);
        }
        // An edit after the simulated reuse. A listener that still treated this address as removed
        // would leave the 1999 date and the old generation in place.
        l.package->packageModifiedDate(&old);
        const std::string before = generationOf(l.package);
        l.commit();
        EXPECT_EQ("now", dateText(l.package->packageModifiedDate()));
        EXPECT_NE(before, generationOf(l.package));
    }
    {
        SCOPED_TRACE("a set that failed to load after its InstanceUID was read");
        Listened l = listened(StructuralTesting::readerHeaderMetadata(fixture));
        ASSERT_TRUE(l.package);
        const Bytes key(StructuralMetadataKeys::sourcePackage().rawBuffer(),
                        StructuralMetadataKeys::sourcePackage().rawBuffer() + 16);
        // After the complete InstanceUID item comes a single byte, too short even for a local tag.
        // Loading therefore fails once the set already has its identifier.
        PacketOf broken(klv(key, item(0x3c0a, Bytes(16, 0x42)) + Bytes(1, 0x3b)));
        const unsigned long long size = l.m->size();
        EXPECT_ANY_THROW(l.m->load(*broken));
        // The failed set is not kept. The commit that follows must cope with anything the
        // listeners recorded about it.
        EXPECT_EQ(size, l.m->size());
        l.commit();
        // The listeners must still work after the failed load, so an ordinary edit is recorded and
        // dated.
        rename(*l.package->track(0u), "after");
        l.commit();
        EXPECT_EQ("now", dateText(l.package->packageModifiedDate()));
    }
    {
        SCOPED_TRACE("the header metadata destroyed before the commit");
        Listened l = listened(StructuralTesting::readerHeaderMetadata(fixture));
        ASSERT_TRUE(l.package);
        rename(*l.package->track(0u), "lost");
        // Destroys the sets while an edit is still waiting to be committed. The commit has nothing
        // left to write to and has to return without touching them, so the block passes by
        // finishing normally.
        l.m.reset();
        l.commit();
    }
}

TEST(ModificationListenersLifetime, OnlyTheFirstHeaderMetadataIsRecorded)
{
    Utils::Test::DeterministicScope deterministic;
    Small first = smallGraph(VelmoraDictionary::standardDictionary());
    Small second = smallGraph(VelmoraDictionary::standardDictionary());
    GenerationPtr generation(new GenerationUIDWriterListener, true);
    // The order matters: the listener stays with the header metadata it was added to first. Edits
    // in the second one are not recorded, even though the listener is added there too.
    first.m->addMetadataListener(generation, false);
    second.m->addMetadataListener(generation, false);
    rename(*first.tracks[0], "first");
    rename(*second.tracks[0], "second");
    generation->commit();
    EXPECT_NE("none", generationOf(first.tracks[0]));
    EXPECT_EQ("none", generationOf(second.tracks[0]));
    // The second preface gets no Identification, so the commit left no trace there at all.
    EXPECT_EQ(0u, second.preface->identificationsCount());
}

// Instead of making its own Identification, the listener uses the one it is given and fills in the
// missing generation identifier on commit.
TEST(GenerationUIDWriter, GivenIdentificationWithoutGenerationGetsOne)
{
    Utils::Test::DeterministicScope deterministic;
    Small s = smallGraph(VelmoraDictionary::standardDictionary());
    GenerationPtr generation(new GenerationUIDWriterListener, true);
    s.m->addMetadataListener(generation, false);
    Identification* given =
        dynamic_cast<Identification*>(s.m->createMetadataSet(StructuralMetadataKeys::identification()));
    ASSERT_TRUE(given);
    // The test adds the Identification to the preface itself, before the commit. The final count
    // of one shows that the listener neither adds it again nor creates another.
    s.preface->addIdentification(0, given);
    generation->setIdentification(given);
    rename(*s.tracks[0], "stamped");
    generation->commit();
    ASSERT_TRUE(given->thisGenerationUID());
    // The track's generation must lead back to the given Identification, which ties the new
    // identifier to the stamp on the edited set.
    EXPECT_EQ(uidText(given->thisGenerationUID()), generationOf(s.tracks[0]));
    EXPECT_EQ(1u, s.preface->identificationsCount());
}

} // namespace
