// SMPTE 328M time code fields.
#include "ParserTesting.h"

#include "Essence/MPEG/S328MHelpers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Velmora;
using namespace Velmora::Essence::MPEG;
using ParserTesting::Bytes;

namespace {

Bytes bytesOf(const S328M_TIME_CODE& code)
{
    return Bytes(code.bytes, code.bytes + sizeof code.bytes);
}

S328M_TIME_CODE codeOf(const Bytes& bytes)
{
    S328M_TIME_CODE code;
    std::memcpy(code.bytes, bytes.data(), sizeof code.bytes);
    return code;
}

struct Case {
    const char* name;
    Utils::TimeCode timecode;
    bool thirtyFrameLayout;
    Templates::Rational<int> rate;
    const char* field;
};

TEST(S328M, EncodesAndDecodesTheTimeCodeField)
{
    // 10:20:30:15: frames byte 0x55 (drop frame), seconds 0xB0 (field phase),
    // minutes 0x20, hours 0x10, each 16 bits followed by a marker bit.
    const Case cases[] = {
        {"30-frame layout, drop frame and field phase", Utils::TimeCode(60, 10, 20, 30, 15, true, true), true,
         Templates::Rational<int>(60000, 1001), "55 B0 90 08 40 00 20 00 10"},
        {"30-frame layout, plain", Utils::TimeCode(30, 23, 59, 59, 29, false, false), true,
         Templates::Rational<int>(30, 1), "29 59 AC 91 C0 00 20 00 10"},
        {"25-frame layout, field phase in the hours byte", Utils::TimeCode(50, 1, 2, 3, 4, false, true),
         false, Templates::Rational<int>(50, 1), "04 03 81 40 C0 00 20 00 10"},
        {"25 fps", Utils::TimeCode(25, 0, 0, 0, 24, false, false), false, Templates::Rational<int>(25, 1),
         "24 00 80 00 40 00 20 00 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const S328M_TIME_CODE code = S328MHelpers::encodeS328MTimecode(c.timecode, c.thirtyFrameLayout);
        EXPECT_EQ(VelmoraTest::hex(c.field), bytesOf(code));
        const Utils::TimeCode back = S328MHelpers::decodeS328MTimecode(code, c.rate, c.thirtyFrameLayout);
        EXPECT_EQ(c.timecode.frameRate(), back.frameRate());
        EXPECT_TRUE(c.timecode == back);
        EXPECT_EQ(c.timecode.dropFrame(), back.dropFrame());
        EXPECT_EQ(c.timecode.fieldPhase(), back.fieldPhase());
    }
}

TEST(S328M, DecodingRoundsTheRateUpAndIgnoresMarkersAndUserBits)
{
    // The field of 10:20:30:15 with the field phase bit set, markers cleared
    // and user bits filled: at 30000/1001 the rate is 30 and the field phase,
    // which a 30 fps timecode cannot hold, is dropped.
    const S328M_TIME_CODE code = codeOf(VelmoraTest::hex("55 B0 10 08 3F FF DF FF E0"));
    const Utils::TimeCode tc =
        S328MHelpers::decodeS328MTimecode(code, Templates::Rational<int>(30000, 1001), true);
    EXPECT_EQ(30, tc.frameRate());
    EXPECT_EQ(10, tc.hours());
    EXPECT_EQ(20, tc.minutes());
    EXPECT_EQ(30, tc.seconds());
    EXPECT_EQ(15, tc.frames());
    EXPECT_TRUE(tc.dropFrame());
    EXPECT_FALSE(tc.fieldPhase());
}

TEST(S328M, DecodingRejectsBadRatesAndDigits)
{
    const S328M_TIME_CODE code = codeOf(VelmoraTest::hex("55 B0 90 08 40 00 20 00 10"));
    EXPECT_THROW(S328MHelpers::decodeS328MTimecode(code, Templates::Rational<int>(0, 1), true),
                 Exceptions::InvalidValue);
    EXPECT_THROW(S328MHelpers::decodeS328MTimecode(code, Templates::Rational<int>(1, 0), true),
                 Exceptions::InvalidValue);
    // Frames 15 do not exist at 10 fps.
    EXPECT_THROW(S328MHelpers::decodeS328MTimecode(code, Templates::Rational<int>(10, 1), false),
                 Exceptions::InvalidValue);
}

} // namespace
