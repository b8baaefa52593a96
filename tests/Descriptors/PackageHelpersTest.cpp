// The package and preface functions on header metadata built for each case.
#include "DictionaryBuilder.h"
#include "HeaderMetadataTesting.h"
#include "StandardDictionary.h"
#include "TestSupport.h"

#include "Exceptions/Exceptions.h"
#include "Metadata/MetadataSetFactory.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/EssenceContainerData.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Locators.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/PictureDescriptors.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SoundDescriptors.h"
#include "Metadata/Structural/Structural.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/Track.h"
#include "Types/UUID.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using Metadata::PartitionMetadata;
using Seconds = Templates::Rational<long long>;
namespace Keys = StructuralMetadataKeys;
namespace DD = DataDefinitionULs;

namespace {

// The key chooses the class that gets created, so C has to match it or be one of its bases. A
// mismatch fails the test but still returns null, because a fatal assertion cannot be used in a
// function that returns a value.
template <typename C> C* make(PartitionMetadata& m, const KLV::Key& key)
{
    C* set = dynamic_cast<C*>(m.createMetadataSet(key));
    EXPECT_NE(nullptr, set);
    return set;
}

// An essence container label told apart by its last byte.
Types::UniversalLabel container(unsigned char last)
{
    unsigned char bytes[16] = {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01,
                               0x0d, 0x01, 0x03, 0x01, 0x02, 0x01, 0x01, 0x00};
    // Labels from this function differ in this byte alone, so container(1) and container(2)
    // compare unequal while the other fifteen bytes agree.
    bytes[15] = last;
    return Types::UniversalLabel(bytes);
}

// Header metadata with a preface, a content storage and one source package.
struct Built {
    // The metadata has to stay the first member: members are initialised in declaration order, and
    // the three sets below are created from it.
    std::unique_ptr<PartitionMetadata> m =
        HeaderMetadataTesting::emptyMetadata(VelmoraDictionary::standardDictionary());
    Preface* preface = make<Preface>(*m, Keys::preface());
    ContentStorage* storage = make<ContentStorage>(*m, Keys::contentStorage());
    SourcePackage* package = make<SourcePackage>(*m, Keys::sourcePackage());

    // Links the sets into the chain the tested functions follow, from preface to content storage
    // to package. The package gets a UID because isExternalEssence throws InvalidFormat for a
    // package without one.
    Built()
    {
        preface->contentStorage(storage);
        unsigned char b[32] = {0x06, 0x0a, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x05, 0x01, 0x01, 0x0d, 0x20, 0x13};
        b[31] = 7;
        const Types::UMID32 uid(b);
        package->packageUID(&uid);
        storage->appendPackage(package);
    }

    // A timeline track of the package; a duration of -2 leaves none.
    TimelineTrack* track(unsigned id, const Types::UniversalLabel& definition, int num = 25, int den = 1,
                         long long origin = 0, long long duration = 10)
    {
        TimelineTrack* t = make<TimelineTrack>(*m, Keys::timelineTrack());
        const Types::UInt32 trackID(id);
        const Types::Rational rate(num, den);
        const Types::Position start(origin);
        t->trackID(&trackID);
        t->editRate(&rate);
        t->origin(&start);
        Sequence* sequence = make<Sequence>(*m, Keys::sequence());
        sequence->dataDefinition(&definition);
        const Types::Length length(duration);
        // A duration of -1 is written into the sequence as a value, while -2 leaves the element
        // out altogether. The test of unknown durations needs both forms.
        if (duration != -2)
            sequence->duration(&length);
        t->sequence(sequence);
        package->addTrack(package->tracksCount(), t);
        return t;
    }

    // Adds a track whose sequence holds one timecode component. The track ID is fixed at 9, so a
    // case should call this at most once per package and keep its other tracks off that number.
    TimecodeComponent* timecode(int num, int den, long long start, bool drop)
    {
        TimelineTrack* t = track(9, DD::timecode12MInactive(), num, den);
        TimecodeComponent* tc = make<TimecodeComponent>(*m, Keys::timecodeComponent());
        const Types::Position first(start);
        const Types::Boolean dropFrame(drop);
        tc->startTimecode(&first);
        tc->dropFrame(&dropFrame);
        t->sequence()->addStructuralComponent(0, tc);
        return tc;
    }

    // Tells a missing BodySID from a BodySID of zero: a null pointer leaves the element out, a
    // pointer to 0 writes it with the value 0. The set is linked to the package and added to the
    // storage in either case.
    void essenceData(const unsigned* bodySID)
    {
        EssenceContainerData* data = make<EssenceContainerData>(*m, Keys::essenceContainerData());
        data->linkedPackage(package);
        const Types::UInt32 sid(bodySID ? *bodySID : 0);
        if (bodySID)
            data->bodySID(&sid);
        storage->appendEssenceContainerData(data);
    }
};

// Creates a descriptor with its container label but does not attach it to the package; the caller
// does that, directly or through a multiple descriptor. A negative linked value leaves the track
// link unset. Any other value is a track ID, and that track must have been added beforehand.
template <typename C>
C* fileDescriptor(Built& b, const KLV::Key& key, const Types::UniversalLabel& label, int linked)
{
    C* d = make<C>(*b.m, key);
    d->essenceContainer(&label);
    if (linked >= 0)
        d->linkedTrack(b.package->track(Types::UInt32(static_cast<unsigned>(linked))));
    return d;
}

// Track 1 runs for 100 / 25 = 4 s, and track 2 from 25 / 25 = 1 s to (25 + 50) / 25 = 3 s. The
// package lasts as long as the longer essence track. The descriptive track would give 1000 / 25 =
// 40 s if it were counted.
TEST(PackageHelpers, TwoTracksLastFourSeconds)
{
    Built b;
    b.track(1, DD::picture(), 25, 1, 0, 100);
    b.track(2, DD::audio(), 25, 1, 25, 50);
    b.track(3, DD::descriptiveMetadata(), 25, 1, 0, 1000); // no essence: not counted
    Templates::list<TimelineTrack*> tracks;
    getAllEssenceTracks(*b.package, tracks);
    EXPECT_EQ(2u, tracks.size());
    getAllTimelineTracks(*b.package, tracks);
    EXPECT_EQ(5u, tracks.size()); // appended, not cleared
    Seconds start, end;
    ASSERT_TRUE(trackBoundsInSeconds(dynamic_cast<TimelineTrack*>(b.package->track(1u)), start, end));
    EXPECT_EQ(Seconds(1), start);
    EXPECT_EQ(Seconds(3), end);
    EXPECT_EQ(Seconds(4), packageDurationInSeconds(*b.package));
    // No timecode track: no timecodes.
    EXPECT_FALSE(packageDurationAsTimeCode(*b.package).isDefined());
    EXPECT_FALSE(startTimecode(*b.package).isDefined());

    // At 25 frames per second, 90000 frames are 3600 s, hence a start of one hour. Adding this
    // track is also what makes the duration available as a timecode, as the two checks above show.
    b.timecode(25, 1, 90000, false);
    const Utils::TimeCode duration = packageDurationAsTimeCode(*b.package);
    ASSERT_TRUE(duration.isDefined());
    EXPECT_EQ(25, duration.frameRate());
    EXPECT_EQ(4, duration.seconds());
    EXPECT_EQ(0, duration.frames());
    const Utils::TimeCode start2 = startTimecode(*b.package);
    EXPECT_EQ(1, start2.hours());
    EXPECT_EQ(0, start2.minutes());
}

TEST(PackageHelpers, NtscTimecodeIsBase30DropFrame)
{
    Built b;
    b.track(1, DD::picture(), 30000, 1001, 0, 300);
    b.timecode(30000, 1001, 900, true);
    const Utils::TimeCode start = startTimecode(*b.package);
    // The expected value comes from the same TimeCode class, so the test checks that the frame
    // count, the base and the drop flag are handed over correctly, not the drop-frame arithmetic
    // itself.
    const Utils::TimeCode expected(30, 900, true);
    ASSERT_TRUE(start.isDefined());
    EXPECT_EQ(30, start.frameRate());
    EXPECT_TRUE(start.dropFrame());
    EXPECT_EQ(expected.hours(), start.hours());
    EXPECT_EQ(expected.minutes(), start.minutes());
    EXPECT_EQ(expected.seconds(), start.seconds());
    EXPECT_EQ(expected.frames(), start.frames());
    // 300 frames at 30000/1001 last 10.01 s, 300 frames again at base 30.
    EXPECT_EQ(Seconds(1001, 100), packageDurationInSeconds(*b.package));
    const Utils::TimeCode duration = packageDurationAsTimeCode(*b.package);
    const Utils::TimeCode frames300(30, 300, true);
    EXPECT_EQ(frames300.seconds(), duration.seconds());
    EXPECT_EQ(frames300.frames(), duration.frames());
}

// Each case spoils either the duration or the edit rate. Bounds and durations must then report
// failure through false, -1 or an undefined timecode, and must not divide by zero or throw.
TEST(PackageHelpers, UnknownDurationsAndZeroEditRates)
{
    struct Case {
        const char* name;
        int num, den;
        long long duration;
    };
    const Case cases[] = {
        {"duration -1", 25, 1, -1},      {"no duration", 25, 1, -2}, {"zero numerator", 0, 1, 10},
        {"zero denominator", 25, 0, 10}, {"zero rate", 0, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Built b;
        TimelineTrack* t = b.track(1, DD::picture(), c.num, c.den, 0, c.duration);
        b.timecode(c.num, c.den, 0, false);
        // The bounds start at values that none of the cases would compute, so a write to either
        // output before the failure would show.
        Seconds start(5), end(6);
        EXPECT_FALSE(trackBoundsInSeconds(t, start, end));
        EXPECT_EQ(Seconds(5), start); // untouched
        EXPECT_EQ(Seconds(6), end);
        EXPECT_EQ(Seconds(-1), packageDurationInSeconds(*b.package));
        EXPECT_FALSE(packageDurationAsTimeCode(*b.package).isDefined());
        // The start timecode does not depend on the duration. It stays defined in the first two
        // cases, where only the duration is unknown, and is undefined as soon as either half of
        // the rate is zero.
        EXPECT_EQ(c.num != 0 && c.den != 0, startTimecode(*b.package).isDefined());
    }
    // A package without tracks has the same unknown duration of -1, and a null track is answered
    // with false, not with an exception.
    Built none;
    EXPECT_EQ(Seconds(-1), packageDurationInSeconds(*none.package));
    Seconds s, e;
    EXPECT_FALSE(trackBoundsInSeconds(nullptr, s, e));
}

// The track is completed one step at a time, so each call gets past the previous check and stops
// at the next. The expected messages begin with the text of the failed condition, so rewording a
// condition in isDropFrame changes them too.
TEST(PackageHelpers, IsDropFrameNamesWhatIsMissing)
{
    using Exceptions::InvalidFormat;
    Built b;
    TimelineTrack* t = make<TimelineTrack>(*b.m, Keys::timelineTrack());
    EXPECT_THROW_MESSAGE(isDropFrame(t), InvalidFormat, "seq != 0: Timecode track has no sequence");
    Sequence* seq = make<Sequence>(*b.m, Keys::sequence());
    t->sequence(seq);
    EXPECT_THROW_MESSAGE(isDropFrame(t), InvalidFormat,
                         "count != 0: Timecode track has no timecode components");
    SourceClip* clip = make<SourceClip>(*b.m, Keys::sourceClip());
    seq->addStructuralComponent(0, clip);
    EXPECT_THROW_MESSAGE(isDropFrame(t), InvalidFormat, "tc != 0: Timecode component has invalid type");
    // The UID is copied first because the clip must not be used once its set has been removed. The
    // sequence itself is left alone: it still counts one component, but that reference no longer
    // resolves, which is a different error from an empty sequence.
    const Types::UUID clipUID(*clip->instanceUID());
    EXPECT_TRUE(b.m->removeMetadataSet(clipUID));
    EXPECT_THROW_MESSAGE(isDropFrame(t), InvalidFormat,
                         "component != 0: Timecode track has no timecode components");
    // The dangling entry has to go, otherwise it would remain in the sequence beside the timecode
    // component added next.
    seq->removeStructuralComponent(0);
    TimecodeComponent* tc = make<TimecodeComponent>(*b.m, Keys::timecodeComponent());
    seq->addStructuralComponent(0, tc);
    EXPECT_THROW_MESSAGE(isDropFrame(t), InvalidFormat,
                         "b != 0: Timecode component does not have the 'dropFrame' element");
    const Types::Boolean yes(true);
    tc->dropFrame(&yes);
    EXPECT_TRUE(isDropFrame(t));
    // A null track is reported as InvalidValue, an error in the argument, while gaps in the
    // metadata above are InvalidFormat.
    EXPECT_THROW(isDropFrame(nullptr), Exceptions::InvalidValue);
}

// The first half uses a single descriptor on the package, the second a multiple descriptor whose
// parts are linked to tracks. An unlinked descriptor is accepted for any track ID, but only while
// the package has exactly one track.
TEST(PackageHelpers, FileDescriptorForTrack)
{
    Built b;
    b.track(1, DD::picture());
    FileDescriptor* plain =
        fileDescriptor<CDCIEssenceDescriptor>(b, Keys::cdciEssenceDescriptor(), container(1), -1);
    b.package->descriptor(plain);
    EXPECT_EQ(plain, fileDescriptorForTrack(*b.package, 1));
    EXPECT_EQ(plain, fileDescriptorForTrack(*b.package, 42)); // the only track's
    // The second track carries timecode and no essence, yet it already ends the single-track rule:
    // the unlinked descriptor no longer matches track 1. Once linked, it is found for track 1 and
    // for no other ID tried here.
    b.track(2, DD::timecode12MActive());
    EXPECT_EQ(nullptr, fileDescriptorForTrack(*b.package, 1));
    plain->linkedTrack(b.package->track(Types::UInt32(1)));
    EXPECT_EQ(plain, fileDescriptorForTrack(*b.package, 1));
    EXPECT_EQ(nullptr, fileDescriptorForTrack(*b.package, 2));

    Built multi;
    multi.track(1, DD::picture());
    multi.track(2, DD::audio());
    MultipleDescriptor* m = make<MultipleDescriptor>(*multi.m, Keys::multipleDescriptor());
    FileDescriptor* picture =
        fileDescriptor<CDCIEssenceDescriptor>(multi, Keys::cdciEssenceDescriptor(), container(1), 1);
    FileDescriptor* sound = fileDescriptor<WAVEAudioEssenceDescriptor>(
        multi, Keys::waveAudioEssenceDescriptor(), container(2), 2);
    m->addSubDescriptor(0, picture);
    m->addSubDescriptor(1, sound);
    multi.package->descriptor(m);
    // The sound descriptor is second in the list, so finding it for track 2 shows that the link
    // decides and not the position. Track 3 has no descriptor linked to it and gives null.
    EXPECT_EQ(sound, fileDescriptorForTrack(*multi.package, 2));
    EXPECT_EQ(picture, fileDescriptorForTrack(*multi.package, 1));
    EXPECT_EQ(nullptr, fileDescriptorForTrack(*multi.package, 3));
    EXPECT_EQ(container(2),
              *essenceULOfTrack(*multi.package, dynamic_cast<TimelineTrack*>(multi.package->track(1u))));
    EXPECT_EQ(nullptr, essenceULOfTrack(*multi.package, nullptr));
}

// None of the descriptors is linked to a track and there are two tracks, so the label can only be
// found by matching the kind of descriptor to the track's data definition. That works when exactly
// one descriptor fits; with two sound descriptors the result is null.
TEST(PackageHelpers, EssenceLabelByDataDefinition)
{
    struct Case {
        const char* name;
        bool secondIsSound;
        const Types::UniversalLabel* expected; // for the audio track
    };
    // The table below keeps a pointer to this label, so it has to be a named object that outlives
    // the loop. A null pointer in the table stands for an ambiguous result.
    const Types::UniversalLabel soundLabel = container(2);
    const Case cases[] = {{"two sound descriptors", true, nullptr},
                          {"sound and picture", false, &soundLabel}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Built b;
        TimelineTrack* audio = b.track(1, DD::audio());
        TimelineTrack* other = b.track(2, c.secondIsSound ? DD::audio() : DD::picture());
        MultipleDescriptor* m = make<MultipleDescriptor>(*b.m, Keys::multipleDescriptor());
        m->addSubDescriptor(0, fileDescriptor<GenericSoundEssenceDescriptor>(
                                   b, Keys::genericSoundEssenceDescriptor(), soundLabel, -1));
        if (c.secondIsSound)
            m->addSubDescriptor(1, fileDescriptor<AES3AudioEssenceDescriptor>(
                                       b, Keys::aes3AudioEssenceDescriptor(), container(3), -1));
        else
            m->addSubDescriptor(
                1, fileDescriptor<MPEG2VideoDescriptor>(b, Keys::mpeg2VideoDescriptor(), container(4), -1));
        b.package->descriptor(m);
        const Types::UniversalLabel* found = essenceULOfTrack(*b.package, audio);
        if (c.expected) {
            ASSERT_NE(nullptr, found);
            EXPECT_EQ(*c.expected, *found);
            EXPECT_EQ(container(4), *essenceULOfTrack(*b.package, other));
        } else {
            // Both tracks are audio here, so the two sound descriptors are equally ambiguous for
            // each of them.
            EXPECT_EQ(nullptr, found);
            EXPECT_EQ(nullptr, essenceULOfTrack(*b.package, other));
        }
    }
}

// The inner descriptor holds two sound descriptors and the outer one adds a third. Ambiguity found
// inside has to be kept on the way out: if the inner null were taken for "no match", container(3)
// would look like the only match and be returned.
TEST(PackageHelpers, TwoMatchesInANestedMultipleDescriptorAreAmbiguous)
{
    Built b;
    TimelineTrack* audio = b.track(1, DD::audio());
    b.track(2, DD::audio());
    MultipleDescriptor* outer = make<MultipleDescriptor>(*b.m, Keys::multipleDescriptor());
    MultipleDescriptor* inner = make<MultipleDescriptor>(*b.m, Keys::multipleDescriptor());
    inner->addSubDescriptor(0, fileDescriptor<GenericSoundEssenceDescriptor>(
                                   b, Keys::genericSoundEssenceDescriptor(), container(1), -1));
    inner->addSubDescriptor(1, fileDescriptor<GenericSoundEssenceDescriptor>(
                                   b, Keys::genericSoundEssenceDescriptor(), container(2), -1));
    outer->addSubDescriptor(0, inner);
    outer->addSubDescriptor(1, fileDescriptor<WAVEAudioEssenceDescriptor>(
                                   b, Keys::waveAudioEssenceDescriptor(), container(3), -1));
    b.package->descriptor(outer);
    EXPECT_EQ(nullptr, essenceULOfTrack(*b.package, audio));
}

// Essence counts as external when a locator is present, on the descriptor or on a sub-descriptor,
// and no essence container data gives the package a nonzero BodySID. A missing BodySID, a BodySID
// of 0 and missing container data all give the same answer.
TEST(PackageHelpers, ExternalEssence)
{
    const unsigned zero = 0, one = 1;
    struct Case {
        const char* name;
        bool locators;    // on the descriptor (or its sub-descriptor)
        bool viaMultiple; // locators only on a sub-descriptor
        int essenceData;  // -1 none, 0 without BodySID, 1 BodySID 0, 2 BodySID 1
        bool external;
    };
    const Case cases[] = {
        {"locators, BodySID 0", true, false, 1, true},
        {"locators, BodySID 1", true, false, 2, false},
        {"locators, no essence container data", true, false, -1, true},
        {"locators, no BodySID", true, false, 0, true},
        {"no locators", false, false, -1, false},
        {"locators on a sub-descriptor", true, true, -1, true},
        {"sub-descriptors without locators", false, true, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Built b;
        b.track(1, DD::audio());
        FileDescriptor* file = fileDescriptor<WAVEAudioEssenceDescriptor>(
            b, Keys::waveAudioEssenceDescriptor(), container(2), -1);
        if (c.locators)
            file->addLocator(0, make<NetworkLocator>(*b.m, Keys::networkLocator()));
        if (c.viaMultiple) {
            MultipleDescriptor* m = make<MultipleDescriptor>(*b.m, Keys::multipleDescriptor());
            m->addSubDescriptor(0, file);
            b.package->descriptor(m);
        } else
            b.package->descriptor(file);
        // A value of -1 adds no set. Otherwise 0 passes null, 1 passes the address of zero and 2
        // the address of one, matching the meanings listed in the struct.
        if (c.essenceData >= 0)
            b.essenceData(c.essenceData == 0 ? nullptr : c.essenceData == 1 ? &zero : &one);
        // The first function asks about one package and the second about the whole metadata. They
        // have to agree because the metadata holds just this one package.
        EXPECT_EQ(c.external, isExternalEssence(*b.m, *b.package));
        EXPECT_EQ(c.external, hasExternalEssence(*b.m));
    }
}

// The outer descriptor contains the inner one, which refers back to the outer one twice. A walk
// that did not remember where it had been would never return, and two back references would also
// multiply the visits on each lap.
TEST(PackageHelpers, CyclicMultipleDescriptorsEndTheWalk)
{
    Built b;
    TimelineTrack* audio = b.track(1, DD::audio());
    b.track(2, DD::audio());
    MultipleDescriptor* outer = make<MultipleDescriptor>(*b.m, Keys::multipleDescriptor());
    MultipleDescriptor* inner = make<MultipleDescriptor>(*b.m, Keys::multipleDescriptor());
    outer->addSubDescriptor(0, inner);
    inner->addSubDescriptor(0, outer);
    inner->addSubDescriptor(1, outer);
    b.package->descriptor(outer);
    // With only the cycle present there is neither a locator nor a sound descriptor to find, so
    // the first check is that both walks end with an empty result.
    EXPECT_FALSE(isExternalEssence(*b.m, *b.package));
    EXPECT_EQ(nullptr, essenceULOfTrack(*b.package, audio));
    // A sound descriptor behind the cycle is found once, not once per lap.
    inner->addSubDescriptor(2, fileDescriptor<GenericSoundEssenceDescriptor>(
                                   b, Keys::genericSoundEssenceDescriptor(), container(2), -1));
    ASSERT_NE(nullptr, essenceULOfTrack(*b.package, audio));
    EXPECT_EQ(container(2), *essenceULOfTrack(*b.package, audio));
    // The locator sits on entry 2, after both back references. Meeting a descriptor already
    // visited must therefore skip that entry only, and the walk has to go on with the entries
    // after it.
    inner->subDescriptor(2)->addLocator(0, make<TextLocator>(*b.m, Keys::textLocator()));
    EXPECT_TRUE(isExternalEssence(*b.m, *b.package));
}

TEST(PackageHelpers, PrefaceFunctions)
{
    Built b;
    // The two functions treat a missing value differently: a preface without an operational
    // pattern throws NotFound, while one without essence containers gives an empty batch.
    EXPECT_THROW(operationalPattern(*b.m), Exceptions::NotFound);
    EXPECT_EQ(0u, essenceContainers(*b.m)->size());
    const Types::UniversalLabel op(VelmoraTest::label("06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.09.00"));
    b.preface->operationalPattern(&op);
    EXPECT_EQ(op, operationalPattern(*b.m));
    b.preface->appendEssenceContainer(container(5));
    b.preface->appendEssenceContainer(container(6));
    Templates::auto_ptr<Types::Batch> labels = essenceContainers(*b.m);
    // The labels come back in the order they were appended, so index 1 is container(6), and each
    // element is the 16 bytes of a universal label.
    ASSERT_EQ(2u, labels->size());
    EXPECT_EQ(16u, labels->elementSize());
    EXPECT_EQ(container(6), dynamic_cast<const Types::UniversalLabel&>(labels->at(1)));

    // Passing null takes the link to the storage away. The descriptor gets a locator so that the
    // answer depends on the essence container data, which is reached through that storage.
    b.preface->contentStorage(nullptr);
    FileDescriptor* file = fileDescriptor<FileDescriptor>(b, Keys::fileDescriptor(), container(1), -1);
    file->addLocator(0, make<NetworkLocator>(*b.m, Keys::networkLocator()));
    b.package->descriptor(file);
    EXPECT_THROW_MESSAGE(isExternalEssence(*b.m, *b.package), Exceptions::InvalidFormat,
                         "contentStorage != 0: Preface has no ContentStorage");
    EXPECT_THROW_MESSAGE(hasExternalEssence(*b.m), Exceptions::InvalidFormat,
                         "contentStorage != 0: Preface has no ContentStorage");
    // The storage is put back so that the missing packageUID is the only thing wrong in the next
    // check.
    b.preface->contentStorage(b.storage);
    SourcePackage* anonymous = make<SourcePackage>(*b.m, Keys::sourcePackage());
    anonymous->descriptor(file);
    EXPECT_THROW_MESSAGE(isExternalEssence(*b.m, *anonymous), Exceptions::InvalidFormat,
                         "package.packageUID () != 0: Package has no packageUID");

    // This metadata has no preface at all, and here essenceContainers throws as well instead of
    // returning an empty batch.
    auto empty = HeaderMetadataTesting::emptyMetadata(VelmoraDictionary::standardDictionary());
    EXPECT_THROW(operationalPattern(*empty), Exceptions::NotFound);
    EXPECT_THROW(essenceContainers(*empty), Exceptions::NotFound);
}

// Has the signature registerCreator expects and builds the base class for whatever key it is
// given. The set then carries the preface key but fails a cast to Preface.
Metadata::MetadataSet* plainSet(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                                Metadata::MetadataSetOwner* owner)
{
    return new Metadata::MetadataSet(key, definition, owner);
}

TEST(PackageHelpers, APrefaceKeyedSetThatIsNoPrefaceIsNotFound)
{
    // The factory is reached through a shared instance, so this replacement affects every set
    // created with the preface key until the creator is registered again.
    Metadata::MetadataSetFactory::instance().registerCreator(Keys::preface(), &plainSet);
    auto m = HeaderMetadataTesting::emptyMetadata(VelmoraDictionary::standardDictionary());
    Metadata::MetadataSet* set = m->createMetadataSet(Keys::preface());
    // This has to come after the plain set is created and before the first ASSERT. A failed ASSERT
    // leaves the test at once, and later tests would otherwise get plain sets in place of
    // prefaces.
    initialize(); // the Preface creator again
    ASSERT_NE(nullptr, set);
    EXPECT_EQ(nullptr, dynamic_cast<Preface*>(set));
    SourcePackage* package = make<SourcePackage>(*m, Keys::sourcePackage());
    FileDescriptor* file = make<FileDescriptor>(*m, Keys::fileDescriptor());
    file->addLocator(0, make<TextLocator>(*m, Keys::textLocator()));
    package->descriptor(file);
    // The package has no packageUID either, yet NotFound is expected and not InvalidFormat, so the
    // search for the preface has to come before the check of the UID.
    EXPECT_THROW(operationalPattern(*m), Exceptions::NotFound);
    EXPECT_THROW(essenceContainers(*m), Exceptions::NotFound);
    EXPECT_THROW(hasExternalEssence(*m), Exceptions::NotFound);
    EXPECT_THROW(isExternalEssence(*m, *package), Exceptions::NotFound);
    // Confirms that the normal creator is back, so that tests running after this one get a real
    // Preface again.
    EXPECT_NE(nullptr, dynamic_cast<Preface*>(m->createMetadataSet(Keys::preface())));
}

} // namespace
