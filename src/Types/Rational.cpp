/*
 * Does exact arithmetic on fractions kept as two 32-bit integers, high byte first, with a ninth
 * byte that flags a zero denominator. Operands are widened to 64 bits, common factors are divided
 * out early, and storeResult reduces the result and writes it only if both parts fit 32 bits.
 * Constructors keep the numbers as given, so 2/4 stays 2/4 until normalize or an operation reduces
 * it. Comparisons and value() therefore work on reduced copies from reducedValue.
 */
#include "Types/Rational.h"

#include "Exceptions/Exceptions.h"
#include "Types/Detail/FixedSizeValue_impl.h"

#include <climits>

namespace Velmora {
namespace Types {

namespace Detail {
// Nine bytes of storage for an 8-byte value: the extra one is the undefined flag at index 8.
template class FixedSizeValue<Rational, 8, 9>;
}

// The checks of the arithmetic name their condition in this exact text.
#define VELMORA_RATIONAL_CHECK(condition, text, message)                                           \
    do {                                                                                           \
        if (!(condition))                                                                          \
            Exceptions::throwAssertionFailure<Exceptions::InvalidFormat>(text, message, __FILE__,  \
                                                                         __LINE__);                \
    } while (0)

namespace {

// Every intermediate product of two 32-bit magnitudes fits 64 bits; only a
// sum of two such products can exceed it, and that is checked.
typedef long long Wide;

const int UNDEFINED = 8;

Wide magnitude(Wide x)
{
    return x < 0 ? -x : x;
}

// Euclid's algorithm on magnitudes, so the result is not negative; gcd(x, 0) is the magnitude of
// x, and the result is 0 only when both are 0.
Wide gcd(Wide x, Wide y)
{
    x = magnitude(x);
    y = magnitude(y);
    while (y != 0) {
        Wide r = x % y;
        x = y;
        y = r;
    }
    return x;
}

bool fitsInt(Wide x)
{
    return x >= INT_MIN && x <= INT_MAX;
}

Wide add(Wide a, Wide b)
{
    // Tests before adding, because signed overflow is undefined. It can occur: INT_MIN squared is
    // 2^62, and two such products give 2^63.
    bool overflow = (b > 0 && a > LLONG_MAX - b) || (b < 0 && a < LLONG_MIN - b);
    VELMORA_ASSERT(InvalidFormat, !overflow, "Arithmetic overflow.");
    return a + b;
}

int get32(const unsigned char* at)
{
    unsigned int bits = (static_cast<unsigned int>(at[0]) << 24) |
                        (static_cast<unsigned int>(at[1]) << 16) |
                        (static_cast<unsigned int>(at[2]) << 8) | at[3];
    return static_cast<int>(bits);
}

void put32(unsigned char* at, int value)
{
    unsigned int bits = static_cast<unsigned int>(value);
    at[0] = static_cast<unsigned char>(bits >> 24);
    at[1] = static_cast<unsigned char>(bits >> 16);
    at[2] = static_cast<unsigned char>(bits >> 8);
    at[3] = static_cast<unsigned char>(bits);
}

// Lowest terms with a positive denominator; a zero numerator is left as it is.
void reduce(Wide& n, Wide& d)
{
    if (n == 0)
        return;
    // n is not 0 here, so g is at least 1. For 6/-4, g is 2 and the pair becomes 3/-2, then -3/2.
    Wide g = gcd(n, d);
    n /= g;
    d /= g;
    if (d < 0) {
        n = -n;
        d = -d;
    }
}

// The value as a pair: n/1 when undefined, 0/1 for a zero numerator.
void reducedValue(const Rational& r, Wide& n, Wide& d)
{
    n = r.numerator();
    d = r.isUndefined() ? 1 : r.denominator();
    if (n == 0)
        d = 1;
    reduce(n, d);
}

} // namespace

Rational::Rational(int numerator, int denominator)
{
    put32(bytes(), numerator);
    put32(bytes() + 4, denominator);
    bytes()[UNDEFINED] = denominator == 0 ? 1 : 0;
}

Rational::Rational(const Templates::Rational<int>& value)
    : Rational(value.numerator(), value.denominator())
{
}

Rational::Rational(KLV::Value& value) : FixedSizeValue(value)
{
    bytes()[UNDEFINED] = get32(bytes() + 4) == 0 ? 1 : 0;
}

Rational::Rational(const Rational& other) : FixedSizeValue(other) {}

Rational& Rational::operator=(const Rational& other)
{
    FixedSizeValue::operator=(other);
    return *this;
}

Rational::~Rational() {}

int Rational::numerator() const
{
    return get32(bytes());
}

int Rational::denominator() const
{
    return get32(bytes() + 4);
}

bool Rational::isUndefined() const
{
    return bytes()[UNDEFINED] != 0;
}

Templates::Rational<int> Rational::value() const
{
    Wide n, d;
    reducedValue(*this, n, d);
    // INT_MIN/-1 fails here, as it reduces to 2147483648/1.
    VELMORA_ASSERT(InvalidFormat, fitsInt(n) && fitsInt(d), "Value does not fit 32 bits.");
    return Templates::Rational<int>(static_cast<int>(n), static_cast<int>(d));
}

double Rational::toDouble() const
{
    // Gives the bare numerator, as reducedValue does, instead of dividing by zero.
    if (isUndefined())
        return static_cast<double>(numerator());
    return static_cast<double>(numerator()) / static_cast<double>(denominator());
}

namespace {

// Reduces n/d and stores it when both fit; otherwise the value is unchanged.
void storeResult(unsigned char* bytes, Wide n, Wide d)
{
    // The undefined flag is not written, so callers must pass a nonzero denominator and start from
    // a defined value.
    reduce(n, d);
    VELMORA_ASSERT(InvalidFormat, fitsInt(n) && fitsInt(d), "Arithmetic overflow.");
    put32(bytes, static_cast<int>(n));
    put32(bytes + 4, static_cast<int>(d));
}

void checkOperands(const Rational& left, const Rational& r)
{
    VELMORA_RATIONAL_CHECK(!left.isUndefined(), "this -> isUndefined () == false",
                           "Operation with undefined value.");
    VELMORA_RATIONAL_CHECK(!r.isUndefined(), "r.isUndefined () == false", "Operation with undefined value.");
}

} // namespace

void Rational::normalize()
{
    // Without this, 5/0 would be reduced by gcd 5 to 1/0 and lose its numerator.
    if (isUndefined())
        return;
    storeResult(bytes(), numerator(), denominator());
}

Rational& Rational::operator+=(const Rational& r)
{
    checkOperands(*this, r);
    // The four parts are copied before anything is stored, so r may be this same object.
    Wide a = numerator(), b = denominator(), c = r.numerator(), d = r.denominator();
    // Uses the shared factor to keep numbers small. For 1/6 + 1/10, g is 2, t is 5 + 3 = 8 and g2
    // is 2, giving 4 over 3 * 5, or 4/15.
    Wide g = gcd(b, d);
    Wide t = add(a * (d / g), c * (b / g));
    Wide g2 = gcd(t, g);
    storeResult(bytes(), t / g2, (b / g) * (d / g2));
    return *this;
}

Rational& Rational::operator-=(const Rational& r)
{
    checkOperands(*this, r);
    Wide a = numerator(), b = denominator(), c = r.numerator(), d = r.denominator();
    Wide g = gcd(b, d);
    Wide t = add(a * (d / g), -(c * (b / g)));
    Wide g2 = gcd(t, g);
    storeResult(bytes(), t / g2, (b / g) * (d / g2));
    return *this;
}

Rational& Rational::operator*=(const Rational& r)
{
    checkOperands(*this, r);
    Wide a = numerator(), b = denominator(), c = r.numerator(), d = r.denominator();
    // Cancels crosswise before multiplying: for 2/3 * 3/4, g1 is 2 and g2 is 3, which leaves 1/2.
    Wide g1 = gcd(a, d);
    Wide g2 = gcd(c, b);
    storeResult(bytes(), (c / g2) * (a / g1), (d / g1) * (b / g2));
    return *this;
}

Rational& Rational::operator/=(const Rational& r)
{
    checkOperands(*this, r);
    Wide r_num = r.numerator();
    VELMORA_RATIONAL_CHECK(r_num != 0, "r_num != 0", "Division by 0.");
    Wide a = numerator(), b = denominator(), c = r_num, d = r.denominator();
    // A zero dividend stays as it is, its denominator included.
    if (a == 0)
        return *this;
    Wide g1 = gcd(a, c);
    Wide g2 = gcd(d, b);
    // Multiplies by the inverse: 2/3 divided by 4/9 gives 3/2. A negative divisor can make the
    // denominator negative here, and reduce then moves the sign to the numerator.
    storeResult(bytes(), (d / g2) * (a / g1), (c / g1) * (b / g2));
    return *this;
}

Rational operator+(Rational left, const Rational& right)
{
    left += right;
    return left;
}

Rational operator-(Rational left, const Rational& right)
{
    left -= right;
    return left;
}

Rational operator*(Rational left, const Rational& right)
{
    left *= right;
    return left;
}

Rational operator/(Rational left, const Rational& right)
{
    left /= right;
    return left;
}

bool operator==(const Rational& a, const Rational& b)
{
    // 1/2 equals 2/4, every zero equals 0/1, and 5/0 equals 5/1, since reducedValue gives both
    // sides the same pair.
    Wide an, ad, bn, bd;
    reducedValue(a, an, ad);
    reducedValue(b, bn, bd);
    return an == bn && ad == bd;
}

bool operator<(const Rational& a, const Rational& b)
{
    // Positive denominators below 2^32: the cross products fit 64 bits.
    Wide an, ad, bn, bd;
    reducedValue(a, an, ad);
    reducedValue(b, bn, bd);
    // Cross-multiplying keeps the order only because both denominators are positive after
    // reduction.
    return an * bd < bn * ad;
}

} // namespace Types
} // namespace Velmora
