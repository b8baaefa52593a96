// Rationals built from input fields, checked against exact 128-bit
// arithmetic. Byte 0: bit 0 picks Rational<int> (fields of 4 big-endian
// bytes, as MXF stores them) or Rational<long long> (8 bytes); the rest seed
// the order of the operations. Then come the numerator and denominator of
// two operands, an integer operand and an edit rate. Every result that fits
// the integer type must be the exact value in normal form; every result
// that does not, and every operation without a value, must throw
// InvalidValue and leave the operand unchanged.
#include "../FuzzSupport.h"

#include "Exceptions/Exceptions.h"
#include "Templates/Rational.h"
#include "Utils/Time.h"

#include <limits>

using namespace Velmora;
using Templates::Rational;
__extension__ typedef __int128 Wide;
__extension__ typedef unsigned __int128 UWide;

namespace {

// An exact value n/d in normal form, or no value.
struct Exact {
    bool valid;
    Wide n, d;
};

const Exact none = {false, 0, 0};

UWide magnitude(Wide x)
{
    return x < 0 ? UWide(0) - UWide(x) : UWide(x);
}

UWide gcd(UWide a, UWide b)
{
    while (b) {
        UWide r = a % b;
        a = b;
        b = r;
    }
    return a;
}

Exact normal(Wide n, Wide d)
{
    if (n == 0)
        return {true, 0, 1};
    if (d == 0)
        return {true, n < 0 ? -1 : 1, 0};
    const UWide g = gcd(magnitude(n), magnitude(d));
    n /= Wide(g);
    d /= Wide(g);
    if (d < 0) {
        n = -n;
        d = -d;
    }
    return {true, n, d};
}

int sign(Wide x)
{
    return x < 0 ? -1 : (x > 0 ? 1 : 0);
}

template <typename I>
Exact of(const Rational<I>& r)
{
    return {true, r.numerator(), r.denominator()};
}

// a op b over normal-form operands; infinite values follow the library's
// rules (n/0 is plus or minus infinity).
Exact exact(const Exact& a, const Exact& b, char op)
{
    const bool ai = a.d == 0, bi = b.d == 0;
    switch (op) {
    case '+':
    case '-': {
        const Wide bn = op == '-' ? -b.n : b.n;
        if (ai || bi) {
            if (ai && bi && sign(a.n) != sign(bn))
                return none;
            return {true, ai ? a.n : sign(bn), 0};
        }
        // |n| < 2^63 and d < 2^63: the cross products fit.
        return normal(a.n * b.d + bn * a.d, a.d * b.d);
    }
    case '*':
        if (ai || bi) {
            if (a.n == 0 || b.n == 0)
                return none;
            return {true, Wide(sign(a.n) * sign(b.n)), 0};
        }
        return normal(a.n * b.n, a.d * b.d);
    default:
        if (a.n == 0)
            return a;
        if (ai) {
            if (bi)
                return none;
            return b.n == 0 ? a : Exact{true, Wide(sign(a.n) * sign(b.n)), 0};
        }
        if (bi)
            return {true, 0, 1};
        if (b.n == 0)
            return {true, a.n < 0 ? -1 : 1, 0};
        return normal(a.n * b.d, a.d * b.n);
    }
}

template <typename I>
bool fits(const Exact& e)
{
    return e.n >= std::numeric_limits<I>::min() && e.n <= std::numeric_limits<I>::max() &&
           e.d <= std::numeric_limits<I>::max();
}

template <typename I>
void expect(const Rational<I>& got, const Exact& e)
{
    FUZZ_CHECK(got.numerator() == e.n && got.denominator() == e.d);
}

// Builds n/d: the normal form when it fits, else InvalidValue.
template <typename I>
bool make(I n, I d, Rational<I>& out)
{
    const Exact e = normal(n, d);
    try {
        out = Rational<I>(n, d);
    } catch (const Exceptions::InvalidValue&) {
        FUZZ_CHECK(!fits<I>(e));
        return false;
    }
    FUZZ_CHECK(fits<I>(e));
    expect(out, e);
    Rational<I> assigned;
    assigned.assign(n, d);
    FUZZ_CHECK(assigned == out);
    return true;
}

// a op b in place, against the exact result e: a refused operation leaves
// a unchanged and happens only when the result is undefined or does not fit.
template <typename I, typename B>
void checkOperation(const Rational<I>& a, const B& b, const Exact& e, char op)
{
    Rational<I> r(a);
    try {
        switch (op) {
        case '+':
            r += b;
            break;
        case '-':
            r -= b;
            break;
        case '*':
            r *= b;
            break;
        default:
            r /= b;
            break;
        }
    } catch (const Exceptions::InvalidValue&) {
        FUZZ_CHECK(!e.valid || !fits<I>(e));
        FUZZ_CHECK(r == a);
        return;
    }
    FUZZ_CHECK(e.valid && fits<I>(e));
    expect(r, e);
}

template <typename I>
void arithmetic(const Rational<I>& a, const Rational<I>& b, char op)
{
    checkOperation(a, b, exact(of(a), of(b), op), op);
}

template <typename I>
void integerArithmetic(const Rational<I>& a, I i, char op)
{
    checkOperation(a, i, exact(of(a), Exact{true, i, 1}, op), op);
}

// -1, 0 or 1 as a compares with b; infinities compare by their sign.
int order(const Exact& a, const Exact& b)
{
    if (a.d == 0 || b.d == 0) {
        const int ra = a.d == 0 ? sign(a.n) : 0, rb = b.d == 0 ? sign(b.n) : 0;
        return ra < rb ? -1 : (ra > rb ? 1 : 0);
    }
    const Wide l = a.n * b.d, r = b.n * a.d;
    return l < r ? -1 : (l > r ? 1 : 0);
}

template <typename I, typename B>
void comparisons(const Rational<I>& a, const B& b, const Exact& eb)
{
    const int c = order(of(a), eb);
    FUZZ_CHECK((a < b) == (c < 0) && (a > b) == (c > 0));
    FUZZ_CHECK((a <= b) == (c <= 0) && (a >= b) == (c >= 0));
    const bool same = of(a).n == eb.n && of(a).d == eb.d;
    FUZZ_CHECK((a == b) == same && (a != b) == !same);
}

// One whole up or down: (n ± d)/d is in lowest terms already.
template <typename I>
void steps(const Rational<I>& a)
{
    Rational<I> up(a), down(a);
    const Exact e = of(a);
    const Exact upExact = e.d == 0 ? e : Exact{true, e.n + e.d, e.d};
    const Exact downExact = e.d == 0 ? e : Exact{true, e.n - e.d, e.d};
    try {
        ++up;
        FUZZ_CHECK(fits<I>(upExact));
        expect(up, upExact);
    } catch (const Exceptions::InvalidValue&) {
        FUZZ_CHECK(!fits<I>(upExact) && up == a);
    }
    try {
        --down;
        FUZZ_CHECK(fits<I>(downExact));
        expect(down, downExact);
    } catch (const Exceptions::InvalidValue&) {
        FUZZ_CHECK(!fits<I>(downExact) && down == a);
    }
    FUZZ_CHECK(!a == (a.numerator() == 0));
}

template <typename I>
void gcds(I x, I y)
{
    const UWide g = gcd(magnitude(x), magnitude(y));
    try {
        const I got = Templates::gcd(x, y);
        FUZZ_CHECK(UWide(got) == g);
    } catch (const Exceptions::InvalidValue&) {
        FUZZ_CHECK(g > UWide(std::numeric_limits<I>::max()));
    }
}

void seconds(const Rational<long long>& s, const Rational<int>& rate)
{
    bool expectThrow = false;
    long long expected = -1;
    if (!(s.numerator() == -1 && s.denominator() == 1)) {
        if (s.denominator() == 0 || rate.denominator() == 0) {
            expectThrow = true;
        } else {
            const Wide units = Wide(s.numerator()) * rate.numerator() / (Wide(s.denominator()) * rate.denominator());
            expectThrow = units > std::numeric_limits<long long>::max() || units < std::numeric_limits<long long>::min();
            expected = static_cast<long long>(units);
        }
    }
    try {
        const long long got = Utils::Time::convertSecondsToEditUnit(s, rate);
        FUZZ_CHECK(!expectThrow && got == expected);
    } catch (const Exceptions::InvalidValue&) {
        FUZZ_CHECK(expectThrow);
    }
}

template <typename I>
I field(FuzzSupport::Input& in)
{
    return static_cast<I>(sizeof(I) == 4 ? in.u32() : in.u64());
}

template <typename I>
void run(FuzzSupport::Input& in, uint8_t order)
{
    const I an = field<I>(in), ad = field<I>(in), bn = field<I>(in), bd = field<I>(in), i = field<I>(in);
    const int rn = static_cast<int>(in.u32()), rd = static_cast<int>(in.u32());
    gcds(an, ad);
    Rational<I> a, b;
    if (!make(an, ad, a) || !make(bn, bd, b))
        return;
    const char ops[] = {'+', '-', '*', '/'};
    for (int k = 0; k < 4; ++k) {
        arithmetic(a, b, ops[(k + order) % 4]);
        arithmetic(b, a, ops[(k + order) % 4]);
        integerArithmetic(a, i, ops[k]);
    }
    comparisons(a, b, of(b));
    comparisons(a, i, Exact{true, i, 1});
    steps(a);
    // Widening, the mixed product and the edit-unit conversion.
    Rational<int> rate;
    if (!make(rn, rd, rate))
        return;
    const Rational<long long> wide(rate);
    expect(wide, of(rate));
    const Rational<long long> s(a.numerator(), a.denominator());
    const Exact product = exact(of(s), of(rate), '*');
    try {
        expect(s * rate, product);
        FUZZ_CHECK(product.valid && fits<long long>(product));
    } catch (const Exceptions::InvalidValue&) {
        FUZZ_CHECK(!product.valid || !fits<long long>(product));
    }
    seconds(s, rate);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    FuzzSupport::Input in(data + 1, size - 1);
    if (data[0] & 1)
        run<long long>(in, data[0] >> 1);
    else
        run<int>(in, data[0] >> 1);
    return 0;
}
