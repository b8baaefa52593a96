// The timecode track of a file package over header metadata built with the
// standard dictionary: components at discontinuities, constant timecode,
// precharge, start-timecode fallbacks, timecode bases, a refused track.
#include "GenericContainerTesting.h"
#include "DictionaryBuilder.h"
#include "StandardDictionary.h"
#include "TestSupport.h"

#include "GenericContainer/EditUnit.h"
#include "GenericContainer/TimeCodeProvider.h"
#include "GenericContainer/TimecodeHandler.h"
#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/Track.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using GenericContainer::EditUnit;
using GenericContainer::TimecodeHandler;
using GenericContainer::TimecodeInfo;
using Templates::Rational;
using Utils::TimeCode;

namespace {

// 10:00:00:00 as a frame count at 25 fps, 900000.
const long long tenHours = 10LL * 3600 * 25;

// A timecode component reduced to the two numbers the tests compare: its start as a frame count
// and its length in edit units, -1 where the length is left open.
struct Component {
    long long start;
    long long duration;
    bool operator==(const Component& o) const { return start == o.start && duration == o.duration; }
};

std::ostream& operator<<(std::ostream& os, const Component& c)
{
    return os << "(" << c.start << ", " << c.duration << ")";
}

// What a test reads back once a handler has run. The defaults describe a package without a
// timecode track.
struct TrackState {
    bool track = false;
    std::vector<Component> components;
    long long sequenceDuration = 0;
    long long origin = 0;
    bool constant = false;
};

// Reads the result from the package rather than from the handler; only the constant flag comes
// from the handler itself.
TrackState collect(const SourcePackage& package, const TimecodeHandler& handler)
{
    TrackState run;
    run.constant = handler.constantTimecode();
    TimelineTrack* track = getTimecodeTrack(package);
    // Without a track the flag already set is all there is to report.
    if (!track)
        return run;
    run.track = true;
    run.origin = track->origin()->value();
    Sequence* sequence = track->sequence();
    run.sequenceDuration = sequence->duration()->value();
    for (unsigned i = 0; i < sequence->structuralComponentsCount(); ++i) {
        // The cast result is used unchecked, so the sequence may hold nothing but timecode
        // components.
        auto* c = dynamic_cast<TimecodeComponent*>(sequence->structuralComponent(i));
        run.components.push_back({c->startTimecode()->value(), c->duration()->value()});
    }
    return run;
}

// Frame offsets from 10:00:00:00 at 25 fps, one edit unit of 1/25 s each.
struct Case {
    const char* name;
    // Each number is added to tenHours and fed as one edit unit, so the list length is the number
    // of units and a gap or repeat in it is a discontinuity.
    std::vector<int> frames;
    bool suppress;
    Rational<int> precharge;
    // What the track must hold after close(), in sequence order.
    std::vector<Component> components;
    long long sequenceDuration;
    bool constant;
};

// Frame offsets without a gap, for cases that need more units than are worth writing out.
std::vector<int> consecutive(int count, int from = 0)
{
    std::vector<int> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(from + i);
    return frames;
}

// In the first case frame 3 arrives where 2 was due, which closes a component of two units at
// 900000 and opens one at 900003; the sequence is the sum, 4. A timecode that never advances gives
// one component of open length. A single repeated frame, 4 and 4, leaves the timecode one behind
// from there on, which is tolerated: all seven units stay in one component.
std::vector<Case> sequenceCases()
{
    // With suppression the jumps, even the backward one from 10 to 2, are ignored and only the
    // units count, 4. A precharge of 2/25 s is two units at this rate: the component starts at
    // 900002 and covers all 102 units, while the sequence leaves the two out and lasts 100.
    return {
        {"jump starts a second component", {0, 1, 3, 4}, false, 0, {{tenHours, 2}, {tenHours + 3, 2}}, 4, false},
        {"constant timecode", {0, 0, 0, 0}, false, 0, {{tenHours, -1}}, -1, true},
        {"one frame of lag", {0, 1, 2, 3, 4, 4, 5}, false, 0, {{tenHours, 7}}, 7, false},
        {"suppressed discontinuities", {0, 5, 10, 2}, true, 0, {{tenHours, 4}}, 4, false},
        {"precharge 2/25", consecutive(102), false, Rational<int>(2, 25), {{tenHours + 2, 102}}, 100, false},
    };
}

// Gives new header metadata and a file package to each test, with helpers that drive a handler
// through a run: feed once per edit unit, then close.
class Timecode : public testing::Test {
protected:
    // Tests that loop over cases also call this themselves, so that each case starts with a
    // package that has no timecode track yet.
    void SetUp() override
    {
        metadata = GenericContainerTesting::headerMetadata(VelmoraDictionary::standardDictionary());
        package = GenericContainerTesting::sourcePackage(*metadata);
    }

    // Hands the handler one valid edit unit with the given timecode, lasting one tick of the rate:
    // 25/1 gives a duration of 1/25.
    static void feed(TimecodeHandler& handler, const TimeCode& timeCode, Rational<int> rate)
    {
        EditUnit unit;
        unit.valid = true;
        unit.timeCode = timeCode;
        unit.duration = Rational<int>(rate.denominator(), rate.numerator());
        handler.checkTimeCode(unit, rate);
    }

    // Ends a run: the last component gets its length first, then the sequence. Until then the
    // lengths of a track set up with duration -1 are not final, so tests read them only
    // afterwards.
    static void close(TimecodeHandler& handler)
    {
        handler.updateTimecodeComponent();
        handler.updateTimecodeSequenceDuration();
    }

    GenericContainerTesting::MetadataPtr metadata;
    SourcePackage* package = nullptr;
};

TEST_F(Timecode, Sequences)
{
    const Rational<int> rate(25, 1);
    for (const Case& c : sequenceCases()) {
        SCOPED_TRACE(c.name);
        // Replaces the package of the previous case, whose timecode track would otherwise be found
        // again.
        SetUp();
        TimecodeInfo info;
        info.suppressTimecodeDiscontinuities = c.suppress;
        TimecodeHandler handler(metadata, package, rate, info);
        // Comes before the track is set up, as the start of the first component depends on it.
        handler.precharge(c.precharge);
        // The start is the same instant as tenHours, given in fields instead of frames. The
        // duration of -1 means the length is unknown and has to come from the units fed.
        handler.setupTimecodeTrack(TimeCode(25, 10, 0, 0, 0, false, false), rate, Rational<int>(-1, 1));
        for (int f : c.frames)
            feed(handler, TimeCode(25, tenHours + f, false), rate);
        close(handler);
        const TrackState run = collect(*package, handler);
        ASSERT_TRUE(run.track);
        EXPECT_EQ(c.components, run.components);
        EXPECT_EQ(c.sequenceDuration, run.sequenceDuration);
        EXPECT_EQ(c.constant, run.constant);
    }
}

// The first timecode of the analyzer makes the track when none was set up.
TEST_F(Timecode, FirstCheckSetsUpTheTrack)
{
    const Rational<int> rate(25, 1);
    TimecodeHandler handler(metadata, package, rate, TimecodeInfo());
    // No setupTimecodeTrack call comes first, so the track must take its start from the first of
    // these, tenHours + 50, and still count that unit: three in all.
    for (int f : {0, 1, 2})
        feed(handler, TimeCode(25, tenHours + 50 + f, false), rate);
    close(handler);
    const TrackState run = collect(*package, handler);
    ASSERT_TRUE(run.track);
    EXPECT_EQ((std::vector<Component>{{tenHours + 50, 3}}), run.components);
    EXPECT_EQ(3, run.sequenceDuration);
}

// Fills the sequence up to its limit of 4095 components, then forces one more jump.
TEST_F(Timecode, MoreThan4095ComponentsMakeTheTimecodeConstant)
{
    const Rational<int> rate(25, 1);
    TimecodeHandler handler(metadata, package, rate, TimecodeInfo());
    handler.setupTimecodeTrack(TimeCode(25, tenHours, false), rate, Rational<int>(-1, 1));
    // Continues the component made by the setup, so the first unit adds none; the 4094 jumps that
    // follow bring the total to 4095.
    feed(handler, TimeCode(25, tenHours, false), rate);
    // Every unit jumps ten frames: a new component each, up to 4095.
    for (int i = 1; i < 4095; ++i)
        feed(handler, TimeCode(25, tenHours + 10LL * i, false), rate);
    TimelineTrack* track = getTimecodeTrack(*package);
    ASSERT_NE(nullptr, track);
    EXPECT_EQ(4095u, track->sequence()->structuralComponentsCount());
    // Reaching the limit is still allowed; only going past it changes the mode.
    EXPECT_FALSE(handler.constantTimecode());
    // The unit before was at offset 40940, so 50000 is another jump. With no room for a component
    // the handler turns to constant timecode and keeps the ones it has.
    feed(handler, TimeCode(25, tenHours + 10LL * 5000, false), rate);
    EXPECT_TRUE(handler.constantTimecode());
    EXPECT_EQ(4095u, track->sequence()->structuralComponentsCount());
    close(handler);
    // A constant timecode leaves the sequence length open, whatever had been counted before.
    EXPECT_EQ(-1, track->sequence()->duration()->value());
}

// A default start timecode: given as it stands, or falling back field by
// field; the base and the drop flag follow the rate.
TEST_F(Timecode, DefaultStartAndBases)
{
    struct StartCase {
        const char* name;
        Rational<int> rate;
        unsigned char h, m, s, f;
        // False where the rate allows no timecode track; base, drop and start are then not looked
        // at.
        bool track;
        unsigned base;
        bool drop;
        long long start; // frame count
    };
    // As given, 01:02:03:04 is 3723 * 25 + 4 = 93079 frames. Frame 30 does not exist at 25 fps, so
    // that field alone falls to zero, leaving 86399 * 25; hour 25 falls back to 10, which gives
    // tenHours. The later cases start at one second, so the start equals the base: 30000/1001
    // rounds to 30, 24000/1001 to 24, both with the drop flag set.
    const StartCase cases[] = {
        {"as given", Rational<int>(25, 1), 1, 2, 3, 4, true, 25, false, ((1 * 60 + 2) * 60 + 3) * 25 + 4},
        {"frames out of range", Rational<int>(25, 1), 23, 59, 59, 30, true, 25, false, 86399LL * 25},
        {"hours out of range", Rational<int>(25, 1), 25, 0, 0, 0, true, 25, false, tenHours},
        {"30000/1001", Rational<int>(30000, 1001), 0, 0, 1, 0, true, 30, true, 30},
        {"24000/1001", Rational<int>(24000, 1001), 0, 0, 1, 0, true, 24, true, 24},
        {"50/1", Rational<int>(50, 1), 0, 0, 1, 0, true, 50, false, 50},
        {"25/2 is not whole", Rational<int>(25, 2), 0, 0, 1, 0, false, 0, false, 0},
        {"48000/1 does not fit the base", Rational<int>(48000, 1), 0, 0, 0, 0, false, 0, false, 0},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        TimecodeInfo info;
        info.defined = true;
        info.hours = c.h;
        info.minutes = c.m;
        info.seconds = c.s;
        info.frames = c.f;
        TimecodeHandler handler(metadata, package, c.rate, info);
        // The empty TimeCode makes the handler use the default from info. A rate it cannot use
        // must end without a track, not with an exception.
        ASSERT_NO_THROW(handler.setupTimecodeTrack(TimeCode(), c.rate, Rational<int>(-1, 1)));
        TimelineTrack* track = getTimecodeTrack(*package);
        ASSERT_EQ(c.track, track != nullptr);
        if (!track)
            continue;
        // The setup alone creates the component; no unit has been fed yet.
        ASSERT_EQ(1u, track->sequence()->structuralComponentsCount());
        auto* component = dynamic_cast<TimecodeComponent*>(track->sequence()->structuralComponent(0));
        EXPECT_EQ(c.base, component->roundedTimecodeBase()->value());
        EXPECT_EQ(c.drop, component->dropFrame()->value());
        EXPECT_EQ(c.start, component->startTimecode()->value());
        // The track keeps the exact rate, such as 30000/1001, while the component holds the
        // rounded base.
        EXPECT_EQ(c.rate, track->editRate()->value());
        EXPECT_EQ(0u, track->trackID()->value());
        EXPECT_EQ(DataDefinitionULs::timecode12MInactive(), *track->sequence()->dataDefinition());
    }
}

// Settles which start is used when the essence and the caller may each supply one: the source is
// preferred unless the override is set, and the default also fills in when the source has none.
TEST_F(Timecode, SourceTimecodeOrDefault)
{
    const Rational<int> rate(25, 1);
    struct StartCase {
        const char* name;
        bool defined, override_, sourceDefined;
        bool track;
        long long start;
    };
    // The default of 01:00:00:00 is 3600 * 25 = 90000 frames and the source is 900007, so the
    // start tells which of the two was taken.
    const StartCase cases[] = {
        {"source timecode", false, false, true, true, tenHours + 7},
        {"default stands in for none", true, false, false, true, 3600 * 25},
        {"default overrides the source", true, true, true, true, 3600 * 25},
        {"the source wins without override", true, false, true, true, tenHours + 7},
        {"neither: no track", false, false, false, false, 0},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        TimecodeInfo info;
        info.defined = c.defined;
        info.overrideSourceTimecode = c.override_;
        info.hours = 1;
        TimecodeHandler handler(metadata, package, rate, info);
        const TimeCode source = c.sourceDefined ? TimeCode(25, tenHours + 7, false) : TimeCode();
        // A known duration of 10 seconds sets both lengths to 250 at once, so this test needs
        // neither feed nor close.
        handler.setupTimecodeTrack(source, rate, Rational<int>(10, 1));
        const TrackState run = collect(*package, handler);
        ASSERT_EQ(c.track, run.track);
        if (run.track) {
            EXPECT_EQ((std::vector<Component>{{c.start, 250}}), run.components);
            EXPECT_EQ(250, run.sequenceDuration);
        }
    }
}

// Every handler call has to be harmless when there is no track to write to, for two different
// reasons.
TEST_F(Timecode, NoTrackWhenSwitchedOffOrWithoutMetadata)
{
    const Rational<int> rate(25, 1);
    TimecodeInfo off;
    off.generateTimecodeTrack = false;
    TimecodeHandler handler(metadata, package, rate, off);
    handler.setupTimecodeTrack(TimeCode(25, tenHours, false), rate, Rational<int>(-1, 1));
    // Feeding a unit would otherwise create the track by itself, so the switch has to hold here as
    // well as in the setup.
    feed(handler, TimeCode(25, tenHours, false), rate);
    close(handler);
    EXPECT_EQ(nullptr, getTimecodeTrack(*package));

    // Neither metadata nor a package. The frames run steadily, jump to 5 and then repeat, so the
    // jump and the repeated timecode are both met without a track.
    TimecodeHandler bare(GenericContainerTesting::MetadataPtr(), nullptr, rate, TimecodeInfo());
    for (int f : {0, 1, 5, 5, 5})
        EXPECT_NO_THROW(feed(bare, TimeCode(25, tenHours + f, false), rate));
    EXPECT_NO_THROW(close(bare));
}

// The package has room for one track and a picture track takes it, so the timecode track is
// refused.
TEST_F(Timecode, RefusedTrackLeavesTheHandlerWithoutTrack)
{
    // A separate dictionary, because the limit is written into it and must not reach the tests
    // that use the standard one.
    auto dictionary = VelmoraDictionary::buildStandardDictionary();
    VelmoraTest::limitTracks(*dictionary, Metadata::Structural::StructuralMetadataKeys::sourcePackage(), 1);
    // Replaces what SetUp made; the package has to be fetched again from the new metadata.
    metadata = GenericContainerTesting::headerMetadata(dictionary);
    package = GenericContainerTesting::sourcePackage(*metadata);
    const Rational<int> rate(25, 1);
    ASSERT_NE(nullptr, createTimelineTrack(*metadata, *package, DataDefinitionULs::picture(), 1, 1,
                                           Types::Position(0), rate, 10));
    // Counted with the picture track in place, so equality at the end means that the refused track
    // left no sequence or component behind.
    const unsigned long long sets = metadata->size();
    TimecodeHandler handler(metadata, package, rate, TimecodeInfo());
    handler.setupTimecodeTrack(TimeCode(25, tenHours, false), rate, Rational<int>(-1, 1));
    // The step from 1 to 3 would start a new component, which the handler must not attempt without
    // a track.
    for (int f : {0, 1, 3})
        feed(handler, TimeCode(25, tenHours + f, false), rate);
    close(handler);
    EXPECT_EQ(1u, package->tracksCount());
    EXPECT_EQ(nullptr, getTimecodeTrack(*package));
    EXPECT_EQ(sets, metadata->size());
}

// The first call returns the start itself and only later calls advance. Starting on the last frame
// before ten o'clock makes the second value carry through frames, seconds, minutes and hours at
// once.
TEST(SequentialTimeCode, CountsFromItsStart)
{
    GenericContainer::SequentialTimeCode provider(TimeCode(25, 9, 59, 59, 24, false, false));
    const char* expected[] = {"09:59:59:24", "10:00:00:00", "10:00:00:01"};
    for (const char* text : expected)
        EXPECT_EQ(std::string(text), VelmoraTest::N(provider.nextTimeCode().toString(false, false)));
}

} // namespace
