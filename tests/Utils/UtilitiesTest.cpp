/*
 * Checks small helpers against fixed tables of expected values: date and time zone codes, the
 * conversion of seconds to edit units, time code comparison, stream output and version text. Each
 * table row names its inputs and the expected result, and SCOPED_TRACE adds the row to a failure
 * message. The time zone tests change TZ for the whole process through ScopedTimeZone, so each
 * change must be undone before the next one. The other tests share no state and can run in any
 * order.
 */
#include "Utils/Calendar.h"
#include "Utils/SMPTETimeCode.h"
#include "Utils/StreamOperators.h"
#include "Utils/Time.h"
#include "Utils/Version.h"

#include "Exceptions/Exceptions.h"
#include "KLV/Key.h"
#include "Platform/Portability.h"
#include "Types/Rational.h"
#include "Types/UMID32.h"
#include "Types/UniversalLabel.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <sstream>
#include <string>

using namespace Velmora;
using Templates::Rational;
using Utils::TimeCode;
using Utils::TimeCodeExtended;
using VelmoraTest::hex;
using VelmoraTest::N;
using VelmoraTest::W;

TEST(Calendar, ModifiedJulianDateOfToday)
{
    // MJD 40587 is 1 January 1970.
    const unsigned long long before = static_cast<unsigned long long>(std::time(nullptr)) / 86400 + 40587;
    // The clock is read before and after the call because midnight UTC may pass in between. The
    // result must then lie in the range of the two readings instead of equalling one of them.
    const unsigned int mjd = Utils::Calendar::getModifiedJulianDate();
    const unsigned long long after = static_cast<unsigned long long>(std::time(nullptr)) / 86400 + 40587;
    EXPECT_GE(mjd, before);
    EXPECT_LE(mjd, after);
}

namespace {

// Sets TZ for the life of the object and restores it afterwards.
class ScopedTimeZone {
public:
    // Reads the old value before overwriting it. The tzset call is needed because the C library
    // keeps its own parsed copy of TZ and would otherwise go on using the previous zone.
    explicit ScopedTimeZone(const char* tz)
    {
        had_ = Platform::getenv(W("TZ").c_str(), saved_);
        Platform::setenv(W("TZ").c_str(), W(tz).c_str());
        Platform::tzset();
    }
    ~ScopedTimeZone()
    {
        // saved_ is only used if had_ says that the constructor found a value. The second tzset
        // makes the library take up the restored setting.
        Platform::setenv(W("TZ").c_str(), had_ ? saved_.c_str() : W("").c_str());
        Platform::tzset();
    }

private:
    bool had_;
    Templates::wstring saved_;
};

} // namespace

TEST(Calendar, TimeZoneCodes)
{
    // POSIX TZ strings count hours west of Greenwich as positive, so the signs look reversed:
    // EST5EDT is UTC-5 and gives 0x05, while CET-1CEST is UTC+1 and gives 0x25. Names that contain
    // digits or signs need the angle brackets. The +14:00 row ends at the same 0x39 as the +05:45
    // row.
    struct Case {
        const char* tz;
        unsigned char code;
    } cases[] = {
        {"UTC0", 0x00},
        {"EST5EDT,M3.2.0,M11.1.0", 0x05},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 0x25},
        {"<+0530>-5:30", 0x3A},
        {"<+0545>-5:45", 0x39}, // no code for +05:45
        {"<-0930>9:30", 0x1D},
        {"<+1245>-12:45", 0x32},
        {"<+13>-13", 0x13},
        {"<-12>12", 0x12},
        {"<+14>-14", 0x39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tz);
        // Built inside the loop body so that it is destroyed at the end of every pass. Each row
        // therefore starts from the original TZ, not from the zone of the row before.
        ScopedTimeZone zone(c.tz);
        EXPECT_EQ(Utils::Calendar::getTimeZone(), c.code);
    }
}

TEST(Calendar, DaylightSavingDoesNotChangeTheCode)
{
    // Daylight saving from the first to the last moment of every year.
    ScopedTimeZone zone("XST-1XDT,J1/0,J365/25");
    // Without daylight saving in force the next check would prove nothing. The zone is UTC+1 in
    // standard time and UTC+2 now, and the expected 0x25 is the code that CET-1CEST gives for
    // UTC+1.
    ASSERT_GT(Platform::localtime().isDaylightSaving, 0);
    EXPECT_EQ(Utils::Calendar::getTimeZone(), 0x25);
}

TEST(TimeConversion, SecondsToEditUnits)
{
    // Fractions are cut off towards zero: 3/2 s at 25/1 is 37.5 and gives 37, and -3/2 s at 1/1
    // gives -1 where rounding down would give -2. One third of a second at 30000/1001 is about
    // 9.99 units and gives 9. In the first large row 3 * 2^62 exceeds 64 bits, although dividing
    // by 3 brings the count back to 2^62.
    struct Case {
        long long num, den;
        int rateNum, rateDen;
        long long expected;
    } cases[] = {
        {3, 2, 25, 1, 37},
        {-1, 1, 25, 1, -1},
        {-1, 1, 0, 0, -1},   // unknown duration passes through whatever the rate
        {-3, 2, 1, 1, -1},
        {1, 3, 30000, 1001, 9},
        {3600, 1, 30000, 1001, 107892},
        {0, 1, 25, 1, 0},
        {5, 1, 0, 1, 0},
        // 64-bit cross products would overflow; the count itself fits.
        {(1LL << 62), 3, 3, 1, 1LL << 62},
        {-(1LL << 62), 1000001, 1000001, 2, -(1LL << 61)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.num) + "/" + std::to_string(c.den) + " at " +
                     std::to_string(c.rateNum) + "/" + std::to_string(c.rateDen));
        EXPECT_EQ(Utils::Time::convertSecondsToEditUnit(Rational<long long>(c.num, c.den),
                                                        Rational<int>(c.rateNum, c.rateDen)),
                  c.expected);
    }
    // Seconds held as Rational<int> must give the same results as the long long rows, including
    // the -1 for an unknown duration.
    EXPECT_EQ(Utils::Time::convertSecondsToEditUnit(Rational<int>(3, 2), Rational<int>(25, 1)), 37);
    EXPECT_EQ(Utils::Time::convertSecondsToEditUnit(Rational<int>(-1, 1), Rational<int>(25, 1)), -1);
}

TEST(TimeConversion, UndefinedResultsThrow)
{
    // A zero denominator makes the seconds or the rate infinite. The last two rows have finite
    // inputs but no 64-bit result: 2^62 * 4 is 2^64, and -2^62 * 3 lies below -2^63.
    struct Case {
        const char* name;
        long long num, den;
        int rateNum, rateDen;
    } cases[] = {
        {"infinite seconds", 1, 0, 25, 1},
        {"negative infinite seconds", -1, 0, 25, 1},
        {"infinite rate", 3, 2, 25, 0},
        {"count above 64 bits", (1LL << 62), 1, 4, 1},
        {"count below 64 bits", -(1LL << 62), 1, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(Utils::Time::convertSecondsToEditUnit(Rational<long long>(c.num, c.den),
                                                           Rational<int>(c.rateNum, c.rateDen)),
                     Exceptions::InvalidValue);
    }
}

TEST(TimeCodeComparison, EqualityAndOrder)
{
    // Equality ignores the rate and the field phase but not the drop frame flag. Two time codes
    // can be unequal with neither less than the other, as the drop frame row and the one undefined
    // row show, so a failed less-than in both directions does not mean equal.
    struct Case {
        const char* name;
        TimeCode a, b;
        bool equal, less;
    } cases[] = {
        {"rate differs", TimeCode(25, 1, 2, 3, 4, false, false), TimeCode(30, 1, 2, 3, 4, false, false),
         true, false},
        {"field phase differs", TimeCode(60, 1, 2, 3, 4, false, false),
         TimeCode(60, 1, 2, 3, 4, false, true), true, false},
        {"drop frame differs", TimeCode(30, 1, 2, 3, 4, true, false),
         TimeCode(30, 1, 2, 3, 4, false, false), false, false},
        {"frames", TimeCode(30, 1, 2, 3, 4, false, false), TimeCode(30, 1, 2, 3, 5, false, false),
         false, true},
        {"seconds before frames", TimeCode(30, 1, 2, 3, 29, false, false),
         TimeCode(30, 1, 2, 4, 0, false, false), false, true},
        {"hours first", TimeCode(30, 2, 0, 0, 0, false, false), TimeCode(30, 1, 59, 59, 29, false, false),
         false, false},
        {"both undefined", TimeCode(), TimeCode(30, -1LL, false), true, false},
        {"one undefined", TimeCode(), TimeCode(30), false, false},
        {"undefined orders by fields", TimeCode(), TimeCode(30, 0, 0, 0, 1, false, false), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        // Equality is checked in both directions because it has to be symmetric. The order is
        // checked from a to b only.
        EXPECT_EQ(c.b == c.a, c.equal);
        EXPECT_EQ(c.a < c.b, c.less);
    }
}

TEST(TimeCodeComparison, ExtendedComparesGroupsPhaseAndColorFrame)
{
    // The variants differ from this value in one place each, the last group or the BGF2 flag, so a
    // comparison that stops early or skips the flags is noticed.
    const TimeCodeExtended::BinaryGroups groups = {1, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
    TimeCodeExtended::BinaryGroups otherGroups = groups;
    otherGroups.groups[7] = 9;
    TimeCodeExtended::BinaryGroups otherFlags = groups;
    otherFlags.BGF2 = 1;

    // The last two arguments are the colour frame flag and the field phase, in that order. Unlike
    // plain TimeCode, the extended type counts the field phase in equality, while the rate is
    // still ignored.
    const TimeCodeExtended base(60, 1, 2, 3, 4, false, groups, false, false);
    struct Case {
        const char* name;
        TimeCodeExtended other;
        bool equal;
    } cases[] = {
        {"same", TimeCodeExtended(60, 1, 2, 3, 4, false, groups, false, false), true},
        {"rate differs", TimeCodeExtended(50, 1, 2, 3, 4, false, groups, false, false), true},
        {"field phase differs", TimeCodeExtended(60, 1, 2, 3, 4, false, groups, false, true), false},
        {"colour frame differs", TimeCodeExtended(60, 1, 2, 3, 4, false, groups, true, false), false},
        {"a binary group differs", TimeCodeExtended(60, 1, 2, 3, 4, false, otherGroups, false, false),
         false},
        {"a group flag differs", TimeCodeExtended(60, 1, 2, 3, 4, false, otherFlags, false, false), false},
        {"frames differ", TimeCodeExtended(60, 1, 2, 3, 5, false, groups, false, false), false},
        {"undefined", TimeCodeExtended(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base == c.other, c.equal);
        EXPECT_EQ(c.other == base, c.equal);
    }
    // Two undefined values are equal even if their binary groups and colour frame flags differ.
    EXPECT_TRUE(TimeCodeExtended() == TimeCodeExtended(30, -1LL, false, groups, true, false));
}

TEST(StreamOutput, ValuesPrintTheirText)
{
    const std::vector<unsigned char> key = hex("06 0e 2b 34 02 53 01 01 0d 01 01 01 01 01 2f 00");
    // Only the first and last bytes are set, so the output shows that all 32 bytes are printed and
    // that zero bytes keep both digits.
    std::vector<unsigned char> umid(32, 0);
    umid[0] = 0x06;
    umid[31] = 0xab;
    std::ostringstream out;
    // The time code has both flags set: the field phase prints as .1 after the frames and drop
    // frame as (DF). The rational 6/-4 is printed as given, neither reduced nor with its sign
    // moved to the numerator.
    out << KLV::Key(key.data()) << "|" << Types::UniversalLabel(key.data()) << "|"
        << Types::UMID32(umid.data()) << "|" << TimeCode(60, 10, 0, 0, 12, true, true) << "|"
        << Types::Rational(30000, 1001) << "|" << Types::Rational(6, -4);
    std::string dottedUmid = "06";
    for (int i = 1; i < 31; ++i)
        dottedUmid += ".00";
    dottedUmid += ".ab";
    EXPECT_EQ(out.str(), "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.2f.00|"
                         "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.2f.00|" +
                             dottedUmid + "|10:00:00:12.1 (DF)|30000/1001|6/-4");
}

TEST(Version, TextMatchesTheNumbers)
{
    char expected[64];
    // The expected text is built from the four numbers at run time, so the test needs no change
    // when the version does.
    std::snprintf(expected, sizeof expected, "%u.%u.%u.%u", Version::major(), Version::minor(),
                  Version::patch(), Version::build());
    EXPECT_EQ(N(Version::versionString()), expected);
    EXPECT_EQ(Version::versionString(), Version::versionString());
    const int kind = Version::releaseVersion();
    EXPECT_TRUE(kind == Types::ProductVersion::VERSION_RELEASED ||
                kind == Types::ProductVersion::VERSION_DEBUG);
}
