/*
 * Converts between frame counts and hours, minutes, seconds and frames, including drop frame
 * numbering and the two-phase numbering used at 50 and 60 fps. The values live in an Impl owned by
 * the TimeCode object. Constructors and setters run validate before a value becomes visible, while
 * operator++ keeps the fields in range by its own carries. TimeCodeExtended adds binary groups and
 * a colour frame flag in a second Impl beside the one of its base. The skipping rule for drop
 * frame appears in validate, the counter constructor, toFrameCounter and operator++, and these
 * four must agree.
 */
#include "Utils/SMPTETimeCode_impl.h"

#include "Exceptions/Exceptions.h"
#include "Platform/Portability.h"

#include <cstdio>
#include <cstring>

namespace Velmora {
namespace Utils {

namespace {

// Widens to unsigned, the type that %u expects; passed directly, an unsigned char would arrive as
// an int.
unsigned u(unsigned char v) { return v; }

} // namespace

// ---- Impl -------------------------------------------------------------------

unsigned char TimeCode::Impl::multiplexFactor() const
{
    // At 50 and 60 fps one frame number covers two frames, told apart by the field phase. At 60
    // fps the numbers therefore run from 0 to 29. An undefined time code always gets 1.
    return defined_ && (frameRate_ == 50 || frameRate_ == 60) ? 2 : 1;
}

void TimeCode::Impl::checkFrameRate() const
{
    // The rate is used as a divisor when a frame counter is split up, so zero must be stopped
    // before that.
    VELMORA_ASSERT(InvalidValue, frameRate_ > 0, "Invalid frameRate.");
}

void TimeCode::Impl::checkDropFrameRate() const
{
    if (frameRate_ == 30 || frameRate_ == 60 || frameRate_ == 24)
        return;
    char message[96];
    std::snprintf(message, sizeof message,
                  "Drop frame only allowed in 30 or 60 fps timecode and not for %u fps timecode.",
                  u(frameRate_));
    VELMORA_THROW(InvalidValue, message);
}

// The time fields are passed in, but the frame rate and the drop frame flag come from the object.
// This lets a setter test a new value together with the stored ones before it writes anything.
void TimeCode::Impl::validate(unsigned char hours, unsigned char minutes, unsigned char seconds,
                              unsigned char frames, bool fieldPhase) const
{
    if (fieldPhase)
        VELMORA_ASSERT(InvalidValue, this -> multiplexFactor () != 1,
                       "Field Phase value is only supported for frame rate of 60 or 50.");

    char message[96];
    if (hours >= 24 || minutes >= 60 || seconds >= 60 || frames >= frameRate_ / multiplexFactor()) {
        std::snprintf(message, sizeof message, "Invalid value of %02u:%02u:%02u:%02u for %u fps timecode",
                      u(hours), u(minutes), u(seconds), u(frames), u(frameRate_));
        VELMORA_THROW(InvalidValue, message);
    }
    // Drop frame skips frame numbers 0 and 1 at the start of every minute
    // that is not a multiple of ten.
    if (dropFrame_ && seconds == 0 && minutes % 10 != 0 && frames < 2) {
        std::snprintf(message, sizeof message,
                      "Invalid value of %02u:%02u:00:%02u for %u fps drop frame timecode", u(hours),
                      u(minutes), u(frames), u(frameRate_));
        VELMORA_THROW(InvalidValue, message);
    }
}

// ---- TimeCode ---------------------------------------------------------------

TimeCode::TimeCode() : impl_(new Impl) {}

TimeCode::TimeCode(unsigned char frameRate)
{
    // Checks run on a local object and the heap copy is made last. If a check throws, nothing has
    // been allocated that the destructor, which would not run, had to free.
    Impl c;
    c.frameRate_ = frameRate;
    c.defined_ = true;
    c.checkFrameRate();
    impl_ = new Impl(c);
}

TimeCode::TimeCode(unsigned char frameRate, unsigned char hours, unsigned char minutes,
                   unsigned char seconds, unsigned char frames, bool dropFrame, bool fieldPhase)
{
    Impl c;
    c.frameRate_ = frameRate;
    c.hours_ = hours;
    c.minutes_ = minutes;
    c.seconds_ = seconds;
    c.frames_ = frames;
    c.dropFrame_ = dropFrame;
    // Must be set before validate, because multiplexFactor returns 1 for an undefined time code
    // and the frame limit and field phase test would then be wrong for 50 and 60 fps.
    c.defined_ = true;
    c.fieldPhase_ = fieldPhase;
    c.checkFrameRate();
    if (dropFrame)
        c.checkDropFrameRate();
    c.validate();
    impl_ = new Impl(c);
}

TimeCode::TimeCode(unsigned char frameRate, long long frameCounter, bool dropFrame)
{
    Impl c;
    c.frameRate_ = frameRate;
    c.dropFrame_ = dropFrame;
    c.defined_ = true;
    c.checkFrameRate();

    // A negative counter is not an error but yields an undefined time code.
    if (frameCounter < 0) {
        c.defined_ = false;
    } else {
        const long long rate = frameRate;
        long long count = frameCounter;
        long long frames = 0;
        if (dropFrame) {
            c.checkDropFrameRate();
            const long long factor = c.multiplexFactor();
            // In an hour 54 minutes skip two numbers each, 108 in all. At 30 fps that leaves
            // 108000 - 108 = 107892 frames, and counts wrap after 24 such hours.
            const long long framesPerHour = rate * 3600 - factor * 108;
            count %= 24 * framesPerHour;
            const long long hours = count / framesPerHour;
            long long rest = count - hours * framesPerHour;
            long long minutes = 0;
            long long seconds = 0;
            // Each pass takes off one full minute of numbers and gives back those the new minute
            // skips. At 30 fps, count 1800 leaves 0 after one minute, becomes 2, and ends as
            // 00:01:00:02. Count 17982 reaches minute 10 with 0 left, gets nothing added, and ends
            // as 00:10:00:00.
            while (rest > 0) {
                if (rest >= rate * 60) {
                    ++minutes;
                    rest -= rate * 60;
                    if (minutes % 10 != 0)
                        rest += 2 * factor; // the frame numbers this minute skips
                } else {
                    seconds = rest / rate;
                    frames = rest - seconds * rate;
                    break;
                }
            }
            c.hours_ = static_cast<unsigned char>(hours);
            c.minutes_ = static_cast<unsigned char>(minutes);
            c.seconds_ = static_cast<unsigned char>(seconds);
        } else {
            // Counts past a full day wrap to its start. At 25 fps, 90061 gives 1 hour with 61
            // frames left, which is 2 seconds and 11 frames.
            count %= rate * 86400;
            c.hours_ = static_cast<unsigned char>(count / (rate * 3600));
            count %= rate * 3600;
            c.minutes_ = static_cast<unsigned char>(count / (rate * 60));
            count %= rate * 60;
            c.seconds_ = static_cast<unsigned char>(count / rate);
            frames = count % rate;
        }
        if (c.multiplexFactor() == 2) {
            // The phase is the low bit and has to be taken before the division drops it: 45
            // becomes frame 22 with the phase set.
            c.fieldPhase_ = (frames & 1) != 0;
            frames /= 2;
        }
        c.frames_ = static_cast<unsigned char>(frames);
    }
    c.validate();
    impl_ = new Impl(c);
}

TimeCode::TimeCode(const TimeCode& other) : impl_(new Impl(*other.impl_)) {}

// Copies the contents into the existing Impl instead of exchanging pointers, so assigning an
// object to itself does no harm.
TimeCode& TimeCode::operator=(const TimeCode& other)
{
    *impl_ = *other.impl_;
    return *this;
}

TimeCode::~TimeCode() { delete impl_; }

unsigned char TimeCode::frameRate() const { return impl_->frameRate_; }
unsigned char TimeCode::hours() const { return impl_->hours_; }
unsigned char TimeCode::minutes() const { return impl_->minutes_; }
unsigned char TimeCode::seconds() const { return impl_->seconds_; }
unsigned char TimeCode::frames() const { return impl_->frames_; }
bool TimeCode::dropFrame() const { return impl_->dropFrame_; }
bool TimeCode::isDefined() const { return impl_->defined_; }
bool TimeCode::fieldPhase() const { return impl_->fieldPhase_; }

void TimeCode::hours(unsigned char value)
{
    // Validation comes before the store, so a rejected value leaves the time code as it was. The
    // other setters keep to this order too.
    impl_->validate(value, impl_->minutes_, impl_->seconds_, impl_->frames_, impl_->fieldPhase_);
    impl_->hours_ = value;
}

void TimeCode::minutes(unsigned char value)
{
    // With drop frame the order of setter calls matters: going from 00:00:00:00 to minute 1 is
    // refused, since frame 0 does not exist there. Setting frames to 2 first makes it valid.
    impl_->validate(impl_->hours_, value, impl_->seconds_, impl_->frames_, impl_->fieldPhase_);
    impl_->minutes_ = value;
}

void TimeCode::seconds(unsigned char value)
{
    impl_->validate(impl_->hours_, impl_->minutes_, value, impl_->frames_, impl_->fieldPhase_);
    impl_->seconds_ = value;
}

void TimeCode::frames(unsigned char value)
{
    impl_->validate(impl_->hours_, impl_->minutes_, impl_->seconds_, value, impl_->fieldPhase_);
    impl_->frames_ = value;
}

void TimeCode::dropFrame(bool value)
{
    // validate reads the flag from its own object, so the new flag is tried on a copy; impl_
    // changes only once both checks have passed.
    Impl c = *impl_;
    c.dropFrame_ = value;
    if (value)
        c.checkDropFrameRate();
    c.validate();
    impl_->dropFrame_ = value;
}

void TimeCode::fieldPhase(bool value)
{
    impl_->validate(impl_->hours_, impl_->minutes_, impl_->seconds_, impl_->frames_, value);
    impl_->fieldPhase_ = value;
}

unsigned long long TimeCode::toFrameCounter() const
{
    const Impl& t = *impl_;
    const long long factor = t.multiplexFactor();
    // Counts as if no number were skipped; the phase adds the odd frame, so frame 22 with the
    // phase set at 60 fps gives 45.
    long long count = ((t.hours_ * 60LL + t.minutes_) * 60 + t.seconds_) * t.frameRate_ +
                      t.frames_ * factor + (t.fieldPhase_ ? 1 : 0);
    if (t.dropFrame_)
        count -= 2 * ((t.minutes_ - t.minutes_ / 10) * factor + t.hours_ * factor * 54);
    return static_cast<unsigned long long>(count);
}

TimeCode& TimeCode::operator++()
{
    Impl& t = *impl_;
    // At 50 and 60 fps the first step only sets the phase; the frame number moves on the second,
    // as in 22.0, 22.1, 23.0.
    if (t.multiplexFactor() == 2 && !t.fieldPhase_) {
        t.fieldPhase_ = true;
        return *this;
    }
    t.fieldPhase_ = false;
    if (++t.frames_ >= t.frameRate_ / t.multiplexFactor()) {
        t.frames_ = 0;
        if (++t.seconds_ >= 60) {
            t.seconds_ = 0;
            if (++t.minutes_ >= 60) {
                t.minutes_ = 0;
                if (++t.hours_ >= 24)
                    t.hours_ = 0;
            }
        }
    }
    // Runs after all carries, because the new minute decides whether numbers are skipped: at 30
    // fps, 00:00:59:29 goes to 00:01:00:02, but 00:09:59:29 goes to 00:10:00:00.
    if (t.dropFrame_ && t.frames_ == 0 && t.seconds_ == 0 && t.minutes_ % 10 != 0)
        t.frames_ = 2;
    return *this;
}

const TimeCode TimeCode::operator++(int)
{
    TimeCode before(*this);
    ++*this;
    return before;
}

Templates::wstring TimeCode::toString(bool dropFrameMark, bool fieldPhaseDigit) const
{
    const Impl& t = *impl_;
    if (!t.defined_)
        return Platform::stringToWstring("--:--:--:--");
    // Even with three digits in every field, both suffixes and the terminating zero need 23
    // characters, so the strcat calls stay inside the buffer. A longer suffix needs this sum done
    // again.
    char text[32];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u:%02u", u(t.hours_), u(t.minutes_),
                  u(t.seconds_), u(t.frames_));
    if (fieldPhaseDigit && (t.frameRate_ == 50 || t.frameRate_ == 60))
        std::strcat(text, t.fieldPhase_ ? ".1" : ".0");
    if (dropFrameMark && t.dropFrame_)
        std::strcat(text, " (DF)");
    return Platform::stringToWstring(text);
}

// ---- TimeCodeExtended -------------------------------------------------------

TimeCodeExtended::TimeCodeExtended() : impl_(new Impl) {}

TimeCodeExtended::TimeCodeExtended(unsigned char frameRate) : TimeCode(frameRate), impl_(new Impl)
{
}

TimeCodeExtended::TimeCodeExtended(unsigned char frameRate, unsigned char hours,
                                   unsigned char minutes, unsigned char seconds,
                                   unsigned char frames, bool dropFrame, const BinaryGroups& groups,
                                   bool colorFrame, bool fieldPhase)
    : TimeCode(frameRate, hours, minutes, seconds, frames, dropFrame, fieldPhase), impl_(new Impl)
{
    impl_->groups_ = groups;
    impl_->colorFrame_ = colorFrame;
}

TimeCodeExtended::TimeCodeExtended(unsigned char frameRate, long long frameCounter, bool dropFrame,
                                   const BinaryGroups& groups, bool colorFrame, bool)
    : TimeCode(frameRate, frameCounter, dropFrame), impl_(new Impl)
{
    impl_->groups_ = groups;
    impl_->colorFrame_ = colorFrame;
}

TimeCodeExtended::TimeCodeExtended(const TimeCodeExtended& other)
    : TimeCode(other), impl_(new Impl(*other.impl_))
{
}

TimeCodeExtended& TimeCodeExtended::operator=(const TimeCodeExtended& other)
{
    // The base part has its own Impl, which this call copies; the line after it covers only the
    // groups and the colour frame flag.
    TimeCode::operator=(other);
    *impl_ = *other.impl_;
    return *this;
}

TimeCodeExtended::~TimeCodeExtended() { delete impl_; }

// The reference leads into this object's own storage, so it must not be used after the object is
// gone.
TimeCodeExtended::BinaryGroups& TimeCodeExtended::binaryGroups() const { return impl_->groups_; }
void TimeCodeExtended::binaryGroups(const BinaryGroups& groups) { impl_->groups_ = groups; }
bool TimeCodeExtended::colorFrame() const { return impl_->colorFrame_; }
void TimeCodeExtended::colorFrame(bool value) { impl_->colorFrame_ = value; }

// ---- comparisons ------------------------------------------------------------

namespace {

// Compares the displayed fields and the drop frame flag. The frame rate and field phase are not
// compared, so equal digits at 25 and 30 fps count as the same time.
bool sameTime(const TimeCode& a, const TimeCode& b)
{
    return a.hours() == b.hours() && a.minutes() == b.minutes() && a.seconds() == b.seconds() &&
           a.frames() == b.frames() && a.dropFrame() == b.dropFrame();
}

} // namespace

bool operator==(const TimeCode& a, const TimeCode& b)
{
    if (a.isDefined() != b.isDefined())
        return false;
    // Two undefined time codes are equal whatever their fields hold.
    return !a.isDefined() || sameTime(a, b);
}

bool operator<(const TimeCode& a, const TimeCode& b)
{
    // The largest unit that differs decides, so later fields are looked at only when all earlier
    // ones are equal.
    if (a.hours() != b.hours())
        return a.hours() < b.hours();
    if (a.minutes() != b.minutes())
        return a.minutes() < b.minutes();
    if (a.seconds() != b.seconds())
        return a.seconds() < b.seconds();
    return a.frames() < b.frames();
}

bool operator==(const TimeCodeExtended& a, const TimeCodeExtended& b)
{
    if (a.isDefined() != b.isDefined())
        return false;
    if (!a.isDefined())
        return true;
    // memcmp would also compare padding bytes, whose content is not fixed. An odd size of 11 rules
    // out padding for alignment, and a changed structure stops the build here.
    static_assert(sizeof(TimeCodeExtended::BinaryGroups) == 11, "eleven bytes of binary groups");
    return sameTime(a, b) &&
           std::memcmp(&a.binaryGroups(), &b.binaryGroups(), sizeof(TimeCodeExtended::BinaryGroups)) == 0 &&
           a.fieldPhase() == b.fieldPhase() && a.colorFrame() == b.colorFrame();
}

} // namespace Utils
} // namespace Velmora
