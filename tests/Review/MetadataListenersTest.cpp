// The generation writer and the modification-date listener: sets whose
// definition lacks the GenerationUID, and the edits that must leave no stamp
// or date behind.
#include "WholeGraphTesting.h"

#include "DictionaryBuilder.h"
#include "StandardDictionary.h"
#include "TestSupport.h"

#include "Metadata/Listeners/GenerationUIDWriterListener.h"
#include "Metadata/Listeners/LastModifiedDateUpdaterListener.h"
#include "Metadata/Structural/Identification.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SourceClip.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
#include "Metadata/Structural/TimelineTrack.h"
#include "Types/Factories/TimeStamp.h"
#include "Types/Integers.h"
#include "Utils/Test/DeterministicScope.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using namespace WholeGraphTesting;
using Metadata::Listeners::GenerationUIDWriterListener;
using Metadata::Listeners::LastModifiedDateUpdaterListener;

namespace {

// Shared, because the tests hand the listener to the metadata and still call its commit() and
// reset() themselves.
typedef Templates::SharedPtr<GenerationUIDWriterListener> GenerationPtr;
typedef Templates::SharedPtr<LastModifiedDateUpdaterListener> DatePtr;

// Reads the stamp through the Identification it resolves to. The text "none" stands for a null
// set, a set without a stamp and a set whose definition has no GenerationUID alike, so one string
// comparison covers them.
std::string generationOf(const TrackableMetadataSet* set)
{
    const Identification* id = set ? set->generation() : nullptr;
    return id ? uidText(id->thisGenerationUID()) : "none";
}

std::string nameTrack(Track& track, const char* name)
{
    const Types::UTF16String text(VelmoraTest::W(name).c_str());
    track.trackName(&text);
    return name;
}

// A host dictionary whose definition of one structural class lacks the
// GenerationUID: commits stamp the others, skip that class, and keep
// working (a second commit, a reset).
TEST(GenerationUIDWriter, SetsWithoutGenerationUIDAreSkippedAndCommitsGoOn)
{
    const struct Case {
        const char* name;
        const KLV::Key& key;
    } cases[] = {
        {"timeline track", StructuralMetadataKeys::timelineTrack()},
        {"sequence", StructuralMetadataKeys::sequence()},
        {"preface", StructuralMetadataKeys::preface()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Utils::Test::DeterministicScope deterministic;
        // Built anew for each case because dropProperty() changes it. The other test leaves its
        // dictionary as it is and can use standardDictionary().
        Templates::SharedPtr<MetaMetadata::Dictionary> dictionary = VelmoraDictionary::buildStandardDictionary();
        VelmoraTest::dropProperty(*dictionary, c.key, StructuralMetadataULs::generationUID());
        Small s = smallGraph(dictionary);
        GenerationPtr generation(new GenerationUIDWriterListener, true);
        // Added after the graph is built, so the building is not among the edits the listener is
        // told of.
        s.m->addMetadataListener(generation, false);
        TimelineTrack* track = s.tracks[0];
        Sequence* sequence = track->sequence();
        ASSERT_NE(nullptr, sequence);
        // Compares addresses, which works because Case holds a reference to the very object the
        // key function returns. With a copied key in Case the three flags would all be true.
        const bool trackStamped = &c.key != &StructuralMetadataKeys::timelineTrack();
        const bool sequenceStamped = &c.key != &StructuralMetadataKeys::sequence();
        const bool prefaceStamped = &c.key != &StructuralMetadataKeys::preface();

        // Rounds 0 and 1 commit twice in a row and share one Identification. Round 2 resets the
        // listener first, and its commit must make a second one.
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            if (round == 2)
                generation->reset();
            // The name is the same in each round, yet round 2 expects the new stamp on the track:
            // assigning an equal value still counts as an edit.
            nameTrack(*track, "renamed");
            const Types::Length duration(20 + round);
            sequence->duration(&duration);
            ASSERT_NO_THROW(generation->commit());
            const unsigned identifications = round == 2 ? 2u : 1u;
            ASSERT_EQ(identifications, s.preface->identificationsCount());
            // The newest Identification is the last: index 0 in rounds 0 and 1, index 1 in round
            // 2. After the reset the old stamps must therefore have been replaced.
            const std::string stamp =
                uidText(s.preface->identification(identifications - 1)->thisGenerationUID());
            EXPECT_EQ(trackStamped ? stamp : "none", generationOf(track));
            EXPECT_EQ(sequenceStamped ? stamp : "none", generationOf(sequence));
            // No edit above touches the Preface itself. It is stamped because the commit adds an
            // Identification to it.
            EXPECT_EQ(prefaceStamped ? stamp : "none", generationOf(s.preface));
        }
    }
}

// Edits that a commit must forget: no Identification is made and no date
// written for them. A Preface-only change dates and stamps the Preface alone.
TEST(CommitListeners, EditsUndoneBeforeCommitLeaveNoTrace)
{
    const struct Case {
        const char* name;
        std::function<void(Small&)> edit;
        bool prefaceChanged;
    } cases[] = {
        {"a set created then removed",
         [](Small& s) {
             Metadata::MetadataSet* clip = s.m->createMetadataSet(StructuralMetadataKeys::sourceClip());
             ASSERT_TRUE(clip && clip->instanceUID());
             EXPECT_TRUE(s.m->removeMetadataSet(Types::UUID(*clip->instanceUID())));
         },
         false},
        {"a set changed then removed",
         [](Small& s) {
             // The rename makes the track a pending change. The removal must take it out again, or
             // the commits would date or stamp on behalf of a set that has left the metadata.
             nameTrack(*s.tracks[1], "gone");
             EXPECT_TRUE(s.m->removeMetadataSet(Types::UUID(*s.tracks[1]->instanceUID())));
         },
         false},
        {"the Preface alone",
         [](Small& s) {
             const Types::UInt32 version(7);
             s.preface->objectModelVersion(&version);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Utils::Test::DeterministicScope deterministic;
        Small s = smallGraph(VelmoraDictionary::standardDictionary());
        GenerationPtr generation(new GenerationUIDWriterListener, true);
        DatePtr dates(new LastModifiedDateUpdaterListener, true);
        s.m->addMetadataListener(dates, false);
        s.m->addMetadataListener(generation, false);
        const unsigned long long sets = s.m->size();

        c.edit(s);
        // Dates go first: writing a date is itself an edit, and the generation commit after it can
        // then cover that edit too.
        dates->commit();
        generation->commit();

        // Fetched after the commits, so the equality check below holds only if the current date
        // has not moved on since the date was written.
        const Types::Timestamp now = Types::Factories::TimeStamp::getCurrentDate();
        EXPECT_EQ(nullptr, s.material->packageModifiedDate());
        EXPECT_EQ(nullptr, s.source->packageModifiedDate());
        EXPECT_EQ("none", generationOf(s.material));
        EXPECT_EQ("none", generationOf(s.storage));
        if (!c.prefaceChanged) {
            EXPECT_EQ(0u, s.preface->identificationsCount());
            EXPECT_EQ(nullptr, s.preface->lastModifiedDate());
            EXPECT_EQ("none", generationOf(s.preface));
            // At most the old size, not exactly that: creating and removing a clip leaves the
            // count as it was, while removing an existing track lowers it.
            EXPECT_GE(sets, s.m->size());
            continue;
        }
        ASSERT_EQ(1u, s.preface->identificationsCount());
        ASSERT_NE(nullptr, s.preface->lastModifiedDate());
        EXPECT_TRUE(*s.preface->lastModifiedDate() == now);
        EXPECT_EQ(uidText(s.preface->identification(0u)->thisGenerationUID()), generationOf(s.preface));
        EXPECT_EQ(sets + 1, s.m->size()); // the Identification
    }
}

} // namespace
