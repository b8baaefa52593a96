/*
 * Tests time code arithmetic: conversion between fields and a frame counter, stepping, validation
 * and text. Results are often compared through text(), which shows the drop frame mark and, at 50
 * and 60 fps, the field phase digit. These two rates count frames in pairs, so the frame field
 * stops below half the rate and the phase tells the two frames of a pair apart. Drop frame skips
 * the numbers 0 and 1 at the start of each minute except every tenth; numbers are skipped, not
 * frames.
 */
#include "Utils/SMPTETimeCode.h"

#include "Exceptions/Exceptions.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using Velmora::Exceptions::InvalidValue;
using Velmora::Utils::TimeCode;
using Velmora::Utils::TimeCodeExtended;
using VelmoraTest::N;

namespace {

std::string text(const TimeCode& tc) { return N(tc.toString(true, true)); }

// Runs `f`, expects InvalidValue and returns its message.
std::string invalidValueMessage(const std::function<void()>& f)
{
    try {
        f();
    } catch (const InvalidValue& e) {
        return N(e.message());
    }
    // Returning a marker string makes a missing throw show up as a readable mismatch with the
    // expected message.
    return "<nothing thrown>";
}

} // namespace

TEST(TimeCode, FieldsAndFrameCounterAgreeBothWays)
{
    // The counter is the number of elapsed frames. At 30 fps drop, ten minutes hold 10 * 1800 - 9
    // * 2 = 17982 and an hour six times that, 107892. At 60 fps each skipped number stands for two
    // frames, so an hour loses 54 * 4 = 216. At 50 fps, pair 24 with the phase set is 24 * 2 + 1 =
    // 49.
    struct Case {
        unsigned char rate, h, m, s, f;
        bool drop, phase;
        long long counter;
    } cases[] = {
        {30, 0, 1, 0, 2, true, false, 1800},
        {30, 0, 0, 59, 29, true, false, 1799},
        {30, 0, 10, 0, 0, true, false, 17982},
        {30, 1, 0, 0, 0, true, false, 107892},
        {30, 23, 59, 59, 29, true, false, 24 * 107892LL - 1},
        {24, 0, 1, 0, 2, true, false, 1440},
        {60, 0, 0, 1, 0, false, false, 60},
        {60, 0, 0, 1, 0, false, true, 61},
        {60, 0, 1, 0, 2, true, false, 3600},
        {60, 1, 0, 0, 0, true, false, 216000 - 216},
        {50, 0, 0, 0, 24, false, true, 49},
        {25, 10, 0, 0, 0, false, false, 900000},
        {25, 0, 0, 0, 0, false, false, 0},
    };
    for (const Case& c : cases) {
        TimeCode fields(c.rate, c.h, c.m, c.s, c.f, c.drop, c.phase);
        SCOPED_TRACE(text(fields) + " at " + std::to_string(c.rate));
        EXPECT_EQ(fields.toFrameCounter(), static_cast<unsigned long long>(c.counter));

        // In the other direction, the constructor must recover both the fields and the phase from
        // the count alone.
        TimeCode counted(c.rate, c.counter, c.drop);
        EXPECT_TRUE(counted.isDefined());
        EXPECT_EQ(counted.frameRate(), c.rate);
        EXPECT_EQ(text(counted), text(fields));
        EXPECT_EQ(counted.fieldPhase(), c.phase);
    }
}

TEST(TimeCode, FrameCounterWrapsAtOneDay)
{
    // 25 * 86400 = 2160000 is exactly one day and reads as zero. With drop frame a day has 24 *
    // 107892 frames, and the 1800 beyond it land on the first number after a skip. At 60 fps, one
    // frame past the day is the second of the first pair, hence the .1.
    EXPECT_EQ(text(TimeCode(25, 2160000LL, false)), "00:00:00:00");
    EXPECT_EQ(text(TimeCode(30, 24 * 107892LL + 1800, true)), "00:01:00:02 (DF)");
    EXPECT_EQ(text(TimeCode(60, 60LL * 86400 + 1, false)), "00:00:00:00.1");
}

// Walks every frame of a span from a start count and checks that stepping,
// counting and constructing from a count all agree.
TEST(TimeCode, SteppingMatchesFrameCounter)
{
    // Here day is the count at which the value wraps to zero. The drop frame spans that start at 0
    // cover more than an hour, so they cross ordinary and tenth minutes alike; the two rows that
    // start 100 frames before the end of a day run through midnight.
    struct Case {
        unsigned char rate;
        bool drop;
        long long start, frames, day;
    } cases[] = {
        {30, true, 0, 2 * 107892 + 50, 24 * 107892LL},
        {60, true, 0, 215784 + 50, 24 * 215784LL},
        {24, true, 0, 86292 + 50, 24 * 86292LL},
        {25, false, 0, 90000 + 50, 25 * 86400LL},
        {50, false, 0, 3000, 50 * 86400LL},
        {30, true, 24 * 107892LL - 100, 200, 24 * 107892LL},
        {60, false, 60 * 86400LL - 100, 200, 60 * 86400LL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + (c.drop ? " drop" : "") + " from " +
                     std::to_string(c.start));
        TimeCode tc(c.rate, c.start, c.drop);
        // tc is only stepped, while counted is built afresh from the reduced count, so an error
        // that builds up in ++ shows as a difference. ASSERT ends the test at the first one
        // instead of reporting the frames after it too.
        for (long long i = c.start; i < c.start + c.frames; ++i, ++tc) {
            const long long expected = i % c.day;
            ASSERT_EQ(tc.toFrameCounter(), static_cast<unsigned long long>(expected)) << text(tc);
            TimeCode counted(c.rate, expected, c.drop);
            ASSERT_EQ(text(counted), text(tc));
            ASSERT_EQ(counted.fieldPhase(), tc.fieldPhase());
        }
    }
}

TEST(TimeCode, StepCrossesMinutesDaysAndFieldPhase)
{
    // At 60 fps the first step flips the phase and the second moves the frame number. From
    // 00:00:59:29.1 with drop frame, a single step carries through phase, frame, second and minute
    // and then skips 0 and 1, giving 00:01:00:02.0.
    struct Case {
        TimeCode start;
        int steps;
        const char* expected;
    } cases[] = {
        {TimeCode(30, 0, 0, 59, 29, true, false), 1, "00:01:00:02 (DF)"},
        {TimeCode(30, 0, 9, 59, 29, true, false), 1, "00:10:00:00 (DF)"},
        {TimeCode(25, 23, 59, 59, 24, false, false), 1, "00:00:00:00"},
        {TimeCode(60, 0, 0, 0, 0, false, false), 1, "00:00:00:00.1"},
        {TimeCode(60, 0, 0, 0, 0, false, false), 2, "00:00:00:01.0"},
        {TimeCode(60, 0, 0, 59, 29, true, true), 1, "00:01:00:02.0 (DF)"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(text(c.start));
        for (int i = 0; i < c.steps; ++i)
            ++c.start;
        EXPECT_EQ(text(c.start), c.expected);
    }

    TimeCode tc(25, 0, 0, 0, 24, false, false);
    const TimeCode before = tc++;
    EXPECT_EQ(text(before), "00:00:00:24");
    EXPECT_EQ(text(tc), "00:00:01:00");
}

TEST(TimeCode, InvalidConstructionThrowsInvalidValueWithItsText)
{
    // Messages are compared in full, so their spacing and punctuation are part of the contract. At
    // 60 fps frame 30 is already out of range, because the field counts pairs and ends at 29.
    // Numbers that drop frame skips are refused as input as well, not moved to the next valid one.
    struct Case {
        const char* name;
        std::function<void()> build;
        const char* message;
    } cases[] = {
        {"rate 0", [] { TimeCode(0); }, "frameRate_ > 0: Invalid frameRate."},
        {"rate 0 fields", [] { TimeCode(0, 0, 0, 0, 0, false, false); },
         "frameRate_ > 0: Invalid frameRate."},
        {"rate 0 counter", [] { TimeCode(0, 5LL, false); }, "frameRate_ > 0: Invalid frameRate."},
        {"frames = rate", [] { TimeCode(25, 0, 0, 0, 25, false, false); },
         "Invalid value of 00:00:00:25 for 25 fps timecode"},
        {"60 fps frame pairs", [] { TimeCode(60, 0, 0, 0, 30, false, false); },
         "Invalid value of 00:00:00:30 for 60 fps timecode"},
        {"hours 24", [] { TimeCode(30, 24, 0, 0, 0, false, false); },
         "Invalid value of 24:00:00:00 for 30 fps timecode"},
        {"minutes 60", [] { TimeCode(24, 0, 60, 0, 0, false, false); },
         "Invalid value of 00:60:00:00 for 24 fps timecode"},
        {"seconds 60", [] { TimeCode(24, 0, 0, 60, 0, false, false); },
         "Invalid value of 00:00:60:00 for 24 fps timecode"},
        {"drop at 25", [] { TimeCode(25, 0, 0, 0, 0, true, false); },
         "Drop frame only allowed in 30 or 60 fps timecode and not for 25 fps timecode."},
        {"drop at 25 by counter", [] { TimeCode(25, 100LL, true); },
         "Drop frame only allowed in 30 or 60 fps timecode and not for 25 fps timecode."},
        {"field phase at 25", [] { TimeCode(25, 0, 0, 0, 0, false, true); },
         "this -> multiplexFactor () != 1: Field Phase value is only supported for frame rate of "
         "60 or 50."},
        {"skipped frame 0", [] { TimeCode(30, 0, 1, 0, 0, true, false); },
         "Invalid value of 00:01:00:00 for 30 fps drop frame timecode"},
        {"skipped frame 1", [] { TimeCode(30, 5, 59, 0, 1, true, false); },
         "Invalid value of 05:59:00:01 for 30 fps drop frame timecode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(invalidValueMessage(c.build), c.message);
    }

    // Drop frame is accepted at 24 fps too. The other two values lie just outside the skipping
    // rule: minute 10 is a multiple of ten, and 00:01:01:00 is not in the first second of its
    // minute.
    EXPECT_NO_THROW(TimeCode(24, 0, 0, 0, 0, true, false));
    EXPECT_NO_THROW(TimeCode(30, 0, 10, 0, 0, true, false));
    EXPECT_NO_THROW(TimeCode(30, 0, 1, 1, 0, true, false));
}

TEST(TimeCode, RefusedChangeLeavesTheValueUnchanged)
{
    // A setter has to check the whole resulting time code before it keeps the change. Minute 11 is
    // fine by itself, but from 00:10:00:00 it would lead to 00:11:00:00, a number that drop frame
    // skips. The last three rows have a null message and expect the change to go through.
    struct Case {
        const char* name;
        TimeCode start;
        std::function<void(TimeCode&)> change;
        const char* message; // null: accepted
        const char* after;
    } cases[] = {
        {"frames onto a skipped number", TimeCode(30, 0, 1, 0, 2, true, false),
         [](TimeCode& t) { t.frames(0); }, "Invalid value of 00:01:00:00 for 30 fps drop frame timecode",
         "00:01:00:02 (DF)"},
        {"minutes onto a skipped number", TimeCode(30, 0, 10, 0, 0, true, false),
         [](TimeCode& t) { t.minutes(11); },
         "Invalid value of 00:11:00:00 for 30 fps drop frame timecode", "00:10:00:00 (DF)"},
        {"drop frame on a skipped number", TimeCode(30, 0, 1, 0, 0, false, false),
         [](TimeCode& t) { t.dropFrame(true); },
         "Invalid value of 00:01:00:00 for 30 fps drop frame timecode", "00:01:00:00"},
        {"drop frame at 25", TimeCode(25), [](TimeCode& t) { t.dropFrame(true); },
         "Drop frame only allowed in 30 or 60 fps timecode and not for 25 fps timecode.",
         "00:00:00:00"},
        {"field phase at 30", TimeCode(30), [](TimeCode& t) { t.fieldPhase(true); },
         "this -> multiplexFactor () != 1: Field Phase value is only supported for frame rate of "
         "60 or 50.",
         "00:00:00:00"},
        {"hours 24", TimeCode(30, 1, 2, 3, 4, false, false), [](TimeCode& t) { t.hours(24); },
         "Invalid value of 24:02:03:04 for 30 fps timecode", "01:02:03:04"},
        {"seconds 60", TimeCode(30, 1, 2, 3, 4, false, false), [](TimeCode& t) { t.seconds(60); },
         "Invalid value of 01:02:60:04 for 30 fps timecode", "01:02:03:04"},
        {"drop frame accepted", TimeCode(30, 0, 2, 0, 5, false, false),
         [](TimeCode& t) { t.dropFrame(true); }, nullptr, "00:02:00:05 (DF)"},
        {"field phase accepted", TimeCode(50), [](TimeCode& t) { t.fieldPhase(true); }, nullptr,
         "00:00:00:00.1"},
        {"every field accepted", TimeCode(30),
         [](TimeCode& t) {
             t.hours(23);
             t.minutes(59);
             t.seconds(58);
             t.frames(29);
         },
         nullptr, "23:59:58:29"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.message)
            EXPECT_EQ(invalidValueMessage([&] { c.change(c.start); }), c.message);
        else
            EXPECT_NO_THROW(c.change(c.start));
        // Turning drop frame on keeps the digits but changes the count they stand for: by the
        // skipping rule 00:02:00:05 is frame 3605 without it and 3601 with it, since minutes 1 and
        // 2 each skipped two numbers.
        EXPECT_EQ(text(c.start), c.after);
    }
}

TEST(TimeCode, UndefinedTimeCode)
{
    // The default constructor and a negative count both give an undefined value. Its counter reads
    // 0, the same as midnight, so the counter alone cannot tell the two apart.
    for (const TimeCode& tc : {TimeCode(), TimeCode(30, -1LL, false), TimeCode(30, -7LL, true)}) {
        EXPECT_FALSE(tc.isDefined());
        EXPECT_EQ(N(tc.toString(true, true)), "--:--:--:--");
        EXPECT_EQ(N(tc.toString(false, false)), "--:--:--:--");
        EXPECT_EQ(tc.toFrameCounter(), 0u);
    }
}

TEST(TimeCode, TextForms)
{
    // The flags only permit the extras: the mark appears on drop frame values and the digit at 50
    // or 60 fps, so the 25 fps row stays plain with both set.
    struct Case {
        TimeCode tc;
        bool mark, digit;
        const char* expected;
    } cases[] = {
        {TimeCode(60, 10, 0, 0, 12, true, true), true, true, "10:00:00:12.1 (DF)"},
        {TimeCode(60, 10, 0, 0, 12, true, true), false, false, "10:00:00:12"},
        {TimeCode(30, 0, 1, 0, 2, true, false), false, false, "00:01:00:02"},
        {TimeCode(30, 0, 1, 0, 2, true, false), true, false, "00:01:00:02 (DF)"},
        {TimeCode(50, 0, 0, 0, 3, false, false), false, true, "00:00:00:03.0"},
        {TimeCode(25, 1, 2, 3, 4, false, false), true, true, "01:02:03:04"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(N(c.tc.toString(c.mark, c.digit)), c.expected);
}

TEST(TimeCode, CopiesAreIndependent)
{
    // b is made by construction and c by assignment over an undefined value; stepping a must reach
    // neither.
    TimeCode a(30, 1, 2, 3, 4, false, false);
    TimeCode b(a);
    TimeCode c;
    c = a;
    ++a;
    EXPECT_EQ(text(a), "01:02:03:05");
    EXPECT_EQ(text(b), "01:02:03:04");
    EXPECT_EQ(text(c), "01:02:03:04");
    EXPECT_EQ(c.frameRate(), 30);
}

TEST(TimeCodeExtended, CarriesGroupsAndColorFrame)
{
    TimeCodeExtended::BinaryGroups groups = {1, 0, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
    TimeCodeExtended tc(30, 1, 2, 3, 4, true, groups, true, false);
    EXPECT_EQ(text(tc), "01:02:03:04 (DF)");
    EXPECT_TRUE(tc.colorFrame());
    EXPECT_EQ(tc.binaryGroups().groups[7], 8);

    TimeCodeExtended copy(tc);
    // The original is changed through the reference that binaryGroups() returns, after the copy
    // was made, so the copy must hold groups of its own.
    tc.binaryGroups().groups[0] = 0xf;
    tc.colorFrame(false);
    EXPECT_EQ(copy.binaryGroups().groups[0], 1);
    EXPECT_TRUE(copy.colorFrame());

    TimeCodeExtended assigned;
    assigned = copy;
    EXPECT_EQ(text(assigned), "01:02:03:04 (DF)");
    EXPECT_EQ(assigned.binaryGroups().BGF2, 1);
    EXPECT_TRUE(assigned.colorFrame());

    // 121 = 2 * 60 + 1, so the odd count sets the field phase.
    TimeCodeExtended counted(60, 121LL, false, groups, false, false);
    EXPECT_EQ(text(counted), "00:00:02:00.1");
    EXPECT_EQ(counted.binaryGroups().groups[3], 4);

    TimeCodeExtended fresh(25);
    EXPECT_EQ(fresh.binaryGroups().BGF0, 0);
    EXPECT_FALSE(fresh.colorFrame());
    // The range checks on the fields apply here as well: at 25 fps the last frame number is 24.
    EXPECT_THROW(TimeCodeExtended(25, 0, 0, 0, 25, false, groups, false, false), InvalidValue);
}
