/*
 * Checks how track numbers turn into essence element keys and back, how such keys are compared
 * under a mask, which data definitions count as essence, and how positions convert between edit
 * units, seconds and edit rates. Each test runs a table of cases under a trace that names the
 * failing row. A conversion row holds an Outcome, either an exact fraction or an exception
 * message, and expect runs the conversion itself so that both kinds are checked in one place.
 */
#include "MXFIO/ContentStorageReaderHelpers.h"
#include "MXFIO/EssenceElementKeys.h"

#include "Exceptions/Exceptions.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

using namespace Velmora;
using Templates::Rational;
using RI = Rational<int>;
using RL = Rational<long long>;
using VelmoraTest::hex;
using VelmoraTest::N;

namespace {

// The text must hold sixteen bytes, because Key receives a bare pointer and no length. Both spaced
// and dotted hex are used in this file.
KLV::Key keyOf(const char* text)
{
    std::vector<unsigned char> bytes = hex(text);
    return KLV::Key(bytes.data());
}

std::string dotted(const KLV::Key& key)
{
    return N(key.toString(Types::DOTTED_HEX));
}

} // namespace

TEST(ElementKeys, TrackNumbersAndKeys)
{
    // The number fills the last four key bytes, high byte first: 0x15010500 ends the key in
    // 15.01.05.00. In the row for 0x04010200 bytes 4 and 5 are 02.05 instead of 01.02, so the
    // prefix depends on the number as well.
    struct Case {
        unsigned int number;
        const char* key;
    } cases[] = {
        {0x15010500, "06.0e.2b.34.01.02.01.01.0d.01.03.01.15.01.05.00"},
        {0x04010200, "06.0e.2b.34.02.05.01.01.0d.01.03.01.04.01.02.00"},
        {0x00000000, "06.0e.2b.34.01.02.01.01.0d.01.03.01.00.00.00.00"},
        {0xffffffff, "06.0e.2b.34.01.02.01.01.0d.01.03.01.ff.ff.ff.ff"},
        {0x05040301, "06.0e.2b.34.01.02.01.01.0d.01.03.01.05.04.03.01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        KLV::Key key = MXFIO::trackNumber2Key(Types::UInt32(c.number));
        EXPECT_EQ(dotted(key), c.key);
        // The way back must give the same number whichever prefix was chosen.
        EXPECT_EQ(MXFIO::key2TrackNumber(key), c.number);
    }
    // Only bytes 12 to 15 count.
    EXPECT_EQ(MXFIO::key2TrackNumber(keyOf("ff ff ff ff ff ff ff ff ff ff ff ff 12 34 56 78")), 0x12345678u);
}

TEST(ElementKeys, MaskedMatch)
{
    // Bits that are 0 in the mask are ignored: the low two of byte 8, the low three of byte 9 and
    // the whole of byte 13. So 0d and 0e agree in byte 8, both giving 0c under fc, while 09 gives
    // 08 and differs.
    EXPECT_EQ(N(MXFIO::elementMatchMask().toString(Types::DOTTED_HEX)),
              "ff.ff.ff.ff.ff.ff.ff.ff.fc.f8.ff.ff.ff.00.ff.ff");
    const char* base = "06.0e.2b.34.01.02.01.01.0d.01.03.01.15.01.05.01";
    struct Case {
        const char* other;
        bool match;
    } cases[] = {
        {"06.0e.2b.34.01.02.01.01.0d.01.03.01.15.02.05.01", true},  // element count
        {"06.0e.2b.34.01.02.01.01.0d.01.03.01.15.ff.05.01", true},
        {"06.0e.2b.34.01.02.01.01.0e.01.03.01.15.01.05.01", true},  // low bits of byte 8
        {"06.0e.2b.34.01.02.01.01.0f.01.03.01.15.01.05.01", true},
        {"06.0e.2b.34.01.02.01.01.0d.06.03.01.15.01.05.01", true},  // low bits of byte 9
        {"06.0e.2b.34.01.02.01.01.09.01.03.01.15.01.05.01", false}, // bit 2 of byte 8
        {"06.0e.2b.34.01.02.01.01.0d.09.03.01.15.01.05.01", false}, // bit 3 of byte 9
        {"06.0e.2b.34.01.02.01.01.0d.01.03.01.15.01.06.01", false}, // element type
        {"06.0e.2b.34.01.02.01.01.0d.01.03.01.15.01.05.02", false}, // element number
        {"06.0e.2b.34.01.02.01.01.0d.01.03.01.16.01.05.01", false}, // item type
        {"06.0e.2b.34.01.02.01.02.0d.01.03.01.15.01.05.01", false}, // version byte
        {"06.0e.2b.34.01.02.01.01.0d.01.03.02.15.01.05.01", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.other);
        EXPECT_EQ(MXFIO::matchesElementKey(keyOf(base), keyOf(c.other)), c.match);
        // Swapping the arguments must not change the answer, as the mask applies to both keys.
        EXPECT_EQ(MXFIO::matchesElementKey(keyOf(c.other), keyOf(base)), c.match);
    }
}

TEST(ElementKeys, EssenceDataDefinitions)
{
    // Byte 12 decides among the labels with 02 in byte 11: 01, 02 and 03 are essence, 04 is not.
    // The comparison covers the version in byte 7 too, so a picture label with 02 there is
    // refused.
    struct Case {
        const char* label;
        bool essence;
    } cases[] = {
        {"06.0e.2b.34.04.01.01.01.01.03.02.02.01.00.00.00", true},  // picture
        {"06.0e.2b.34.04.01.01.01.01.03.02.02.02.00.00.00", true},  // sound
        {"06.0e.2b.34.04.01.01.01.01.03.02.02.03.00.00.00", true},  // data
        {"06.0e.2b.34.04.01.01.01.01.03.02.01.01.00.00.00", false}, // timecode 12M inactive
        {"06.0e.2b.34.04.01.01.01.01.03.02.01.02.00.00.00", false}, // timecode 12M active
        {"06.0e.2b.34.04.01.01.01.01.03.02.01.03.00.00.00", false}, // timecode 309M
        {"06.0e.2b.34.04.01.01.01.01.03.02.03.01.00.00.00", false}, // descriptive metadata
        {"06.0e.2b.34.04.01.01.01.01.03.02.02.04.00.00.00", false},
        {"06.0e.2b.34.04.01.01.02.01.03.02.02.01.00.00.00", false}, // another version byte
        {"00.00.00.00.00.00.00.00.00.00.00.00.00.00.00.00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<unsigned char> bytes = hex(c.label);
        EXPECT_EQ(MXFIO::isDataDefinitionEssence(Types::UniversalLabel(bytes.data())), c.essence);
    }
}

namespace {

// When throws is set, message holds the expected text and n and d are not looked at; otherwise
// message is null.
struct Outcome {
    bool throws;
    long long n, d;
    const char* message;
};
Outcome is(long long n, long long d) { return {false, n, d, nullptr}; }
Outcome fails(const char* message) { return {true, 0, 0, message}; }

// Takes the conversion as a callable so that it runs inside the try block. An exception of another
// type than InvalidValue is not caught here and fails the test.
void expect(const Outcome& o, const std::function<RL()>& compute)
{
    if (o.throws) {
        try {
            compute();
            ADD_FAILURE() << "no exception";
        } catch (const Exceptions::InvalidValue& e) {
            EXPECT_EQ(N(e.message()), o.message);
        }
        // Without this return the conversion would run a second time, outside the try block.
        return;
    }
    RL r = compute();
    // Numerator and denominator are compared separately, so the result has to come in lowest
    // terms: 50 units at 25 must be 2/1, not 50/25.
    EXPECT_EQ(r.numerator(), o.n);
    EXPECT_EQ(r.denominator(), o.d);
}

const char* RATE = "editRate > 0: Edit rate non-greater than zero.";
const char* CURRENT = "currentEditRate > 0: Edit rate non-greater than zero.";
const char* NOFIT = "Rational result does not fit its integer type";

} // namespace

TEST(Conversions, EditUnitsToSeconds)
{
    // Units are divided by the rate, 3/2 at 50 giving 3/100. Negative units answer -1 whatever
    // their size: -5 at 25 is not -1/5. LLONG_MAX at 1/3 would need three times LLONG_MAX and
    // throws, but LLONG_MAX/3 at 1/3 fits because the threes cancel before anything is multiplied.
    struct Case {
        RL units;
        RI rate;
        Outcome out;
    } cases[] = {
        {RL(50), RI(25), is(2, 1)},
        {RL(1), RI(30000, 1001), is(1001, 30000)},
        {RL(3, 2), RI(50), is(3, 100)},
        {RL(0), RI(25), is(0, 1)},
        {RL(-5), RI(25), is(-1, 1)},
        {RL(-1, 3), RI(25), is(-1, 1)},
        {RL(7), RI(0), fails(RATE)},
        {RL(7), RI(-25), fails(RATE)},
        {RL(7), RI(25, 0), fails(RATE)},   // zero denominator
        {RL(-7), RI(-25), fails(RATE)},    // the rate is checked first
        {RL(LLONG_MAX), RI(1, 3), fails(NOFIT)},
        {RL(LLONG_MAX), RI(1, 1), is(LLONG_MAX, 1)},
        {RL(LLONG_MAX, 3), RI(1, 3), is(LLONG_MAX, 1)}, // crosswise reduction first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.units.numerator()) + "/" + std::to_string(c.units.denominator()) + " at " +
                     std::to_string(c.rate.numerator()) + "/" + std::to_string(c.rate.denominator()));
        expect(c.out, [&] { return MXFIO::editUnits2Seconds(c.units, c.rate); });
    }
}

TEST(Conversions, SecondsToEditUnits)
{
    // Seconds are multiplied by the rate and may leave a fraction, 3/2 at 25 giving 75/2. Negative
    // seconds answer -1, so -1/2 at 25 is not -25/2, while a negative rate gives a true product of
    // -50. LLONG_MAX / 2 is rounded down, so doubling it gives LLONG_MAX - 1, which still fits;
    // tripling it does not.
    struct Case {
        RL seconds;
        RI rate;
        Outcome out;
    } cases[] = {
        {RL(-1, 2), RI(25), is(-1, 1)},
        {RL(3, 2), RI(25), is(75, 2)},
        {RL(1001, 30000), RI(30000, 1001), is(1, 1)},
        {RL(0), RI(25), is(0, 1)},
        {RL(2), RI(0), is(0, 1)},      // the rate is not checked
        {RL(2), RI(-25), is(-50, 1)},
        {RL(LLONG_MAX / 2), RI(3), fails(NOFIT)},
        {RL(LLONG_MAX / 2), RI(2), is(LLONG_MAX - 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.seconds.numerator()) + "/" + std::to_string(c.seconds.denominator()));
        expect(c.out, [&] { return MXFIO::seconds2EditUnits(c.seconds, c.rate); });
    }
}

TEST(Conversions, EditUnitsBetweenRates)
{
    // The result is units * next / current: 1 unit at 30000/1001 becomes 48000 * 1001 / 30000 =
    // 8008/5 at 48000. Negative units answer -1 for a positive, negative or zero new rate alike.
    // In the last row the equal rates cancel, so LLONG_MAX comes through, although multiplying by
    // INT_MAX first would overflow.
    struct Case {
        RL units;
        RI current, next;
        Outcome out;
    } cases[] = {
        {RL(10), RI(25), RI(50), is(20, 1)},
        {RL(1920), RI(48000), RI(25), is(1, 1)},
        {RL(1), RI(25), RI(48000), is(1920, 1)},
        {RL(1), RI(30000, 1001), RI(48000), is(8008, 5)},
        {RL(0), RI(25), RI(50), is(0, 1)},
        {RL(10), RI(0), RI(50), fails(CURRENT)},
        {RL(10), RI(-25), RI(50), fails(CURRENT)},
        {RL(10), RI(25, 0), RI(50), fails(CURRENT)},
        {RL(-3), RI(25), RI(50), is(-1, 1)},
        {RL(-3), RI(25), RI(-50), is(-1, 1)},
        {RL(-3), RI(25), RI(0), is(-1, 1)},
        {RL(10), RI(25), RI(-50), is(-20, 1)}, // the new rate is not checked
        {RL(LLONG_MAX), RI(1), RI(INT_MAX), fails(NOFIT)},
        {RL(LLONG_MAX), RI(INT_MAX), RI(INT_MAX), is(LLONG_MAX, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.units.numerator()) + " from " + std::to_string(c.current.numerator()) +
                     " to " + std::to_string(c.next.numerator()));
        expect(c.out, [&] { return MXFIO::editUnitsConverter(c.units, c.current, c.next); });
    }
}
