/*
 * Tests an eight-byte timestamp and the factory that produces the current date. The field
 * constructors check upper limits and store milliseconds in steps of four, while reading from a
 * source takes the bytes unchecked. The factory returns a fixed date when the deterministic_uids
 * variable is set to exactly "true" and reads the clock for the other values tried here.
 */
#include "Types/Factories/TimeStamp.h"
#include "Exceptions/Exceptions.h"
#include "Platform/Portability.h"
#include "Templates/WideText.h"
#include "TestSupport.h"
#include "Types/Timestamp.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>
#include <string>

using Velmora::Exceptions::InvalidLength;
using Velmora::Exceptions::InvalidValue;
using Velmora::Types::Timestamp;
using VelmoraTest::hex;
using VelmoraTest::N;
using VelmoraTest::serialized;
using VelmoraTest::ValueOver;

namespace {

typedef unsigned char u8;
// The type of the last constructor argument selects its unit: u16 means milliseconds, u8 means
// steps of four milliseconds. This is why the calls below cast it.
typedef unsigned short u16;

// Sets deterministic_uids for the scope, then removes it.
class DeterministicEnvironment {
public:
    // The variable is shared state, so two live objects would overwrite each other's setting; one
    // at a time is meant to exist.
    explicit DeterministicEnvironment(const char* value)
    {
        Velmora::Platform::setenv(VELMORA_W("deterministic_uids"), VelmoraTest::W(value).c_str());
    }
    ~DeterministicEnvironment() { Velmora::Platform::setenv(VELMORA_W("deterministic_uids"), VELMORA_W("")); }
};

} // namespace

TEST(TimestampValue, FieldsAreStoredInTheirBytes)
{
    Timestamp t(2024, 2, 29, 23, 59, 59, static_cast<u16>(999));
    // The year takes two bytes, 2024 being 07 e8, and the other fields take one each. The last
    // byte is 999 / 4 = 249, or f9.
    EXPECT_EQ(serialized(t), hex("07 e8 02 1d 17 3b 3b f9"));
    EXPECT_EQ(t.year(), 2024);
    EXPECT_EQ(t.month(), 2);
    EXPECT_EQ(t.day(), 29);
    EXPECT_EQ(t.hour(), 23);
    EXPECT_EQ(t.minute(), 59);
    EXPECT_EQ(t.second(), 59);
    // The division drops the remainder, so 999 comes back as 249 * 4 = 996.
    EXPECT_EQ(t.milliSecond(), 996);
    EXPECT_EQ(t.mSec4(), 249);
    EXPECT_TRUE(Timestamp(2024, 2, 29, 23, 59, 59, static_cast<u8>(249)) == t);

    ValueOver source(hex("ff ff ff ff ff ff ff ff"));
    Timestamp unchecked(source.value());
    EXPECT_EQ(serialized(unchecked), hex("ff ff ff ff ff ff ff ff"));
    // No limit is applied to bytes that are read: ff gives 255 * 4 = 1020, a value the
    // constructors would refuse.
    EXPECT_EQ(unchecked.milliSecond(), 1020);

    ValueOver shortSource(hex("07 e8 02 1d 17 3b 3b"));
    EXPECT_THROW(Timestamp failed(shortSource.value()), InvalidLength);
}

TEST(TimestampValue, FieldsOutOfRangeAreRefusedWithTheirCondition)
{
    struct Case {
        u8 month, day, hour, minute, second;
        u16 milliSecond;
        const char* condition;
    } cases[] = {
        {1, 1, 0, 0, 0, 1000, "milliSecond < 1000: "},
        {1, 1, 0, 0, 60, 0, "second < 60: Invalid Time: Second must be smaller than 60"},
        {1, 1, 0, 60, 0, 0, "minute < 60: Invalid Time: Minute must be smaller than 60"},
        {1, 1, 24, 0, 0, 0, "hour < 24: "},
        {1, 32, 0, 0, 0, 0, "day < 32: Invalid Date: Day must be smaller than 32"},
        {13, 1, 0, 0, 0, 0, "month < 13: Invalid Date: Month must be smaller than 13"},
        // The first failing check decides.
        {13, 32, 24, 60, 60, 1000, "milliSecond < 1000: "},
    };
    // Apart from the last row, each case has a single bad field, set to the first value that is
    // refused, such as 60 seconds or day 32.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.condition);
        try {
            Timestamp t(2000, c.month, c.day, c.hour, c.minute, c.second, c.milliSecond);
            ADD_FAILURE() << "accepted";
        } catch (const InvalidValue& e) {
            std::string message = N(e.message());
            // Compares only the start of the message, because some rows give just the condition
            // and leave out the text after it.
            EXPECT_EQ(message.substr(0, std::string(c.condition).size()), c.condition);
        }
    }
    try {
        // 250 steps of four would be a full second, so 249 is the largest accepted value.
        Timestamp t(2000, 1, 1, 0, 0, 0, static_cast<u8>(250));
        ADD_FAILURE() << "accepted";
    } catch (const InvalidValue& e) {
        EXPECT_EQ(N(e.message()), "mSec4 < 250: Invalid Time: Millisecond must be smaller than 250");
    }
    // No calendar check and no lower bounds.
    EXPECT_NO_THROW(Timestamp(2001, 2, 31, 0, 0, 0, static_cast<u16>(0)));
    // Month 0 and day 0 pass, so callers cannot take a constructed timestamp for a real calendar
    // date.
    EXPECT_NO_THROW(Timestamp(2001, 0, 0, 0, 0, 0, static_cast<u16>(0)));
}

TEST(TimestampValue, OrderIsChronologicalAcrossTheYearBytes)
{
    Timestamp y255(255, 12, 31, 23, 59, 59, static_cast<u16>(999));
    Timestamp y256(256, 1, 1, 0, 0, 0, static_cast<u16>(0));
    // 255 is stored as 00 ff and 256 as 01 00. The high byte has to be compared first, or the
    // later year would sort as the earlier one.
    EXPECT_TRUE(y255 < y256);
    EXPECT_FALSE(y256 < y255);
    EXPECT_TRUE(Timestamp(2020, 5, 5, 5, 5, 5, static_cast<u8>(1)) <
                Timestamp(2020, 5, 5, 5, 5, 5, static_cast<u8>(2)));
    EXPECT_FALSE(y255 < y255);
}

TEST(CurrentDate, DeterministicModeGivesTheFixedDate)
{
    {
        DeterministicEnvironment on("true");
        // The fixed date is 1 January 2003, 01:00:00, with 2003 stored as 07 d3. The second call
        // must give the same bytes.
        EXPECT_EQ(serialized(Velmora::Types::Factories::TimeStamp::getCurrentDate()),
                  hex("07 d3 01 01 01 00 00 00"));
        EXPECT_EQ(serialized(Velmora::Types::Factories::TimeStamp::getCurrentDate()),
                  hex("07 d3 01 01 01 00 00 00"));
    }
    // The match is exact: another case, a trailing space or a 1 leaves the clock in use.
    for (const char* other : {"TRUE", "true ", "1"}) {
        SCOPED_TRACE(other);
        DeterministicEnvironment off(other);
        // Any year from 2024 on shows that the date is not the fixed 2003; the check relies on the
        // machine's clock being set.
        EXPECT_GE(Velmora::Types::Factories::TimeStamp::getCurrentDate().year(), 2024);
    }
}

TEST(CurrentDate, ClockModeGivesTheUtcTime)
{
    Velmora::Platform::Time before = Velmora::Platform::utctime();
    Timestamp now = Velmora::Types::Factories::TimeStamp::getCurrentDate();
    // The platform time counts years from 1900 and months from 0, while the timestamp holds the
    // calendar numbers.
    EXPECT_EQ(now.year(), before.year + 1900);
    EXPECT_EQ(now.month(), before.month + 1);
    EXPECT_LT(now.hour(), 24);
    // Milliseconds are stored in steps of four, so the clock's value comes back as a multiple of
    // 4.
    EXPECT_EQ(now.milliSecond() % 4, 0);
}
