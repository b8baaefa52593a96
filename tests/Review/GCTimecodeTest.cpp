// The timecode track a container's builder makes, through the multiplexer
// and the clip wrapper: the default start timecode (standing in for the
// analyzer's or replacing it), suppressed discontinuities, and jumps back
// at 25, 50 and 60 frames per second, where the field phase of a timecode
// must not make a jump back look like a repeat.
#include "GCAnalyzers.h"
#include "GCMuxTesting.h"
#include "GenericContainerTesting.h"
#include "StandardDictionary.h"

#include "DataIO/Chain.h"
#include "GenericContainer/ClipWrapper/Wrapper.h"
#include "MXFIO/FutureUpdater.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SourcePackage.h"
#include "Metadata/Structural/StructuralComponent.h"
#include "Metadata/Structural/Track.h"
#include "Utils/SMPTETimeCode.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace Velmora;
using namespace GCMuxTesting;
using GCTesting::PictureAnalyzer;
using GCTesting::Settings;
namespace Structural = Metadata::Structural;

namespace {

// Timecodes at `base` frames per second: each run counts up from its first
// frame counter for its length.
std::vector<Utils::TimeCode> runs(unsigned char base, std::vector<std::pair<long long, long long>> from)
{
    // The second number of a run is a count, not an end: {{0, 11}, {8, 6}} gives counters 0 to 10,
    // then 8 to 13, 17 timecodes in all.
    std::vector<Utils::TimeCode> out;
    for (const auto& run : from)
        for (long long i = 0; i < run.second; ++i)
            out.push_back(Utils::TimeCode(base, run.first + i, false));
    return out;
}

// The tests fill this by position, so the order of the fields matters: {false, false, true} asks
// for suppression alone. overrideSource has an effect only together with defaultStart, because
// apply() passes it as an argument of that call.
struct Options {
    bool defaultStart = false;
    bool overrideSource = false;
    bool suppress = false;
};

// A template because the multiplexer and the clip wrapper are set up through the same two method
// names. Both branches of the test call it before addAnalyzer() and commit().
template <typename Builder> void apply(Builder& builder, const Options& o)
{
    // One hour and nothing else, which at 25 frames per second is counter 90000, the value of hour
    // in the expectations.
    if (o.defaultStart)
        builder.defaultStartTimecode(o.overrideSource, 1, 0, 0, 0);
    if (o.suppress)
        builder.suppressTimecodeDiscontinuities(true);
}

// Each content unit pulled and the source finalized, as a writer does.
void drain(GenericContainer::Source& source)
{
    // The longest case has 17 units, so the bound is reached only if the source never reports its
    // end; the test then goes on to its checks instead of hanging.
    for (int i = 0; i < 100000; ++i) {
        DataIO::Chain chain;
        bool split = false;
        Templates::SharedPtr<MXFIO::FutureUpdater> updater;
        Rational<long long> duration;
        // Both conditions are needed: a false return may still come with bytes in the chain, and
        // then the loop asks again.
        if (!source.next(chain, split, updater, duration) && chain.data_size() == 0)
            break;
    }
    source.finalize();
}

// (StartTimecode, Duration) of each component of the package's timecode
// track, and the track's sequence duration.
struct TimecodeTrack {
    std::vector<std::pair<long long, long long>> components;
    long long duration = 0;
    // Stays 0 when the package has no timecode component, so the comparison with the frame rate
    // fails. With several components the last one's base is kept.
    unsigned int base = 0;
};

// Collects from each timecode track it meets: a second one would append its components to the
// first one's and overwrite the duration, so the exact comparison of components in the test also
// notices a surplus track that has some.
TimecodeTrack timecodeTrack(Structural::SourcePackage& package)
{
    TimecodeTrack out;
    for (unsigned int i = 0; i < package.tracksCount(); ++i) {
        if (!Structural::isTimeCodeTrack(package.track(i)))
            continue;
        Structural::Sequence* sequence = package.track(i)->sequence();
        out.duration = sequence->duration()->value();
        for (unsigned int c = 0; c < sequence->structuralComponentsCount(); ++c) {
            auto* component = dynamic_cast<Structural::TimecodeComponent*>(sequence->structuralComponent(c));
            if (!component)
                continue;
            out.components.push_back({component->startTimecode()->value(), component->duration()->value()});
            out.base = component->roundedTimecodeBase()->value();
        }
    }
    return out;
}

TEST(GCTimecode, TrackOfTheBuilders)
{
    using Components = std::vector<std::pair<long long, long long>>;
    using Timecodes = std::vector<Utils::TimeCode>;
    // Counted at 25 frames per second: 25 * 3600 = 90000. The rows that use it all run at that
    // rate.
    const long long hour = 25LL * 3600;
    // Frames 0 to 10, then 8 to 13: a jump back by three frames.
    const Timecodes back25 = runs(25, {{0, 11}, {8, 6}}), back50 = runs(50, {{0, 11}, {8, 6}}),
                    back60 = runs(60, {{0, 11}, {8, 6}});
    // The same counters are expected at all three rates: the second component starts at 8 after 11
    // frames, with no halving at 50 or 60.
    const Components backComponents = {{0, 11}, {8, 6}};
    const Options none, suppress{false, false, true}, standIn{true, false, false}, replace{true, true, false};
    struct Case {
        const char* name;
        bool clip;
        int fps;
        Options options;
        Timecodes timecodes; // empty: the analyzer has none
        // How many pictures the analyzer delivers. Where a row has timecodes, their runs add up to
        // this number (11 + 6 = 17), and the sequence duration must equal it however the track is
        // split.
        unsigned long long units;
        Components expected;
    } cases[] = {
        {"25 fps, back by three frames", false, 25, none, back25, 17, backComponents},
        {"50 fps, back by three frames", false, 50, none, back50, 17, backComponents},
        {"60 fps, back by three frames", false, 60, none, back60, 17, backComponents},
        {"50 fps, forward by three frames",
         false,
         50,
         none,
         runs(50, {{0, 5}, {8, 5}}),
         10,
         {{0, 5}, {8, 5}}},
        {"discontinuities suppressed", false, 25, suppress, back25, 17, {{0, 17}}},
        {"default start without a source timecode", false, 25, standIn, {}, 5, {{hour, 5}}},
        {"default start behind the source timecode",
         false,
         25,
         standIn,
         runs(25, {{10 * hour, 5}}),
         5,
         {{10 * hour, 5}}},
        {"default start replacing the source timecode",
         false,
         25,
         replace,
         runs(25, {{10 * hour, 3}, {0, 2}}),
         5,
         {{hour, 5}}},
        {"clip wrapper, back by three frames", true, 25, none, back25, 17, backComponents},
        {"clip wrapper, 50 fps, back by three frames", true, 50, none, back50, 17, backComponents},
        {"clip wrapper, discontinuities suppressed", true, 25, suppress, back25, 17, {{0, 17}}},
        {"clip wrapper, default start", true, 25, standIn, {}, 5, {{hour, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings s = picture(100, c.units);
        s.timecodes = c.timecodes;
        PictureAnalyzer* analyzer = new PictureAnalyzer(s);
        GenericContainerTesting::MetadataPtr metadata =
            GenericContainerTesting::headerMetadata(VelmoraDictionary::standardDictionary());
        // Declared outside the branches because the wrapper or multiplexer is destroyed at the end
        // of its branch, while the source is still to be drained.
        Templates::auto_ptr<GenericContainer::Source> source;
        if (c.clip) {
            GenericContainer::ClipWrapper::Wrapper wrapper(
                metadata, GCTesting::multipleWrappings(), Rational<int>(c.fps),
                Templates::SharedPtr<DataIO::BufferSliceSource>(), 0);
            apply(wrapper, c.options);
            wrapper.addAnalyzer(GCTesting::shared(analyzer));
            source = wrapper.commit();
        } else {
            GenericContainer::Multiplexer::Mux mux(metadata, GCTesting::multipleWrappings(),
                                                   Rational<int>(c.fps));
            apply(mux, c.options);
            mux.addAnalyzer(GCTesting::shared(analyzer), true, Rational<long long>());
            source = mux.commit();
        }
        drain(*source);
        // The package is reached through the source, so the source must stay alive while the track
        // is read. Reading comes after the drain, so that all units count.
        const TimecodeTrack track = timecodeTrack(source->sourcePackage());
        EXPECT_EQ(static_cast<unsigned int>(c.fps), track.base);
        EXPECT_EQ(c.expected, track.components);
        EXPECT_EQ(static_cast<long long>(c.units), track.duration);
    }
}

} // namespace
