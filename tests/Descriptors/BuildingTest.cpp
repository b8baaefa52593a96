// createTimelineTrack and addSourceClip on a loaded fixture: the new track
// and clip serialize, load again and are found by TrackID; a package whose
// Tracks limit is full refuses the track and keeps no new set.
#include "DictionaryBuilder.h"
#include "HeaderMetadataTesting.h"
#include "StandardDictionary.h"
#include "StructuralTesting.h"
#include "TestSupport.h"

#include "Exceptions/Exceptions.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/DistiguishedValue.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/Track.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using namespace HeaderMetadataTesting;
namespace DD = DataDefinitionULs;

namespace {

// Finds the first material package in storage order, or null if there is none. The preface and its
// content storage must exist, as neither is checked here.
MaterialPackage* materialOf(const Metadata::PartitionMetadata& m)
{
    ContentStorage* storage = findPreface(m)->contentStorage();
    for (unsigned i = 0; i < storage->packagesCount(); ++i)
        if (MaterialPackage* p = dynamic_cast<MaterialPackage*>(storage->package(i)))
            return p;
    return nullptr;
}

TEST(Building, TrackAndClipSerializeAndLoadAgain)
{
    auto m = StructuralTesting::readerHeaderMetadata("op1a_mpeg2_pcm.mxf");
    MaterialPackage* material = materialOf(*m);
    ASSERT_NE(nullptr, material);
    // The old count is also the index at which the appended track must appear below.
    const unsigned before = material->tracksCount();
    // Track ID 77, the track number, origin 5 and duration 12 all differ, so arguments stored in
    // each other's place would show up in the checks after loading.
    TimelineTrack* track = createTimelineTrack(*m, *material, DD::data(), 77, 0x17010101, Types::Position(5),
                                               Templates::Rational<int>(25, 1), 12);
    ASSERT_NE(nullptr, track);
    EXPECT_EQ(before + 1, material->tracksCount());
    EXPECT_EQ(track, material->track(before));
    ASSERT_NE(nullptr, track->sequence());
    EXPECT_EQ(DD::data(), *track->sequence()->dataDefinition());
    // The sequence has its duration from the track's creation, before a clip is added.
    EXPECT_EQ(12, track->sequence()->duration()->value());
    SourceClip* clip = addSourceClip(*m, track->sequence(), DD::data(), 3, 12);
    ASSERT_NE(nullptr, clip);
    EXPECT_EQ(clip,
              track->sequence()->structuralComponent(track->sequence()->structuralComponentsCount() - 1));
    // A null sequence throws instead of giving null, and it must add nothing: the loaded sequence
    // is expected to hold exactly one component.
    EXPECT_THROW(addSourceClip(*m, nullptr, DD::data(), 0, 1), Exceptions::InvalidValue);

    const Bytes written = write(*m, false, 0, true);
    auto loaded = loadHeaderMetadata(written, VelmoraDictionary::standardDictionary());
    MaterialPackage* again = materialOf(*loaded);
    ASSERT_NE(nullptr, again);
    // The Types::UInt32 argument selects the lookup by TrackID; the plain unsigned used above is
    // an index.
    TimelineTrack* found = dynamic_cast<TimelineTrack*>(again->track(Types::UInt32(77)));
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(0x17010101u, found->trackNumber()->value());
    EXPECT_EQ(5, found->origin()->value());
    EXPECT_EQ(25, found->editRate()->numerator());
    EXPECT_EQ(1, found->editRate()->denominator());
    Sequence* sequence = found->sequence();
    ASSERT_NE(nullptr, sequence);
    ASSERT_EQ(1u, sequence->structuralComponentsCount());
    SourceClip* clipAgain = dynamic_cast<SourceClip*>(sequence->structuralComponent(0));
    ASSERT_NE(nullptr, clipAgain);
    EXPECT_EQ(3, clipAgain->startPosition()->value());
    EXPECT_EQ(12, clipAgain->duration()->value());
    EXPECT_EQ(DD::data(), *clipAgain->dataDefinition());
    // addSourceClip was given no source, so the clip refers to track 0 of the null UMID.
    EXPECT_EQ(0u, clipAgain->sourceTrack()->value());
    EXPECT_EQ(DistiguishedValue::nullUMID32(), *clipAgain->sourcePackageUID());
    // Writing the loaded copy with the same arguments must give the same bytes, which also covers
    // sets and properties not read above.
    EXPECT_EQ(written, write(*loaded, false, 0, true));
}

// The standard dictionary with the material package's Tracks limited to one.
Templates::SharedPtr<MetaMetadata::Dictionary> oneTrackDictionary()
{
    // The limit is written into the dictionary object itself, so it goes into a built one and not
    // into the standardDictionary() that other tests load with.
    Templates::SharedPtr<MetaMetadata::Dictionary> dictionary = VelmoraDictionary::buildStandardDictionary();
    VelmoraTest::limitTracks(*dictionary, StructuralMetadataKeys::materialPackage(), 1);
    return dictionary;
}

// Reaching the limit is reported by a null return, not by an exception, and the metadata must look
// as it did before the call.
TEST(Building, FullTracksLimitGivesNullAndNoNewSet)
{
    auto m = emptyMetadata(oneTrackDictionary());
    MaterialPackage* material =
        dynamic_cast<MaterialPackage*>(m->createMetadataSet(StructuralMetadataKeys::materialPackage()));
    ASSERT_NE(nullptr, material);
    TimelineTrack* first = createTimelineTrack(*m, *material, DD::picture(), 1, 1, Types::Position(0),
                                               Templates::Rational<int>(25, 1), 10);
    ASSERT_NE(nullptr, first);
    // Taken after the first track, so it includes the sets which that call made.
    const unsigned long long sets = m->size();
    EXPECT_EQ(nullptr, createTimelineTrack(*m, *material, DD::audio(), 2, 2, Types::Position(0),
                                           Templates::Rational<int>(25, 1), 10));
    EXPECT_EQ(1u, material->tracksCount());
    EXPECT_EQ(sets, m->size());
    // Counting by key as well as in total shows that the refused call left neither a track nor a
    // sequence behind.
    EXPECT_EQ(1u, m->find(StructuralMetadataKeys::timelineTrack()).size());
    EXPECT_EQ(1u, m->find(StructuralMetadataKeys::sequence()).size());
}

} // namespace
