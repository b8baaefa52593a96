/*
 * Checks how a MetadataBuilder adds essence tracks to a source package, settles their lengths once
 * the final position is known, and attaches descriptors. A derived Builder opens the protected
 * calls and sets the edit rate, position and track table that the base class works from. Tracks
 * are first created with a known or open length; updateEssenceTrack, or finish for the tracks in
 * the table, later fills in the lengths from the position. Lengths are in edit units, while lead
 * and duration are given in seconds, with -1 for unknown.
 */
#include "GenericContainer/MetadataBuilder.h"

#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SourcePackage.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/Track.h"
#include "Types/Integers.h"

#include "GCClipTesting.h"
#include "GenericContainerTesting.h"
#include "StandardDictionary.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using GenericContainer::MetadataBuilder;
using Templates::Rational;
namespace DD = DataDefinitionULs;

namespace {

// What a host analyzer derived from the builder does.
class Builder : public MetadataBuilder {
public:
    // base becomes the ID of the first track created, and later tracks count up from it.
    Builder(Metadata::PartitionMetadata& m, SourcePackage* p, MultipleDescriptor* d, unsigned int base,
            Rational<int> lead, Rational<int> duration)
        : MetadataBuilder(m, p, d, 0x15010500, base, lead, duration)
    {
    }
    using MetadataBuilder::convertSecondsToEditUnit;
    using MetadataBuilder::createEssenceTrack;
    using MetadataBuilder::getLastSourceClip;
    using MetadataBuilder::updateEssenceTrack;
    // These setters write inherited state directly, so a test can place the builder at any point
    // of a stream without feeding it essence. Set the rate before creating tracks, since it turns
    // the duration in seconds into edit units.
    void rate(Rational<int> r) { editRate_ = r; }
    void position(long long p) { position_ = p; }
    void track(int i, TimelineTrack* t) { essenceTracks_[i] = t; }
};

long long duration(const StructuralComponent* component) { return component->duration()->value(); }

// metadata is declared before package because the package is created inside it during
// initialization. A test may pass another dictionary to change what the metadata accepts.
struct Fixture {
    explicit Fixture(Templates::SharedPtr<MetaMetadata::Dictionary> dictionary = VelmoraDictionary::standardDictionary())
        : metadata(GenericContainerTesting::headerMetadata(dictionary)),
          package(GenericContainerTesting::sourcePackage(*metadata))
    {
    }
    GenericContainerTesting::MetadataPtr metadata;
    SourcePackage* package;
};

TEST(MetadataBuilder, EssenceTracksTakeConsecutiveIdsAndTheTrackDuration)
{
    Fixture f;
    Builder builder(*f.metadata, f.package, nullptr, 512, Rational<int>(-1), Rational<int>(10));
    builder.rate(Rational<int>(25));
    builder.position(3);
    TimelineTrack* picture = builder.createEssenceTrack(DD::picture(), 7);
    TimelineTrack* sound = builder.createEssenceTrack(DD::audio(), 8);
    ASSERT_TRUE(picture && sound);
    // IDs 512 and 513 are taken, so trackId gives the next free one.
    EXPECT_EQ(514u, builder.trackId());
    EXPECT_EQ(512u, picture->trackID()->value());
    EXPECT_EQ(513u, sound->trackID()->value());
    EXPECT_EQ(8u, sound->trackNumber()->value());
    // The position at creation time becomes the track's origin and also the start of its source
    // clip.
    EXPECT_EQ(3, picture->origin()->value());
    EXPECT_EQ(2u, f.package->tracksCount());
    for (TimelineTrack* track : {picture, sound}) {
        // 10 seconds at 25 units per second make 250. The clip gets the full 250 too, not reduced
        // by its start of 3.
        EXPECT_EQ(250, track->sequence()->duration()->value());
        SourceClip* clip = builder.getLastSourceClip(track->sequence());
        ASSERT_TRUE(clip);
        EXPECT_EQ(3, clip->startPosition()->value());
        EXPECT_EQ(250, duration(clip));
    }
}

TEST(MetadataBuilder, UnknownTrackDurationGivesOpenLengths)
{
    Fixture f;
    // The last argument is the unknown duration; it must come through as a length of -1, not as a
    // number of seconds times the rate.
    Builder builder(*f.metadata, f.package, nullptr, 256, Rational<int>(-1), Rational<int>(-1));
    TimelineTrack* track = builder.createEssenceTrack(DD::audio(), 1);
    ASSERT_TRUE(track);
    EXPECT_EQ(-1, track->sequence()->duration()->value());
    EXPECT_EQ(-1, duration(builder.getLastSourceClip(track->sequence())));
}

// A refused track must not get a source clip nor use up a track ID.
TEST(MetadataBuilder, RefusedTrackGivesNull)
{
    Fixture f(VelmoraTest::oneTrackDictionary());
    Builder builder(*f.metadata, f.package, nullptr, 256, Rational<int>(-1), Rational<int>(1));
    // The one permitted track takes ID 256. After the refusal the next ID is still 257 and the
    // package still holds one track.
    ASSERT_TRUE(builder.createEssenceTrack(DD::picture(), 1));
    EXPECT_EQ(nullptr, builder.createEssenceTrack(DD::audio(), 2));
    EXPECT_EQ(257u, builder.trackId());
    EXPECT_EQ(1u, f.package->tracksCount());
}

TEST(MetadataBuilder, UpdateEssenceTrackSettlesOpenAndKnownLengths)
{
    // With the position at 249, an open length becomes position + 1 minus the lead in edit units:
    // 250 for lead 0, and 250 - 2 = 248 for 2/25 s at 25 per second. The 251 without a lead fits
    // -1 entering the same sum. A known sequence length of 1000 is kept and its clip gets what
    // follows its start, 1000 - 10 = 990.
    struct Case {
        const char* name;
        const Types::UniversalLabel* definition;
        Rational<int> lead;
        long long sequenceDuration;
        long long clipStart;
        long long expectedSequence;
        long long expectedClip;
    } cases[] = {
        {"open picture, lead 0", &DD::picture(), Rational<int>(0), -1, 0, 250, 250},
        {"open picture, no lead", &DD::picture(), Rational<int>(-1), -1, 0, 251, 251},
        {"open sound, lead of 2 units", &DD::audio(), Rational<int>(2, 25), -1, 0, 248, 248},
        {"known sound", &DD::audio(), Rational<int>(0), 1000, 10, 1000, 990},
        {"data is left alone", &DD::data(), Rational<int>(0), -1, 0, -1, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        Builder builder(*f.metadata, f.package, nullptr, 256, c.lead, Rational<int>(-1));
        builder.rate(Rational<int>(25));
        // Built with the package helpers instead of the builder, so that each case can choose the
        // sequence length, clip start and data definition freely.
        TimelineTrack* track = createTimelineTrack(*f.metadata, *f.package, *c.definition, 1, 1,
                                                   Types::Position(0), Rational<int>(25), c.sequenceDuration);
        ASSERT_TRUE(track);
        // 77 matches none of the computed lengths, so a clip that still has it was not updated.
        // The data track relies on this.
        SourceClip* clip = addSourceClip(*f.metadata, track->sequence(), *c.definition, c.clipStart, 77);
        builder.position(249);
        builder.updateEssenceTrack(track);
        EXPECT_EQ(c.expectedSequence, track->sequence()->duration()->value());
        EXPECT_EQ(c.expectedClip, duration(clip));
    }
}

TEST(MetadataBuilder, FinishUpdatesTheTracksOnce)
{
    Fixture f;
    Builder builder(*f.metadata, f.package, nullptr, 256, Rational<int>(0), Rational<int>(-1));
    builder.rate(Rational<int>(25));
    TimelineTrack* track = builder.createEssenceTrack(DD::picture(), 1);
    // finish works on the tracks in this table, so the test enters the new track itself.
    builder.track(0, track);
    builder.position(249);
    builder.finish();
    EXPECT_EQ(250, track->sequence()->duration()->value());
    const Types::Length open(-1);
    // Reopens the length so that a second update would show: position 499 would give 500, while -1
    // proves that finish left the track alone.
    track->sequence()->duration(&open);
    builder.position(499);
    builder.finish();
    EXPECT_EQ(-1, track->sequence()->duration()->value());
}

// Without a multiple descriptor the builder sets the package's descriptor itself. With one, it
// appends each descriptor below it, in call order, and leaves the package's own descriptor as it
// is.
TEST(MetadataBuilder, DescriptorGoesToThePackageOrUnderTheMultipleDescriptor)
{
    Fixture f;
    FileDescriptor* first = dynamic_cast<FileDescriptor*>(
        f.metadata->createMetadataSet(StructuralMetadataKeys::cdciEssenceDescriptor()));
    ASSERT_TRUE(first);
    Builder direct(*f.metadata, f.package, nullptr, 256, Rational<int>(-1), Rational<int>(-1));
    direct.setDescriptorToPackage(first);
    EXPECT_EQ(first, f.package->descriptor());

    MultipleDescriptor* multiple = dynamic_cast<MultipleDescriptor*>(
        f.metadata->createMetadataSet(StructuralMetadataKeys::multipleDescriptor()));
    ASSERT_TRUE(multiple);
    // The test puts the multiple descriptor in the package before the builder is used; the builder
    // is merely told about it.
    f.package->descriptor(multiple);
    Builder nested(*f.metadata, f.package, multiple, 256, Rational<int>(-1), Rational<int>(-1));
    nested.setDescriptorToPackage(first);
    FileDescriptor* second = dynamic_cast<FileDescriptor*>(
        f.metadata->createMetadataSet(StructuralMetadataKeys::waveAudioEssenceDescriptor()));
    nested.setDescriptorToPackage(second);
    EXPECT_EQ(multiple, f.package->descriptor());
    ASSERT_EQ(2u, multiple->subDescriptorsCount());
    EXPECT_EQ(first, multiple->subDescriptor(0));
    EXPECT_EQ(second, multiple->subDescriptor(1));
}

// Fractions are cut off, not rounded: half a second at 25 gives 12.5 and so 12, and one second at
// 30000/1001 gives 29.97 and so 29. A negative time stays -1 instead of becoming -25. The last
// product is above 2,147,483,647, the largest signed 32-bit value, so the multiplication has to be
// done in a wider type.
TEST(MetadataBuilder, SecondsToEditUnits)
{
    EXPECT_EQ(-1, Builder::convertSecondsToEditUnit(Rational<int>(-1), Rational<int>(25)));
    EXPECT_EQ(12, Builder::convertSecondsToEditUnit(Rational<int>(1, 2), Rational<int>(25)));
    EXPECT_EQ(29, Builder::convertSecondsToEditUnit(Rational<int>(1), Rational<int>(30000, 1001)));
    // A day of 48 kHz samples does not fit 32 bits.
    EXPECT_EQ(4147200000LL, Builder::convertSecondsToEditUnit(Rational<int>(86400), Rational<int>(48000)));
}

} // namespace
