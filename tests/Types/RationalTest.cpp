/*
 * Tests a fraction stored as two signed 32-bit numbers, numerator first. The stored pair is kept
 * as given, while value() returns a reduced form with the sign in the numerator. Arithmetic gives
 * reduced results and throws InvalidFormat for undefined operands, division by zero and results
 * that do not fit, leaving the left operand unchanged. A zero denominator marks a value as
 * undefined but can still be stored, read and copied.
 */
#include "Types/Rational.h"
#include "Exceptions/Exceptions.h"
#include "TestSupport.h"
#include "ValueTestSupport.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>

using Velmora::Exceptions::InvalidFormat;
using Velmora::Exceptions::InvalidLength;
using Velmora::Types::Rational;
using VelmoraTest::hex;
using VelmoraTest::N;
using VelmoraTest::serialized;
using VelmoraTest::ValueOver;

namespace {

// Takes a plain function pointer, so the lambdas passed in cannot capture and have to build their
// own operands. An exception other than InvalidFormat passes through and fails the test.
std::string messageOf(void (*operation)())
{
    try {
        operation();
    } catch (const InvalidFormat& e) {
        return N(e.message());
    }
    return "no exception";
}

} // namespace

TEST(RationalValue, KeepsTheStoredPairAndReducesInValue)
{
    Rational r(3, 6);
    EXPECT_EQ(r.numerator(), 3);
    EXPECT_EQ(r.denominator(), 6);
    // The pair is written unreduced, as 3 and 6 and not as 1 and 2.
    EXPECT_EQ(serialized(r), hex("00 00 00 03 00 00 00 06"));
    EXPECT_EQ(r.value().numerator(), 1);
    EXPECT_EQ(r.value().denominator(), 2);
    // Equality compares the fractions, so 3/6 equals 1/2 although their bytes differ.
    EXPECT_TRUE(r == Rational(1, 2));
    EXPECT_DOUBLE_EQ(r.toDouble(), 0.5);

    Rational negative(1, -2);
    EXPECT_EQ(serialized(negative), hex("00 00 00 01 ff ff ff fe"));
    // value() moves the sign: the stored 1/-2 comes out as -1/2.
    EXPECT_EQ(negative.value().numerator(), -1);
    EXPECT_EQ(negative.value().denominator(), 2);
    EXPECT_TRUE(negative < Rational(0, 1));
    EXPECT_TRUE(Rational(-1, 2) < Rational(-1, 3));
    EXPECT_FALSE(Rational(-1, 3) < Rational(-1, 2));

    Rational fromTemplate(Velmora::Templates::Rational<int>(6, -4));
    // Here the reduction happens before storing: 6/-4 is divided by 2 and its sign moved, giving
    // -3/2.
    EXPECT_EQ(fromTemplate.numerator(), -3);
    EXPECT_EQ(fromTemplate.denominator(), 2);
}

TEST(RationalValue, ArithmeticGivesExactReducedResults)
{
    struct Case {
        const char* name;
        Rational left, right;
        char op;
        int numerator, denominator;
    } cases[] = {
        {"1/2 + 1/3", Rational(1, 2), Rational(1, 3), '+', 5, 6},
        {"5/6 - 1/3", Rational(5, 6), Rational(1, 3), '-', 1, 2},
        {"1/2 - 1/2", Rational(1, 2), Rational(1, 2), '-', 0, 1},
        {"2/3 * 9/4", Rational(2, 3), Rational(9, 4), '*', 3, 2},
        {"3/4 / -3/8", Rational(3, 4), Rational(-3, 8), '/', -2, 1},
        {"0/5 / 3/4 stays", Rational(0, 5), Rational(3, 4), '/', 0, 5},
        {"0/3 * 1/-2 keeps a zero numerator", Rational(0, 3), Rational(1, -2), '*', 0, -3},
        {"2/4 + 0/1 normalizes", Rational(2, 4), Rational(0, 1), '+', 1, 2},
        {"large operands reduce", Rational(INT_MAX, 2), Rational(2, INT_MAX), '*', 1, 1},
        {"most negative numerator", Rational(INT_MIN, 2), Rational(1, 2), '*', INT_MIN / 4, 1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's character selects the operator, with division as the fallback.
        Rational result = c.op == '+'   ? c.left + c.right
                          : c.op == '-' ? c.left - c.right
                          : c.op == '*' ? c.left * c.right
                                        : c.left / c.right;
        // The stored fields are compared and not value(), so a result left unreduced would fail:
        // 5/6 - 1/3 is 3/6 and must be stored as 1/2. Zero results are less uniform: 1/2 - 1/2
        // gives 0/1, but 0/5 divided by 3/4 stays 0/5. INT_MAX/2 times 2/INT_MAX must give 1/1
        // although the plain product of the numerators exceeds 32 bits.
        EXPECT_EQ(result.numerator(), c.numerator);
        EXPECT_EQ(result.denominator(), c.denominator);
    }
    // The product is stored as 0/-3, yet value() brings the denominator of a zero to 1.
    EXPECT_EQ(Rational(0, 3).operator*=(Rational(1, -2)).value().denominator(), 1);
}

TEST(RationalValue, UndefinedOperandsAndDivisionByZeroAreRefused)
{
    Rational undefined(5, 0);
    EXPECT_TRUE(undefined.isUndefined());
    EXPECT_DOUBLE_EQ(undefined.toDouble(), 5.0);
    EXPECT_EQ(undefined.value().numerator(), 5);
    EXPECT_EQ(undefined.value().denominator(), 1);
    EXPECT_TRUE(undefined == Rational(5, 1));

    // The message begins with the condition that failed, which shows whether the left or the right
    // operand was undefined.
    EXPECT_EQ(messageOf([] {
                  Rational u(5, 0);
                  u += Rational(1, 2);
              }),
              "this -> isUndefined () == false: Operation with undefined value.");
    EXPECT_EQ(messageOf([] {
                  Rational r(1, 2);
                  r *= Rational(1, 0);
              }),
              "r.isUndefined () == false: Operation with undefined value.");
    EXPECT_EQ(messageOf([] {
                  Rational r(1, 2);
                  // 0/7 is a defined value, so this is caught by a separate check on its
                  // numerator.
                  r /= Rational(0, 7);
              }),
              "r_num != 0: Division by 0.");

    // A refused operation leaves the value as it was.
    Rational r(1, 2);
    EXPECT_THROW(r /= Rational(0, 7), InvalidFormat);
    EXPECT_EQ(serialized(r), hex("00 00 00 01 00 00 00 02"));
}

TEST(RationalValue, ResultsBeyond32BitsAreReportedNotWrapped)
{
    struct Case {
        const char* name;
        Rational left, right;
        char op;
    } cases[] = {
        {"sum", Rational(INT_MAX, 1), Rational(1, 1), '+'},
        {"sum of two most negative", Rational(INT_MIN, 1), Rational(INT_MIN, 1), '+'},
        {"difference", Rational(INT_MIN, 1), Rational(1, 1), '-'},
        {"product", Rational(65536, 1), Rational(65536, 1), '*'},
        {"denominator of a product", Rational(1, 65536), Rational(1, 65536), '*'},
        {"quotient", Rational(INT_MIN, 1), Rational(-1, 1), '/'},
        {"sum with coprime denominators", Rational(1, INT_MAX), Rational(1, INT_MAX - 1), '+'},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rational left = c.left;
        // The bytes are saved first because the operators below change left in place; a
        // half-finished operation would show as a difference afterwards.
        std::vector<unsigned char> before = serialized(left);
        try {
            // The compound forms are used since they modify left. The rows reach the limit in
            // different ways: 65536 * 65536 is 2^32, and the two fractions with coprime
            // denominators need the product of both denominators.
            switch (c.op) {
            case '+':
                left += c.right;
                break;
            case '-':
                left -= c.right;
                break;
            case '*':
                left *= c.right;
                break;
            default:
                left /= c.right;
                break;
            }
            ADD_FAILURE() << "overflow not reported";
        } catch (const InvalidFormat&) {
        }
        EXPECT_EQ(serialized(left), before);
    }
    // The reduced value of the most negative numerator over -1 does not fit.
    EXPECT_THROW(Rational(INT_MIN, -1).value(), InvalidFormat);
    // Nor does the reduced denominator 2^31 of an odd numerator over it.
    EXPECT_THROW(Rational(1, INT_MIN).value(), InvalidFormat);
    // -3 over -2^31 is 3 over 2^31 once the denominator is made positive, and 2^31 is one more
    // than INT_MAX.
    EXPECT_THROW(Rational(-3, INT_MIN).value(), InvalidFormat);
    // An even numerator makes room: 2 over -2^31 reduces to -1 over 2^30, which fits.
    EXPECT_EQ(Rational(2, INT_MIN).value().denominator(), 1 << 30);
    // Comparison must work even where value() throws: INT_MIN over -1 is 2^31, which equals itself
    // and lies just above INT_MAX.
    EXPECT_TRUE(Rational(INT_MIN, -1) == Rational(INT_MIN, -1));
    EXPECT_TRUE(Rational(INT_MAX, 1) < Rational(INT_MIN, -1));
}

TEST(RationalValue, NormalizeReducesInPlace)
{
    Rational r(-6, -4);
    // Both signs cancel and the common factor 2 is removed, so -6/-4 becomes 3/2.
    r.normalize();
    EXPECT_EQ(r.numerator(), 3);
    EXPECT_EQ(r.denominator(), 2);
    Rational zero(0, -3);
    zero.normalize();
    // A zero numerator is left alone here, so the denominator keeps its -3, unlike in value().
    EXPECT_EQ(zero.denominator(), -3);
    Rational undefined(4, 0);
    undefined.normalize();
    EXPECT_EQ(undefined.numerator(), 4);
}

TEST(RationalValue, ReadsEightBytesAndMarksAZeroDenominator)
{
    // 0x19 is 25, followed by a zero denominator; the ninth byte must stay unread.
    ValueOver source(hex("00 00 00 19 00 00 00 00 aa"));
    Rational r(source.value());
    EXPECT_TRUE(r.isUndefined());
    EXPECT_EQ(r.numerator(), 25);
    // The zero denominator is written back as read and is not replaced by the 1 used in
    // calculations.
    EXPECT_EQ(serialized(r), hex("00 00 00 19 00 00 00 00"));
    EXPECT_EQ(source.value().remaining(), 1u);

    Rational copy(r);
    EXPECT_TRUE(copy.isUndefined());

    ValueOver shortSource(hex("00 00 00 19 00 00 00"));
    // Seven bytes cut the denominator short, so construction fails without yielding a partial
    // value.
    EXPECT_THROW(Rational failed(shortSource.value()), InvalidLength);
}
