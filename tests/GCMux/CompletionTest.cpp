// The file package after finalize: track origins from the precharge, tracks
// trimmed to the shortest one in seconds, the timecode track.
#include "GCMuxTesting.h"
#include "TestSupport.h"

#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/SourcePackage.h"
#include "Metadata/Structural/Track.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace GCMuxTesting;
using GCTesting::PCMAnalyzer;
using GCTesting::PictureAnalyzer;
using GCTesting::Settings;
namespace Structural = Metadata::Structural;

namespace {

// Needs a track that has a sequence with a duration, as nothing is checked for null. The bare
// track of the trimming test must not be passed here.
long long sequenceDuration(Structural::Track* track) { return track->sequence()->duration()->value(); }

// Only the picture sets a precharge, yet both origins follow it, each in its own edit rate: 2/25 s
// is 2 frames at 25/1 and 2 * 48000 / 25 = 3840 samples. The origins are in place after commit,
// before any data is pulled.
TEST(Completion, OriginsFollowTheLargestPrecharge)
{
    MuxFixture f;
    Settings s = picture(100, 5);
    s.precharge = Rational<int>(2, 25);
    PictureAnalyzer* p = f.add(new PictureAnalyzer(s));
    Settings sound = pcm(5);
    sound.trackRate = Rational<int>(48000);
    PCMAnalyzer* a = f.add(new PCMAnalyzer(sound));
    f.mux->commit();
    EXPECT_EQ(2, p->track->origin()->value());
    EXPECT_EQ(3840, a->track->origin()->value());
}

// Compared in seconds: 250 frames at 25/1 are shorter than 480,048 samples,
// and the sound becomes 480,000 samples, not 250.
TEST(Completion, TracksTrimmedToTheShortestInSeconds)
{
    MuxFixture f;
    f.mux->multiplexAllEssence(true);
    PictureAnalyzer* p = f.add(new PictureAnalyzer(picture(10, 250)));
    Settings sound = pcm(0, 2, 48);
    // 10,001 units of 48 samples make 480,048 samples, or 10.001 s, against 250 / 25 = 10 s of
    // picture. The trimmed length is 10 * 48000 = 480,000.
    sound.units = 480048 / 48;
    sound.trackRate = Rational<int>(48000);
    PCMAnalyzer* a = f.add(new PCMAnalyzer(sound));
    // A track the analyzers did not make, without edit rate or sequence.
    Structural::TimelineTrack* bare = dynamic_cast<Structural::TimelineTrack*>(
        f.metadata->createMetadataSet(Structural::StructuralMetadataKeys::timelineTrack()));
    Templates::auto_ptr<GenericContainer::Source> source = f.mux->commit();
    // Added after commit and before finalize, so that finalize meets a track with nothing to
    // measure or trim and has to get past it.
    source->sourcePackage().addTrack(source->sourcePackage().tracksCount(), bare);
    pull(*source);
    source->finalize();
    EXPECT_EQ(250, sequenceDuration(p->track));
    EXPECT_EQ(480000, sequenceDuration(a->track));
    // The component inside the sequence must be shortened as well, or it would disagree with its
    // sequence.
    EXPECT_EQ(480000, a->track->sequence()->structuralComponent(0)->duration()->value());
}

// Both tracks share one edit rate, so the trim is a plain frame count: 251 becomes 250, in the
// sequence and in its component.
TEST(Completion, LongerTrackLosesItsLastFrames)
{
    MuxFixture f;
    f.mux->multiplexAllEssence(true);
    PictureAnalyzer* shorter = f.add(new PictureAnalyzer(picture(10, 250)));
    PictureAnalyzer* longer = f.add(new PictureAnalyzer(picture(10, 251)));
    Templates::auto_ptr<GenericContainer::Source> source = f.mux->commit();
    pull(*source);
    source->finalize();
    EXPECT_EQ(250, sequenceDuration(shorter->track));
    EXPECT_EQ(250, sequenceDuration(longer->track));
    EXPECT_EQ(250, longer->track->sequence()->structuralComponent(0)->duration()->value());
}

TEST(Completion, TimecodeTrack)
{
    MuxFixture f;
    Settings s = picture(100, 4);
    s.startTimecode = Utils::TimeCode(25, 10, 0, 0, 0, false, false);
    // The length is declared up front: 4/25 s is 4 frames at 25/1. That is why the timecode track
    // already has its duration after commit, before the first pull.
    s.duration = Rational<int>(4, 25);
    PictureAnalyzer* p = f.add(new PictureAnalyzer(s));
    Templates::auto_ptr<GenericContainer::Source> source = f.mux->commit();
    Structural::TimelineTrack* timecode = Structural::getTimecodeTrack(source->sourcePackage());
    ASSERT_NE(nullptr, timecode);
    EXPECT_EQ(4, sequenceDuration(timecode));
    pull(*source);
    source->finalize();
    auto* component = dynamic_cast<Structural::TimecodeComponent*>(timecode->sequence()->structuralComponent(0));
    ASSERT_NE(nullptr, component);
    // Ten hours as a frame count: 10 * 3600 * 25 = 900,000.
    EXPECT_EQ(10LL * 3600 * 25, component->startTimecode()->value());
    EXPECT_EQ(25, component->roundedTimecodeBase()->value());
    EXPECT_EQ(4, sequenceDuration(p->track));
    // Finalizing must leave the declared duration as it was, since the four pictures delivered
    // match it.
    EXPECT_EQ(4, sequenceDuration(timecode));
}

} // namespace
