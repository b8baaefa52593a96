// The proxies: durations computed at update, track order and names, and
// the checks of every clip's source track.
#include "OPBuilderTesting.h"
#include "TestSupport.h"

#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SourceClip.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
#include "Metadata/Structural/TimecodeComponent.h"
#include "OPBuilders/MaterialPackageProxy.h"
#include "OPBuilders/TrackProxy.h"
#include "Types/Integers.h"
#include "Types/Rational.h"
#include "Types/UTF16String.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace OPBuilderTesting;
using OPBuilders::GenericOPBuilder;
using OPBuilders::MaterialPackageProxy;
using OPBuilders::TrackProxy;
namespace Keys = Metadata::Structural::StructuralMetadataKeys;
namespace DD = Metadata::Structural::DataDefinitionULs;

namespace {

// One row of the duration table. The source and the material track can run at different rates, so
// one length in seconds gives different numbers for clip and timecode. The value -1 stands for an
// indefinite length, both in the source and in the expected results.
struct DurationCase {
    const char* name;
    SourceTrack source;
    int trackRate;      // of the material track, 0: taken from the source
    long long origin;   // of the material track
    long long clip;     // expected SourceClip Duration
    long long sequence; // expected material sequence Duration
    long long timecode; // expected timecode Duration at 25/1
};

// The first row lasts 10 / 25 = 0.4 s, which is 20 units at 50 and 10 units at 25. The second
// lasts 3 * 1001 / 30000 = 0.1001 s, or 2.5025 units at 25, and is expected as 3: a partial unit
// counts as a whole one. The third lasts 1 ms, a fortieth of a timecode unit, and still takes 1.
// In the last row the indefinite -1 passes through to the clip, the sequence and the timecode.
const DurationCase DURATION_CASES[] = {
    {"10 units at 25 on a 50 track", picture(10, 25), 50, 0, 20, 20, 10},
    {"3 units at 30000/1001 on a 25 track", picture(3, 30000, 1001), 25, 0, 3, 3, 3},
    {"rate taken from the source", sound(48, 48000), 0, 0, 48, 48, 1},
    {"indefinite source", picture(-1, 25), 0, 0, -1, -1, -1},
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of DurationCase. Without it a failing row would be shown as a dump of its bytes.
void PrintTo(const DurationCase& c, std::ostream* os)
{
    *os << c.name;
}

class DurationTable : public testing::TestWithParam<DurationCase> {};

// Each row gets one source track, one material track and one clip. The durations are read after
// update, because that is the step that computes them.
TEST_P(DurationTable, ComputesDurationsAtUpdate)
{
    const DurationCase& c = GetParam();
    Utils::Test::DeterministicScope deterministic;
    std::unique_ptr<GenericOPBuilder> builder = genericBuilder();
    FilePackage p = addFilePackage(*builder->metadata(), 1, {c.source}, containerLabel(1));
    MaterialPackageProxy* m = builder->createMaterialPackage(startTimecode(), rate(25));
    // For a row with rate 0 this value is built but not used: the next line passes a null pointer
    // instead, and the track takes its rate from the clip's source.
    const Templates::Rational<int> trackRate(c.trackRate, 1);
    TrackProxy* t = m->addTrack(c.origin, c.trackRate != 0 ? &trackRate : nullptr);
    t->addClip(p.package, p.tracks[0]);
    builder->update();
    EXPECT_EQ(c.clip, clipDuration(*t->track(), 0));
    EXPECT_EQ(c.sequence, duration(*t->track()));
    EXPECT_EQ(c.timecode, timecodeDuration(*m->package()));
    const Metadata::Structural::SourceClip* clip =
        dynamic_cast<const Metadata::Structural::SourceClip*>(t->track()->sequence()->structuralComponent(0));
    // A clip added whole starts at 0 of its source. It refers to that source by package UID and
    // track ID and not by pointer, so both are compared by value.
    EXPECT_EQ(0, clip->startPosition()->value());
    EXPECT_EQ(*p.package->packageUID(), *clip->sourcePackageUID());
    EXPECT_EQ(1u, clip->sourceTrack()->value());
    EXPECT_EQ(*c.source.dataDefinition, *t->track()->sequence()->dataDefinition());
    // Mirrors the choice made at addTrack: the row's own rate if it has one, otherwise the rate of
    // the source, for example 48000/1 in the third row.
    const Templates::Rational<int> expectedRate =
        c.trackRate != 0 ? trackRate : Templates::Rational<int>(c.source.rateNumerator, c.source.rateDenominator);
    EXPECT_EQ(expectedRate, t->track()->editRate()->value());
    // A second update computes the same.
    builder->update();
    // In the first row this stays 20; a total carried over from the first update would give 40.
    EXPECT_EQ(c.sequence, duration(*t->track()));
}

// GoogleTest accepts only letters, digits and underscores in the name of a parameterised test. The
// row names contain spaces and a slash, so they go through caseName first.
INSTANTIATE_TEST_SUITE_P(Cases, DurationTable, testing::ValuesIn(DURATION_CASES),
                         [](const testing::TestParamInfo<DurationCase>& info) { return caseName(info.param.name); });

// The two tracks differ in rate and origin, so their ends can be compared only after both are
// converted to seconds. The timecode has to reach the later of the two ends.
TEST(Proxies, OriginsEnterTheSpanInSeconds)
{
    Utils::Test::DeterministicScope deterministic;
    std::unique_ptr<GenericOPBuilder> builder = genericBuilder();
    FilePackage p = addFilePackage(*builder->metadata(), 1, {picture(10, 25), sound(480, 48000)}, containerLabel(1));
    MaterialPackageProxy* m = builder->createMaterialPackage(startTimecode(), rate(25));
    // 0 s to 0.4 s at 25/1; 48000 units of origin at 48000/1 start at 1 s and
    // end at 1.01 s.
    m->addTrack(0, nullptr)->addClip(p.package, p.tracks[0]);
    m->addTrack(48000, nullptr)->addClip(p.package, p.tracks[1]);
    builder->update();
    // The first track alone would give 0.4 * 25 = 10 units, and the second without its origin just
    // one. With the origin, 1.01 * 25 = 25.25 is rounded up.
    EXPECT_EQ(26, timecodeDuration(*m->package())); // ceil(1.01 * 25)
}

// A whole clip takes its length from the source track at update, while a sub clip keeps the start
// and length it was given. The sequence duration is the sum of both.
TEST(Proxies, SubClipsAndSeveralClips)
{
    Utils::Test::DeterministicScope deterministic;
    std::unique_ptr<GenericOPBuilder> builder = genericBuilder();
    FilePackage p = addFilePackage(*builder->metadata(), 1, {picture(100, 25)}, containerLabel(1));
    MaterialPackageProxy* m = builder->createMaterialPackage(startTimecode(), rate(25));
    TrackProxy* t = m->addTrack(0, nullptr);
    t->addClip(p.package, p.tracks[0]);
    // The last two arguments are the start position, 30, and the length, 7. Source and material
    // track both run at 25/1 here, so the numbers come back unconverted.
    t->addSubClip(p.package, p.tracks[0], 30, 7);
    builder->update();
    EXPECT_EQ(100, clipDuration(*t->track(), 0));
    EXPECT_EQ(7, clipDuration(*t->track(), 1));
    const Metadata::Structural::SourceClip* sub =
        dynamic_cast<const Metadata::Structural::SourceClip*>(t->track()->sequence()->structuralComponent(1));
    EXPECT_EQ(30, sub->startPosition()->value());
    EXPECT_EQ(107, duration(*t->track()));
    EXPECT_EQ(107, timecodeDuration(*m->package()));
}

// Covers two kinds of empty package, one with just its timecode track and one with a material
// track that has no clip. Update has to accept both and report their timecode as indefinite.
TEST(Proxies, TracksWithoutClips)
{
    Utils::Test::DeterministicScope deterministic;
    std::unique_ptr<GenericOPBuilder> builder = genericBuilder();
    MaterialPackageProxy* empty = builder->createMaterialPackage(startTimecode(), rate(25));
    MaterialPackageProxy* m = builder->createMaterialPackage(startTimecode(), rate(25));
    TrackProxy* t = m->addTrack(0, nullptr);
    builder->update();
    EXPECT_EQ(-1, timecodeDuration(*empty->package()));
    EXPECT_EQ(-1, timecodeDuration(*m->package()));
    // Created with a null rate, the track holds -1/1 as a placeholder until a first clip brings a
    // rate, and update leaves the placeholder alone.
    EXPECT_EQ(Templates::Rational<int>(-1, 1), t->track()->editRate()->value());
    EXPECT_EQ("00.00.00.00.00.00.00.00.00.00.00.00.00.00.00.00", text(*t->track()->sequence()->dataDefinition()));
    // The sequence has no duration property at all here, which differs from a property holding -1
    // as in the indefinite row of the table above.
    EXPECT_EQ(nullptr, t->track()->sequence()->duration());
}

// Material tracks in creation order named and numbered from 1, the timecode
// track last; addTracksFrom skips the timecode track of its source.
TEST(Proxies, TrackOrderAndNames)
{
    Utils::Test::DeterministicScope deterministic;
    std::unique_ptr<GenericOPBuilder> builder = genericBuilder();
    FilePackage p = addFilePackage(*builder->metadata(), 1, {picture(10), timecode(10), sound(10)}, containerLabel(1));
    MaterialPackageProxy* m = builder->createMaterialPackage(startTimecode(), rate(25));
    // This empty track comes first, so the tracks taken from the source have to continue the
    // numbering at 2 and not restart at 1.
    m->addTrack(0, nullptr);
    Templates::list<TrackProxy*> added = m->addTracksFrom(0, p.package);
    // Of the three source tracks, picture and sound are taken over and the timecode is skipped.
    ASSERT_EQ(2u, added.size());
    const Metadata::Structural::MaterialPackage& package = *m->package();
    // One empty track, two taken over and the timecode track. The assertion stops the test here
    // because the loop below indexes all four.
    ASSERT_EQ(4u, package.tracksCount());
    const char* names[] = {"Track 1", "Track 2", "Track 3", "Timecode"};
    // The timecode track has ID 0 and stands last, so the position in the package is not a guide
    // to the ID.
    const unsigned ids[] = {1, 2, 3, 0};
    for (unsigned int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ids[i], package.track(i)->trackID()->value());
        EXPECT_EQ(names[i], VelmoraTest::N(package.track(i)->trackName()->value()));
    }
    // The returned list follows creation order: its front is Track 2, which sits at index 1 behind
    // the empty track.
    EXPECT_EQ(added.front()->track(), package.track(1u));
    builder->update();
    // The sound track came third in the source but is at index 2 here, since the skipped timecode
    // left no gap. Its data definition comes from the source.
    EXPECT_EQ(DD::audio(), *package.track(2u)->sequence()->dataDefinition());

    // The timecode track's component.
    const Metadata::Structural::TimecodeComponent* tc = dynamic_cast<const Metadata::Structural::TimecodeComponent*>(
        package.track(3u)->sequence()->structuralComponent(0));
    ASSERT_NE(nullptr, tc);
    EXPECT_EQ(25u, tc->roundedTimecodeBase()->value());
    // The start is counted in frames: 10 hours of 3600 seconds at 25 frames make 900000.
    EXPECT_EQ(10 * 3600 * 25, tc->startTimecode()->value());
    EXPECT_FALSE(tc->dropFrame()->value());
    // Track 1 has no clip: its total is indefinite, and so is the span.
    EXPECT_EQ(-1, tc->duration()->value());
}

// Shared by two tests that damage the source at different times: SourceTrackChecks before a clip
// is added, UpdateChecksTheSourceTrack afterwards.
void noEditRate(FilePackage& p)
{
    clearValue(*p.tracks[0], Metadata::Structural::StructuralMetadataULs::editRate());
}
void noSequence(FilePackage& p)
{
    p.tracks[0]->sequence(nullptr);
}
// Keeps the sequence and removes just its data definition, so the sequence check passes and the
// later one is reached.
void noDataDefinition(FilePackage& p)
{
    clearValue(*p.tracks[0]->sequence(), Metadata::Structural::StructuralMetadataULs::dataDefinition());
}
// The edit rate stays present, so a check for a missing rate passes and the check of its value has
// to refuse it.
void zeroRate(FilePackage& p)
{
    const Types::Rational zero(0, 1);
    p.tracks[0]->editRate(&zero);
}

// Runs each damage through the three ways of adding a source. All of them have to refuse it with
// the same message and leave the material package as it was.
TEST(Proxies, SourceTrackChecks)
{
    struct Case {
        const char* name;
        void (*damage)(FilePackage&);
        const char* message;
    } cases[] = {
        {"no edit rate", noEditRate, "rate != 0: Track has no Edit Rate"},
        {"no sequence", noSequence, "seq != 0: Track has no Sequence"},
        {"no data definition", noDataDefinition, "dataDefinition != 0: Sequence has no Data Definition"},
        {"edit rate 0 taken over", zeroRate, "rate.numerator() > 0 && rate.denominator() != 0: Track edit rate is 0"},
    };
    for (const Case& c : cases) {
        // Form 0 is addClip, 1 is addSubClip and 2 is addTracksFrom. Each run builds its own
        // builder and packages, so a refusal in one cannot affect the next.
        for (int form = 0; form < 3; ++form) {
            SCOPED_TRACE(std::string(c.name) + (form == 0 ? " addClip" : form == 1 ? " addSubClip" : " addTracksFrom"));
            Utils::Test::DeterministicScope deterministic;
            std::unique_ptr<GenericOPBuilder> builder = genericBuilder();
            FilePackage p = addFilePackage(*builder->metadata(), 1, {picture(10)}, containerLabel(1));
            c.damage(p);
            MaterialPackageProxy* m = builder->createMaterialPackage(startTimecode(), rate(25));
            if (form == 2) {
                EXPECT_THROW_MESSAGE(m->addTracksFrom(0, p.package), Exceptions::InvalidFormat, c.message);
                // Just the timecode track is left: the source is refused before a material track
                // is created for it.
                EXPECT_EQ(1u, m->package()->tracksCount());
                continue;
            }
            // The null rate makes the track take over the source's rate, which the last case
            // depends on.
            TrackProxy* t = m->addTrack(0, nullptr);
            if (form == 0)
                EXPECT_THROW_MESSAGE(t->addClip(p.package, p.tracks[0]), Exceptions::InvalidFormat, c.message);
            else
                EXPECT_THROW_MESSAGE(t->addSubClip(p.package, p.tracks[0], 1, 3), Exceptions::InvalidFormat,
                                     c.message);
            // A refused clip must not leave a component behind, nor replace the placeholder rate
            // with one from the damaged source.
            EXPECT_EQ(0u, t->track()->sequence()->structuralComponentsCount());
            EXPECT_EQ(Templates::Rational<int>(-1, 1), t->track()->editRate()->value());
        }
    }
}

// Sources and rates that are refused although nothing in the file package is damaged. The same
// track is used throughout, so each refusal has to leave it usable for the next step.
TEST(Proxies, RefusedSources)
{
    Utils::Test::DeterministicScope deterministic;
    std::unique_ptr<GenericOPBuilder> builder = genericBuilder();
    Metadata::PartitionMetadata& metadata = *builder->metadata();
    FilePackage p = addFilePackage(metadata, 1, {picture(10), sound(10)}, containerLabel(1));
    MaterialPackageProxy* m = builder->createMaterialPackage(startTimecode(), rate(25));
    TrackProxy* t = m->addTrack(0, nullptr);

    auto* staticTrack =
        dynamic_cast<Metadata::Structural::Track*>(metadata.createMetadataSet(Keys::staticTrack()));
    EXPECT_THROW_MESSAGE(t->addClip(p.package, staticTrack), Exceptions::InvalidFormat,
                         "tt != 0: Only Timeline Tracks are allowed");
    // The first accepted clip fixes the track's data definition as picture. That is why the sound
    // track is refused on the next line.
    t->addClip(p.package, p.tracks[0]);
    EXPECT_THROW_MESSAGE(t->addClip(p.package, p.tracks[1]), Exceptions::InvalidFormat,
                         "dataDefinition_ == *dataDefinition: Adding tracks with different Data Definitions");
    // Sources of different rates on one track are fine.
    FilePackage q = addFilePackage(metadata, 2, {picture(24, 24)}, containerLabel(1));
    t->addClip(q.package, q.tracks[0]);
    // Counts the two accepted picture clips; the static track and the sound track left nothing
    // behind.
    EXPECT_EQ(2u, t->track()->sequence()->structuralComponentsCount());

    const char* nullPackage = "sourcePackage != 0: Source package is null";
    // A null package is reported as InvalidValue, unlike the InvalidFormat raised for unsuitable
    // tracks. The three ways of adding share the message.
    EXPECT_THROW_MESSAGE(t->addClip(nullptr, p.tracks[0]), Exceptions::InvalidValue, nullPackage);
    EXPECT_THROW_MESSAGE(t->addSubClip(nullptr, p.tracks[0], 1, 2), Exceptions::InvalidValue, nullPackage);
    EXPECT_THROW_MESSAGE(m->addTracksFrom(0, nullptr), Exceptions::InvalidValue, nullPackage);

    const char* zero = "rate.numerator() > 0 && rate.denominator() != 0: Track edit rate is 0";
    // One rate for each way to fail the condition: a zero numerator, a negative numerator and a
    // zero denominator.
    const Templates::Rational<int> rates[] = {Templates::Rational<int>(0, 1), Templates::Rational<int>(-25, 1),
                                              Templates::Rational<int>(1, 0)};
    for (const Templates::Rational<int>& r : rates) {
        EXPECT_THROW_MESSAGE(m->addTrack(0, &r), Exceptions::InvalidFormat, zero);
        EXPECT_THROW_MESSAGE(builder->createMaterialPackage(startTimecode(), r), Exceptions::InvalidFormat, zero);
    }
    // The clip track and the timecode track. The refused calls to addTrack and addTracksFrom added
    // none.
    EXPECT_EQ(2u, m->package()->tracksCount());

    builder->update();
    // 10 units at 25/1 and 24 at 24/1: 1.4 s, 35 units of the track's 25/1.
    EXPECT_EQ(35, duration(*t->track()));
}

// What update checks of a clip's source track, changed after the clip was
// added; the material track has its own rate, so the source's is not taken.
TEST(Proxies, UpdateChecksTheSourceTrack)
{
    struct Case {
        const char* name;
        // Takes the metadata as well as the package, because the last case has to create a new set
        // in it. The lambdas capture nothing and so convert to this plain function pointer.
        void (*damage)(Metadata::PartitionMetadata&, FilePackage&);
        const char* message;
    } cases[] = {
        {"no edit rate", [](Metadata::PartitionMetadata&, FilePackage& p) { noEditRate(p); },
         "track_ -> editRate () != 0: Track has no edit rate"},
        {"edit rate 0", [](Metadata::PartitionMetadata&, FilePackage& p) { zeroRate(p); },
         "originalEditRate.numerator () != 0: Track edit rate is 0"},
        {"a component that is no source clip",
         [](Metadata::PartitionMetadata& m, FilePackage& p) {
             auto* component =
                 dynamic_cast<Metadata::Structural::StructuralComponent*>(m.createMetadataSet(Keys::timecodeComponent()));
             // Position 1 is behind the existing source clip, so update has to look past the first
             // component to find it.
             p.tracks[0]->sequence()->addStructuralComponent(1, component);
         },
         "clip != 0: The sequence contains a Structural Component that is not a Source Clip."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Utils::Test::DeterministicScope deterministic;
        std::unique_ptr<GenericOPBuilder> builder = genericBuilder();
        Metadata::PartitionMetadata& metadata = *builder->metadata();
        FilePackage p = addFilePackage(metadata, 1, {picture(10)}, containerLabel(1));
        const Templates::Rational<int> own(25, 1);
        TrackProxy* t = builder->createMaterialPackage(startTimecode(), rate(25))->addTrack(0, &own);
        t->addClip(p.package, p.tracks[0]);
        // The clip has to be added before the damage, or the checks made while adding would refuse
        // the source first. The expected texts differ from those of SourceTrackChecks, which shows
        // that update makes checks of its own.
        c.damage(metadata, p);
        EXPECT_THROW_MESSAGE(builder->update(), Exceptions::InvalidFormat, c.message);
    }
}

} // namespace
