/*
 * Checks the Rational template over int and long long with tables whose rows give operands and
 * either the exact reduced result or a refusal. Table rows that compute a value pass through
 * check, which compares numerator and denominator separately, so an equal but unreduced fraction
 * fails. Across the tests 1/0 and -1/0 act as signed infinities, 0/0 becomes 0/1, and a result
 * that does not fit the integer type throws InvalidValue. Ordering, mixed widths, integer operands
 * and gcd are covered with values at the limits of the types.
 */
#include "Templates/Rational.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>

using namespace Velmora;
using Templates::Rational;
using R = Rational<int>;
using RL = Rational<long long>;

namespace Velmora {
namespace Templates {
// GoogleTest finds this by argument-dependent lookup, so it has to live in the namespace of
// Rational. It prints the stored parts as they are, which makes a missed reduction visible in a
// failure message.
template <typename I>
void PrintTo(const Rational<I>& r, std::ostream* os)
{
    *os << r.numerator() << "/" << r.denominator();
}
} // namespace Templates
} // namespace Velmora

namespace {

// P62 and P62 + 1 both fit in a long long, but doubling either one already overflows it.
const long long P62 = 1LL << 62;

// When throws is set, n and d are ignored. They are long long so that one type serves the int and
// the long long instance.
struct Expect {
    bool throws;
    long long n;
    long long d;
};
const Expect THROWS = {true, 0, 0};
Expect is(long long n, long long d) { return {false, n, d}; }

// Rat appears in no parameter, so callers must name it. The computation comes as a callable
// because it has to run inside EXPECT_THROW; an argument computed by the caller would throw before
// check was entered.
template <typename Rat, typename F>
void check(const Expect& e, F compute)
{
    if (e.throws) {
        EXPECT_THROW(compute(), Exceptions::InvalidValue);
        return;
    }
    Rat r = compute();
    EXPECT_EQ(r.numerator(), e.n);
    EXPECT_EQ(r.denominator(), e.d);
}

} // namespace

// The sign moves to the numerator and the common factor is divided out: 6/-4 has gcd 2 and becomes
// -3/2. Over a zero denominator just the sign of the numerator survives, so 5/0 gives 1/0 and
// INT_MIN/0 gives -1/0.
TEST(Rational, ConstructionNormalizes)
{
    struct Case {
        long long n, d;
        Expect r;
    } cases[] = {
        {6, -4, is(-3, 2)},       {0, -7, is(0, 1)},  {5, 0, is(1, 0)},
        {-5, 0, is(-1, 0)},       {0, 0, is(0, 1)},   {-4, -8, is(1, 2)},
        {INT_MIN, 2, is(-(1 << 30), 1)}, {INT_MIN, 0, is(-1, 0)},
        {INT_MIN, -1, THROWS}, // 2^31 does not fit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << "/" << c.d);
        check<R>(c.r, [&] { return R(int(c.n), int(c.d)); });
        // assign has to agree with the constructor on every row, including the row that throws.
        check<R>(c.r, [&] { return R().assign(int(c.n), int(c.d)); });
    }
    // The int fraction is already -1/2 before it is widened.
    check<RL>(is(-1, 2), [] { return RL(R(-3, 6)); });
    check<RL>(THROWS, [] { return RL(LLONG_MIN, -1); });
    // The magnitude of LLONG_MIN does not fit in a long long, yet the reduced value -2^62 does, so
    // this must not be refused.
    check<RL>(is(LLONG_MIN / 2, 1), [] { return RL(LLONG_MIN, 2); });
}

TEST(Rational, ArithmeticTable)
{
    const R inf(1, 0), ninf(-1, 0);
    // Refusal depends on the reduced result and not on intermediates: INT_MAX/2 + INT_MAX/2 passes
    // through 2 * INT_MAX and is still accepted as INT_MAX. In contrast 46341 * 46341 is
    // 2147488281, just above INT_MAX at 2147483647, and throws. Infinity absorbs finite terms,
    // while infinities that cancel, infinity times zero and infinity over infinity are refused.
    struct Case {
        const char* name;
        R a;
        char op;
        R b;
        Expect r;
    } cases[] = {
        {"1/2 + -1/2", R(1, 2), '+', R(-1, 2), is(0, 1)},
        {"1/6 + 1/3", R(1, 6), '+', R(1, 3), is(1, 2)},
        {"1/6 - 1/3", R(1, 6), '-', R(1, 3), is(-1, 6)},
        {"2/3 * 9/4", R(2, 3), '*', R(9, 4), is(3, 2)},
        {"3/4 / -3/8", R(3, 4), '/', R(-3, 8), is(-2, 1)},
        {"0 / 0", R(0), '/', R(0), is(0, 1)},
        {"3/4 / 0", R(3, 4), '/', R(0), is(1, 0)},
        {"-3/4 / 0", R(-3, 4), '/', R(0), is(-1, 0)},
        {"0 * 5/7", R(0), '*', R(5, 7), is(0, 1)},
        {"reduced products fit", R(65536, 3), '*', R(3, 65536), is(1, 1)},
        {"sum reaching INT_MAX", R(INT_MAX, 2), '+', R(INT_MAX, 2), is(INT_MAX, 1)},
        {"sum past INT_MAX", R(INT_MAX), '+', R(1), THROWS},
        {"difference past INT_MIN", R(INT_MIN), '-', R(1), THROWS},
        {"product past INT_MAX", R(46341), '*', R(46341), THROWS},
        {"denominator past INT_MAX", R(1, INT_MAX), '*', R(1, 2), THROWS},
        {"INT_MIN / -1", R(INT_MIN), '/', R(-1), THROWS},
        {"inf + inf", inf, '+', inf, is(1, 0)},
        {"inf + 5", inf, '+', R(5), is(1, 0)},
        {"5 - inf", R(5), '-', inf, is(-1, 0)},
        {"-inf - 1/2", ninf, '-', R(1, 2), is(-1, 0)},
        {"inf - -inf", inf, '-', ninf, is(1, 0)},
        {"inf - inf", inf, '-', inf, THROWS},
        {"inf + -inf", inf, '+', ninf, THROWS},
        {"inf * -2", inf, '*', R(-2), is(-1, 0)},
        {"-inf * -inf", ninf, '*', ninf, is(1, 0)},
        {"inf * 0", inf, '*', R(0), THROWS},
        {"0 * -inf", R(0), '*', ninf, THROWS},
        {"5 / inf", R(5), '/', inf, is(0, 1)},
        {"0 / inf", R(0), '/', inf, is(0, 1)},
        {"inf / -2", inf, '/', R(-2), is(-1, 0)},
        {"-inf / 0", ninf, '/', R(0), is(-1, 0)},
        {"inf / inf", inf, '/', ninf, THROWS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check<R>(c.r, [&] {
            // The compound operators modify their left side, so each run works on a copy and the
            // row stays intact for the checks that follow.
            R a = c.a;
            switch (c.op) {
            case '+': return a += c.b;
            case '-': return a -= c.b;
            case '*': return a *= c.b;
            default: return a /= c.b;
            }
        });
        // The binary forms must match the compound ones, refusals included.
        if (c.op == '-')
            check<R>(c.r, [&] { return c.a - c.b; });
        if (c.op == '/')
            check<R>(c.r, [&] { return c.a / c.b; });
    }
}

// 1/65536 + 1/65537 is 131073/4295032832. A version that stored the numerator before finding the
// denominator too large would leave a half-changed value, which the comparison after each refusal
// would catch.
TEST(Rational, ResultThatDoesNotFitLeavesTheValueUnchanged)
{
    // Numerators that fit over denominators that do not.
    struct Case {
        const char* name;
        R a;
        char op;
        R b;
    } cases[] = {
        {"sum", R(1, 65536), '+', R(1, 65537)},
        {"difference", R(1, 65536), '-', R(1, 65537)},
        {"product", R(1, 65536), '*', R(1, 65536)},
        {"quotient", R(1, 65536), '/', R(65536)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        R a = c.a;
        switch (c.op) {
        case '+': EXPECT_THROW(a += c.b, Exceptions::InvalidValue); break;
        case '-': EXPECT_THROW(a -= c.b, Exceptions::InvalidValue); break;
        case '*': EXPECT_THROW(a *= c.b, Exceptions::InvalidValue); break;
        default: EXPECT_THROW(a /= c.b, Exceptions::InvalidValue); break;
        }
        EXPECT_EQ(a, c.a);
    }
    R assigned(3, 4);
    // Moving the sign to the numerator gives -1/2^31, whose denominator is one more than INT_MAX.
    EXPECT_THROW(assigned.assign(1, INT_MIN), Exceptions::InvalidValue);
    EXPECT_EQ(assigned, R(3, 4));
}

TEST(Rational, IntegerOperandsAndSteps)
{
    // For the codes 'i' and 'd' the integer i is unused, since they stand for the prefix increment
    // and decrement.
    struct Case {
        const char* name;
        R a;
        char op;
        int i;
        Expect r;
    } cases[] = {
        {"1/2 += 1", R(1, 2), '+', 1, is(3, 2)},
        {"1/2 -= 1", R(1, 2), '-', 1, is(-1, 2)},
        {"3/4 *= 2", R(3, 4), '*', 2, is(3, 2)},
        {"3/4 /= -6", R(3, 4), '/', -6, is(-1, 8)},
        {"3/4 /= 0", R(3, 4), '/', 0, is(1, 0)},
        {"0 /= 0", R(0), '/', 0, is(0, 1)},
        {"inf *= 0", R(1, 0), '*', 0, THROWS},
        {"inf += -3", R(1, 0), '+', -3, is(1, 0)},
        {"1/2 ++", R(1, 2), 'i', 0, is(3, 2)},
        {"-1/2 --", R(-1, 2), 'd', 0, is(-3, 2)},
        {"inf --", R(1, 0), 'd', 0, is(1, 0)},
        {"INT_MAX ++", R(INT_MAX), 'i', 0, THROWS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check<R>(c.r, [&] {
            R a = c.a;
            switch (c.op) {
            case '+': return a += c.i;
            case '-': return a -= c.i;
            case '*': return a *= c.i;
            case '/': return a /= c.i;
            case 'i': return ++a;
            default: return --a;
            }
        });
    }
    R r(5, 3);
    // Assigning an integer has to reset the denominator too. If the old 3 stayed, the value would
    // be 4/3, which the second check rules out.
    r = 4;
    EXPECT_TRUE(r == 4);
    EXPECT_TRUE(r != R(4, 3));
    EXPECT_FALSE(!r);
    EXPECT_TRUE(!R(0, 9));
}

TEST(Rational, OrderTable)
{
    const R inf(1, 0), ninf(-1, 0);
    // The row near INT_MAX has cross products that differ by exactly 1: with m = INT_MAX,
    // (m-1)*(m-1) is m*(m-2) + 1. They need about 62 bits, so neither int arithmetic nor a double
    // can separate them.
    struct Case {
        const char* name;
        R a;
        R b;
        int order; // sign of a - b
    } cases[] = {
        {"-1/2 vs -1/3", R(-1, 2), R(-1, 3), -1},
        {"-1/3 vs -1/2", R(-1, 3), R(-1, 2), 1},
        {"-1 vs -2", R(-1), R(-2), 1},
        {"0 vs 0", R(0), R(0), 0},
        {"1/3 vs 1/2", R(1, 3), R(1, 2), -1},
        {"-1/2 vs 0", R(-1, 2), R(0), -1},
        {"0 vs -1/2", R(0), R(-1, 2), 1},
        {"INT_MAX/(INT_MAX-1) vs (INT_MAX-1)/(INT_MAX-2)", R(INT_MAX, INT_MAX - 1),
         R(INT_MAX - 1, INT_MAX - 2), -1},
        {"INT_MIN vs INT_MAX", R(INT_MIN), R(INT_MAX), -1},
        {"inf vs INT_MAX", inf, R(INT_MAX), 1},
        {"-inf vs INT_MIN", ninf, R(INT_MIN), -1},
        {"inf vs inf", inf, inf, 0},
        {"-inf vs -inf", ninf, ninf, 0},
        {"-inf vs inf", ninf, inf, -1},
        {"0 vs inf", R(0), inf, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All six operators are held to the same expected sign, so one that disagrees with the
        // others shows up.
        EXPECT_EQ(c.a < c.b, c.order < 0);
        EXPECT_EQ(c.a > c.b, c.order > 0);
        EXPECT_EQ(c.a <= c.b, c.order <= 0);
        EXPECT_EQ(c.a >= c.b, c.order >= 0);
        EXPECT_EQ(c.a == c.b, c.order == 0);
        EXPECT_EQ(c.a != c.b, c.order != 0);
    }
}

TEST(Rational, OrderWithIntegers)
{
    // Division that truncates would turn -5/2 into -2 and call it equal to -2; the row expects it
    // to be less.
    struct Case {
        const char* name;
        R a;
        int i;
        int order;
    } cases[] = {
        {"5/2 vs 3", R(5, 2), 3, -1},        {"5/2 vs 2", R(5, 2), 2, 1},
        {"-5/2 vs -2", R(-5, 2), -2, -1},    {"-2 vs -2", R(-2), -2, 0},
        {"0 vs 0", R(0), 0, 0},              {"-1/3 vs 0", R(-1, 3), 0, -1},
        {"1/3 vs 0", R(1, 3), 0, 1},         {"inf vs INT_MAX", R(1, 0), INT_MAX, 1},
        {"-inf vs INT_MIN", R(-1, 0), INT_MIN, -1}, {"inf vs 0", R(1, 0), 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a < c.i, c.order < 0);
        EXPECT_EQ(c.a > c.i, c.order > 0);
        EXPECT_EQ(c.a <= c.i, c.order <= 0);
        EXPECT_EQ(c.a >= c.i, c.order >= 0);
        EXPECT_EQ(c.a == c.i, c.order == 0);
        EXPECT_EQ(c.a != c.i, c.order != 0);
    }
}

TEST(Rational, WideInstanceOrderAndMixedProducts)
{
    // Cross-multiplying gives 3 * 2^62, which exceeds a long long, so the comparison needs wider
    // intermediates or another method.
    EXPECT_TRUE(RL(P62, 3) < RL(P62 + 1, 3));
    EXPECT_FALSE(RL(P62 + 1, 3) < RL(P62, 3));
    EXPECT_TRUE(RL(LLONG_MAX, LLONG_MAX - 1) < RL(LLONG_MAX - 1, LLONG_MAX - 2));
    EXPECT_TRUE(RL(LLONG_MIN) < RL(LLONG_MIN + 1));
    EXPECT_TRUE(RL(LLONG_MIN) < LLONG_MAX);
    EXPECT_TRUE(RL(-1, 0) < LLONG_MIN);

    // The numerators brought to a common denominator overflow in the same way, although the result
    // -1/3 is tiny.
    check<RL>(is(-1, 3), [] { return RL(P62, 3) - RL(P62 + 1, 3); });
    check<RL>(THROWS, [] { return RL(LLONG_MIN) - RL(1); });
    // Edit units to seconds at 30000/1001.
    check<RL>(is(3003, 1), [] { return RL(90000) * R(1001, 30000); });
    // 2^40 times 1/2^20 is 2^20, with an int fraction on the right and a long long result.
    check<RL>(is(1LL << 20, 1), [] { return RL(1LL << 40) * R(1, 1 << 20); });
    check<RL>(is(1, 0), [] { return RL(7) * R(1, 0); });
    check<RL>(THROWS, [] { return RL(LLONG_MAX) * R(2); });
    // The exact sum is 2^65/15, which cannot be reduced and whose numerator does not fit.
    check<RL>(THROWS, [] { return RL(P62, 3) += RL(P62, 5); });
}

// The result is never negative, whatever the signs of the inputs. That is why INT_MIN with 0
// throws: the answer would be 2^31, one past INT_MAX. LLONG_MIN with 6 is fine, since 2 is the
// largest common divisor.
TEST(Rational, Gcd)
{
    EXPECT_EQ(Templates::gcd(-12, 18), 6);
    EXPECT_EQ(Templates::gcd(7, 0), 7);
    EXPECT_EQ(Templates::gcd(0, -7), 7);
    EXPECT_EQ(Templates::gcd(0, 0), 0);
    EXPECT_EQ(Templates::gcd(LLONG_MIN, 6LL), 2LL);
    EXPECT_THROW(Templates::gcd(INT_MIN, 0), Exceptions::InvalidValue);
    EXPECT_THROW(Templates::gcd(LLONG_MIN, LLONG_MIN), Exceptions::InvalidValue);
}
