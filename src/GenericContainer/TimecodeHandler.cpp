/*
 * Describes the timecodes of incoming edit units as a timecode track in a source package.
 * checkTimeCode sets up the track, then compares each unit's timecode with the one expected from
 * the elapsed time; at a jump it closes the current component with its measured length and opens
 * another. A timecode that stands still, or too many components, switches to constant mode, where
 * no further components are made and durations are written as -1. At the end
 * updateTimecodeComponent has to run before updateTimecodeSequenceDuration, because the sequence
 * length comes from the total that closing components adds up.
 */
#include "GenericContainer/TimecodeHandler.h"

#include "Exceptions/Exceptions.h"
#include "GenericContainer/EditUnit.h"
#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SourcePackage.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/Track.h"
#include "Utils/Time.h"

#include <limits>

namespace Velmora {
namespace GenericContainer {

using Templates::Rational;
namespace Structural = Metadata::Structural;

namespace {

// Components beyond this count make the timecode count as constant.
const unsigned int maximumComponents = 4094;

// Division truncates toward zero, which is already the ceiling for negative values, so only a
// positive value with a remainder gets one more: 7/2 gives 4 and -7/2 gives -3.
long long ceilOf(const Rational<long long>& value)
{
    const long long n = value.numerator();
    const long long d = value.denominator();
    if (d <= 0)
        VELMORA_THROW(InvalidValue, "Elapsed timecode duration is not finite");
    return n >= 0 ? n / d + (n % d != 0 ? 1 : 0) : n / d;
}

} // namespace

// State kept between edit units. The raw pointers refer to metadata objects that are not deleted
// here.
struct TimecodeHandler::Impl {
    // Once set it stays set, and checkTimeCode then returns at once.
    bool constantTimecode_ = false;
    // The timecode the next unit should carry, recomputed after each unit from the component start
    // and the elapsed time.
    Utils::TimeCode expectedTimecode;
    // First timecode of the current component. While units arrive without a timecode and no
    // default is defined, it holds a frame-zero placeholder instead.
    Utils::TimeCode componentStartTimecode;
    // Seconds covered since the current component began, kept as an exact fraction.
    Rational<long long> elapsed;
    Structural::TimelineTrack* track = nullptr;
    Structural::Sequence* sequence = nullptr;
    // The open component, or null once it has been closed.
    Structural::TimecodeComponent* component = nullptr;
    // Sum of the closed components, in units of editRate.
    long long totalDuration = 0;
    Templates::SharedPtr<Metadata::PartitionMetadata> partitionMetadata;
    Structural::SourcePackage* package = nullptr;
    Rational<int> precharge_;
    Rational<int> editRate;
    // A working copy: defaultStartTimecode can clear its flags, and setupTimecodeTrack can turn on
    // the suppression of discontinuities.
    TimecodeInfo info;
    // The package refused the track once: it is not asked again for every
    // edit unit.
    bool trackRefused = false;

    bool hasMetadata() const { return partitionMetadata.get() != nullptr && package != nullptr; }

    Utils::TimeCode defaultStartTimecode(unsigned char fps, bool dropFrame);
    void setupTimecodeTrack(Utils::TimeCode start, const Rational<int>& rate, const Rational<int>& duration);
    void createTimecodeTrack(long long origin, const Rational<int>& rate, const Rational<int>& duration);
    void appendComponent(const Utils::TimeCode& start, const Rational<int>& duration);
    void checkTimeCode(const Utils::TimeCode& timeCode, const Rational<int>& unitDuration,
                       const Rational<int>& rate);
    void updateTimecodeComponent();
    void updateTimecodeSequenceDuration();
};

// Tries the configured start time with fewer and fewer fields, moving on whenever the TimeCode
// constructor throws, so an unusable frame number costs only the frames and keeps hours, minutes
// and seconds.
Utils::TimeCode TimecodeHandler::Impl::defaultStartTimecode(unsigned char fps, bool dropFrame)
{
    if (!info.defined)
        return Utils::TimeCode();
    // Each field that does not fit the base is dropped with the ones below it.
    const unsigned char attempts[4][4] = {
        {info.hours, info.minutes, info.seconds, info.frames},
        {info.hours, info.minutes, info.seconds, 0},
        {info.hours, info.minutes, 0, 0},
        {info.hours, 0, 0, 0},
    };
    for (const auto& a : attempts) {
        try {
            return Utils::TimeCode(fps, a[0], a[1], a[2], a[3], dropFrame, false);
        } catch (const Exceptions::BaseException&) {
        }
    }
    // Last resort is ten o'clock. It is built outside the try block, so an exception here reaches
    // the caller.
    Utils::TimeCode last(fps, 10, 0, 0, 0, dropFrame, false);
    if (!last.isDefined()) {
        info.defined = false;
        info.overrideSourceTimecode = false;
    }
    return last;
}

// Picks the start timecode, then creates the track and its first component. It returns without a
// track when the rate is neither whole nor over 1001, when the base does not fit, or when no start
// is known.
void TimecodeHandler::Impl::setupTimecodeTrack(Utils::TimeCode start, const Rational<int>& rate,
                                               const Rational<int>& duration)
{
    if (!info.generateTimecodeTrack)
        return;
    if (rate.numerator() % rate.denominator() != 0 && rate.denominator() != 1001)
        return;
    // Rounded half up; a base that does not fit 8 bits makes no track.
    const long long base = (2LL * rate.numerator() + rate.denominator()) / (2LL * rate.denominator());
    if (base < 0 || base > std::numeric_limits<unsigned char>::max())
        return;
    // For 30000/1001 the base is (60000 + 1001) / 2002 = 30.
    const unsigned char fps = static_cast<unsigned char>(base);
    const bool dropFrame = rate.denominator() == 1001;
    // Computed before the branches below because it can clear info.defined and
    // info.overrideSourceTimecode, which they test.
    const Utils::TimeCode fallback = defaultStartTimecode(fps, dropFrame);

    Utils::TimeCode t;
    long long origin = 0;
    if (!start.isDefined()) {
        if (info.defined) {
            t = fallback;
        } else {
            // With no start known, counting begins at frame zero. The track stays null, so
            // checkTimeCode tries the setup again at the next unit.
            if (!componentStartTimecode.isDefined())
                componentStartTimecode = Utils::TimeCode(fps, 0LL, dropFrame);
            return;
        }
    } else if (info.overrideSourceTimecode) {
        // The source timecodes no longer match the ones written, so comparing them would report a
        // jump at nearly every unit.
        info.suppressTimecodeDiscontinuities = true;
        t = fallback;
    } else {
        t = start;
        if (componentStartTimecode.isDefined()) {
            origin = -static_cast<long long>(componentStartTimecode.frames());
            componentStartTimecode = Utils::TimeCode();
        }
    }
    if (!t.isDefined())
        return;

    expectedTimecode = t;
    componentStartTimecode = t;
    elapsed = 0;
    // Has to come before appendComponent, which does nothing while there is no sequence.
    createTimecodeTrack(origin, rate, duration);
    // The written start is moved on by the precharge while expectedTimecode stays at t. With one
    // second of precharge at 25 fps, 10:00:00:00 (frame 900000) is written as frame 900025.
    const long long prechargeUnits = Utils::Time::convertSecondsToEditUnit(precharge_, editRate);
    appendComponent(Utils::TimeCode(t.frameRate(), static_cast<long long>(t.toFrameCounter()) + prechargeUnits,
                                    t.dropFrame()),
                    duration);
}

void TimecodeHandler::Impl::createTimecodeTrack(long long origin, const Rational<int>& rate,
                                                const Rational<int>& duration)
{
    if (!info.generateTimecodeTrack || !hasMetadata())
        return;
    // A package that refuses the track leaves the handler without one.
    Structural::TimelineTrack* created = Structural::createTimelineTrack(
        *partitionMetadata, *package, Structural::DataDefinitionULs::timecode12MInactive(), 0, 0,
        Types::Position(0), rate, Utils::Time::convertSecondsToEditUnit(duration, rate));
    if (created == nullptr) {
        trackRefused = true;
        return;
    }
    track = created;
    sequence = created->sequence();
    const Types::Position value(origin);
    track->origin(&value);
}

// Adds a component at the end of the sequence and makes it the open one. checkTimeCode passes a
// duration of -1 because the length is not known yet; updateTimecodeComponent replaces it later.
void TimecodeHandler::Impl::appendComponent(const Utils::TimeCode& start, const Rational<int>& duration)
{
    if (!hasMetadata() || sequence == nullptr)
        return;
    Structural::TimecodeComponent* created = dynamic_cast<Structural::TimecodeComponent*>(
        partitionMetadata->createMetadataSet(Structural::StructuralMetadataKeys::timecodeComponent()));
    if (created == nullptr)
        VELMORA_THROW(InvalidMetadataSet, "The dictionary does not make a TimecodeComponent");
    component = created;
    component->dataDefinition(&Structural::DataDefinitionULs::timecode12MInactive());
    const Types::Length length(
        Utils::Time::convertSecondsToEditUnit(duration, Rational<int>(start.frameRate(), 1)));
    component->duration(&length);
    const Types::UInt16 base(start.frameRate());
    component->roundedTimecodeBase(&base);
    const Types::Position startFrame(static_cast<long long>(start.toFrameCounter()));
    component->startTimecode(&startFrame);
    const Types::Boolean drop(start.dropFrame());
    component->dropFrame(&drop);
    sequence->addStructuralComponent(sequence->structuralComponentsCount(), component);
}

// Handles one edit unit: sets up the track if there is none, otherwise looks for a jump, and
// finally moves the expected timecode on by the unit's duration.
void TimecodeHandler::Impl::checkTimeCode(const Utils::TimeCode& a, const Rational<int>& unitDuration,
                                          const Rational<int>& rate)
{
    if (!info.generateTimecodeTrack || constantTimecode_)
        return;
    if (track == nullptr) {
        if (!trackRefused)
            setupTimecodeTrack(a, rate, Rational<int>(-1, 1));
    } else if (!info.suppressTimecodeDiscontinuities && a.isDefined() && expectedTimecode.isDefined()) {
        // With 100 expected, 100 and 99 pass, while 101 and 98 count as jumps.
        const unsigned long long e = expectedTimecode.toFrameCounter();
        const unsigned long long n = a.toFrameCounter();
        // One frame of lag is tolerated.
        if (e < n || n + 1 < e) {
            // A standing timecode shows up at the third one-frame unit. For T, T, T the second
            // unit meets an expected T + 1, which is tolerated, and the third meets T + 2, which
            // equals the value advanced twice here.
            Utils::TimeCode repeated(a);
            ++repeated;
            ++repeated;
            const unsigned int components = sequence ? sequence->structuralComponentsCount() : 0;
            // Frame counters: TimeCode's == ignores the field phase of 50
            // and 60 fps, where a jump back would look like a repeat.
            if (expectedTimecode.toFrameCounter() == repeated.toFrameCounter() || components > maximumComponents) {
                // The open component is left as it is; updateTimecodeComponent will give it the
                // duration -1.
                constantTimecode_ = true;
                return;
            }
            // Closing reads elapsed, so it must happen before elapsed is reset for the new
            // component.
            updateTimecodeComponent();
            expectedTimecode = a;
            componentStartTimecode = a;
            elapsed = 0;
            appendComponent(a, Rational<int>(-1, 1));
        }
    }
    if (componentStartTimecode.isDefined()) {
        elapsed += Rational<long long>(unitDuration);
        // Counted from the component start each time, so rounding does not add up. Units of 1/50 s
        // at rate 25 give 0.5, 1 and 1.5 frames, hence advances of 1, 1 and 2.
        const long long advance = ceilOf(elapsed * rate);
        expectedTimecode = Utils::TimeCode(componentStartTimecode.frameRate(),
                                           static_cast<long long>(componentStartTimecode.toFrameCounter()) + advance,
                                           componentStartTimecode.dropFrame());
    }
}

// Closes the open component with its measured length. Clearing the pointer makes a second call do
// nothing, so no duration enters the total twice.
void TimecodeHandler::Impl::updateTimecodeComponent()
{
    if (!info.generateTimecodeTrack || component == nullptr)
        return;
    long long duration = -1;
    if (!constantTimecode_) {
        duration = Utils::Time::convertSecondsToEditUnit(elapsed, editRate);
        totalDuration += duration;
    }
    const Types::Length length(duration);
    component->duration(&length);
    component = nullptr;
}

// Writes the total without the precharge: 250 units with one second of precharge at 25 leave 225.
// In constant mode the length is -1.
void TimecodeHandler::Impl::updateTimecodeSequenceDuration()
{
    if (!info.generateTimecodeTrack || track == nullptr || sequence == nullptr)
        return;
    long long duration = -1;
    if (!constantTimecode_) {
        const Types::Rational* trackRate = track->editRate();
        duration = totalDuration -
                   Utils::Time::convertSecondsToEditUnit(precharge_, trackRate ? trackRate->value() : editRate);
    }
    const Types::Length length(duration);
    sequence->duration(&length);
}

// Only stores its arguments; the track is made later, by a setup call or the first suitable edit
// unit.
TimecodeHandler::TimecodeHandler(Templates::SharedPtr<Metadata::PartitionMetadata> metadata,
                                 Structural::SourcePackage* package, const Rational<int>& editRate,
                                 const TimecodeInfo& info)
    : impl_(new Impl)
{
    impl_->partitionMetadata = metadata;
    impl_->package = package;
    impl_->editRate = editRate;
    impl_->info = info;
}

TimecodeHandler::~TimecodeHandler() { delete impl_; }

// Has to be set before the track is set up, since the start of the first component includes it.
void TimecodeHandler::precharge(const Rational<int>& seconds) { impl_->precharge_ = seconds; }

void TimecodeHandler::setupTimecodeTrack(Utils::TimeCode start, const Rational<int>& editRate,
                                         const Rational<int>& duration)
{
    impl_->setupTimecodeTrack(start, editRate, duration);
}

void TimecodeHandler::createTimecodeTrack(long long origin, const Rational<int>& editRate,
                                          const Rational<int>& duration)
{
    impl_->createTimecodeTrack(origin, editRate, duration);
}

void TimecodeHandler::checkTimeCode(const EditUnit& unit, const Rational<int>& editRate)
{
    impl_->checkTimeCode(unit.timeCode, unit.duration, editRate);
}

bool TimecodeHandler::constantTimecode() const { return impl_->constantTimecode_; }

void TimecodeHandler::updateTimecodeComponent() { impl_->updateTimecodeComponent(); }

void TimecodeHandler::updateTimecodeSequenceDuration() { impl_->updateTimecodeSequenceDuration(); }

} // namespace GenericContainer
} // namespace Velmora
