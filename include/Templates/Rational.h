// Exact fractions in lowest terms with a non-negative denominator. A zero
// denominator is a legal infinite value (1/0 or -1/0). Intermediate results
// are computed in a wider integer; a reduced result that does not fit, and
// the operations without a value (inf - inf, inf * 0, inf / inf), throw
// Exceptions::InvalidValue.
#pragma once

#include "Exceptions/Exceptions.h"
#include "Platform/Memory.h"

#include <limits>
#include <type_traits>

namespace Velmora {
namespace Templates {

namespace RationalDetail {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

template <typename I>
struct Traits;
template <>
struct Traits<int> {
    using Unsigned = unsigned int;
    using Wide = long long;
    using UnsignedWide = unsigned long long;
};
template <>
struct Traits<long long> {
    using Unsigned = unsigned long long;
    using Wide = Int128;
    using UnsignedWide = UInt128;
};

template <typename S, typename U>
U magnitude(S value)
{
    return value < 0 ? U(0) - static_cast<U>(value) : static_cast<U>(value);
}

template <typename U>
U gcdUnsigned(U a, U b)
{
    while (b != 0) {
        U r = a % b;
        a = b;
        b = r;
    }
    return a;
}

[[noreturn]] inline void throwNoFit()
{
    VELMORA_THROW(InvalidValue, "Rational result does not fit its integer type");
}

template <typename I, typename W>
I narrow(W value)
{
    if (value < static_cast<W>(std::numeric_limits<I>::min()) ||
        value > static_cast<W>(std::numeric_limits<I>::max()))
        throwNoFit();
    return static_cast<I>(value);
}

} // namespace RationalDetail

// Greatest common divisor of the magnitudes, never negative; gcd(a, 0) = |a|.
// Throws InvalidValue when the result (2^31 or 2^63) does not fit.
template <typename I>
I gcd(I a, I b)
{
    using U = typename RationalDetail::Traits<I>::Unsigned;
    U g = RationalDetail::gcdUnsigned<U>(RationalDetail::magnitude<I, U>(a), RationalDetail::magnitude<I, U>(b));
    if (g > static_cast<U>(std::numeric_limits<I>::max()))
        RationalDetail::throwNoFit();
    return static_cast<I>(g);
}

template <typename I>
class Rational {
    static_assert(std::is_same<I, int>::value || std::is_same<I, long long>::value,
                  "Rational is instantiated for int and long long");
    using U = typename RationalDetail::Traits<I>::Unsigned;
    using W = typename RationalDetail::Traits<I>::Wide;
    using UW = typename RationalDetail::Traits<I>::UnsignedWide;

public:
    VELMORA_CLASS_ALLOCATION

    Rational() : num_(0), den_(1) {}
    Rational(I n) : num_(n), den_(1) {}
    Rational(I n, I d) { setReduced(n, d); }
    // Widening from a narrower instance (Rational<long long> from Rational<int>).
    template <typename J, typename = std::enable_if_t<(sizeof(J) < sizeof(I))>>
    Rational(const Rational<J>& other) : num_(other.numerator()), den_(other.denominator())
    {
    }
    Rational(const Rational&) = default;
    Rational& operator=(const Rational&) = default;
    Rational& operator=(I n)
    {
        num_ = n;
        den_ = 1;
        return *this;
    }

    Rational& assign(I n, I d)
    {
        setReduced(n, d);
        return *this;
    }

    I numerator() const { return num_; }
    I denominator() const { return den_; }

    bool operator!() const { return num_ == 0; }

    Rational& operator++()
    {
        num_ = RationalDetail::narrow<I>(W(num_) + W(den_));
        return *this;
    }
    Rational& operator--()
    {
        num_ = RationalDetail::narrow<I>(W(num_) - W(den_));
        return *this;
    }

    Rational& operator+=(const Rational& b) { return add(b, false); }
    Rational& operator-=(const Rational& b) { return add(b, true); }
    Rational& operator*=(const Rational& b);
    Rational& operator/=(const Rational& b);
    Rational& operator+=(I i) { return add(Rational(i), false); }
    Rational& operator-=(I i) { return add(Rational(i), true); }
    Rational& operator*=(I i) { return *this *= Rational(i); }
    Rational& operator/=(I i) { return *this /= Rational(i); }

    bool operator==(const Rational& b) const { return num_ == b.num_ && den_ == b.den_; }
    bool operator!=(const Rational& b) const { return !(*this == b); }
    bool operator==(I i) const { return den_ == 1 && num_ == i; }
    bool operator!=(I i) const { return !(*this == i); }

    bool operator<(const Rational& b) const { return compare(*this, b) < 0; }
    bool operator>(const Rational& b) const { return compare(*this, b) > 0; }
    bool operator<=(const Rational& b) const { return compare(*this, b) <= 0; }
    bool operator>=(const Rational& b) const { return compare(*this, b) >= 0; }
    bool operator<(I i) const { return compare(*this, Rational(i)) < 0; }
    bool operator>(I i) const { return compare(*this, Rational(i)) > 0; }
    bool operator<=(I i) const { return compare(*this, Rational(i)) <= 0; }
    bool operator>=(I i) const { return compare(*this, Rational(i)) >= 0; }

private:
    bool infinite() const { return den_ == 0; }
    int sign() const { return num_ < 0 ? -1 : (num_ > 0 ? 1 : 0); }

    void setInfinite(int sign)
    {
        num_ = sign < 0 ? -1 : 1;
        den_ = 0;
    }

    // Stores n/d in normal form.
    void setReduced(I n, I d)
    {
        if (n == 0) {
            num_ = 0;
            den_ = 1;
            return;
        }
        if (d == 0) {
            setInfinite(n < 0 ? -1 : 1);
            return;
        }
        U g = gcdOf(n, d);
        W reducedNum = exactQuotient(n, g);
        W reducedDen = exactQuotient(d, g);
        if (reducedDen < 0) {
            reducedNum = -reducedNum;
            reducedDen = -reducedDen;
        }
        store(reducedNum, reducedDen);
    }

    // Narrows both before either changes, so a result that does not fit
    // leaves the value as it was.
    void store(W n, W d)
    {
        const I narrowNum = RationalDetail::narrow<I>(n);
        const I narrowDen = RationalDetail::narrow<I>(d);
        num_ = narrowNum;
        den_ = narrowDen;
    }

    // x / g for a divisor g of x, computed on the magnitude in the narrow type.
    static W exactQuotient(I x, U g)
    {
        U q = RationalDetail::magnitude<I, U>(x) / g;
        return x < 0 ? -W(q) : W(q);
    }

    // Stores n/d, already in lowest terms with d > 0, when it fits.
    void setFitting(W n, W d) { store(n, n == 0 ? W(1) : d); }

    static U gcdOf(I a, I b)
    {
        return RationalDetail::gcdUnsigned<U>(RationalDetail::magnitude<I, U>(a),
                                              RationalDetail::magnitude<I, U>(b));
    }

    Rational& add(const Rational& b, bool subtract)
    {
        int bSign = subtract ? -b.sign() : b.sign();
        if (infinite() || b.infinite()) {
            if (infinite() && b.infinite() && sign() != bSign)
                VELMORA_THROW(InvalidValue, "Infinite minus infinite has no value");
            setInfinite(infinite() ? sign() : bSign);
            return *this;
        }
        // Cross-reduced sum: both operands are in lowest terms.
        U g = gcdOf(den_, b.den_);
        W aDen = exactQuotient(den_, g);
        W bNum = subtract ? -W(b.num_) : W(b.num_);
        W n = W(num_) * exactQuotient(b.den_, g) + bNum * aDen;
        U g2 = RationalDetail::gcdUnsigned<U>(g, U(RationalDetail::magnitude<W, UW>(n) % UW(g)));
        setFitting(n / W(g2), aDen * exactQuotient(b.den_, g2));
        return *this;
    }

    static int compare(const Rational& a, const Rational& b)
    {
        if (a.infinite() || b.infinite()) {
            int ra = a.infinite() ? a.sign() : 0;
            int rb = b.infinite() ? b.sign() : 0;
            return ra < rb ? -1 : (ra > rb ? 1 : 0);
        }
        // Cross products of magnitudes below 2^63 fit the wide type exactly.
        W left = W(a.num_) * W(b.den_);
        W right = W(b.num_) * W(a.den_);
        return left < right ? -1 : (left > right ? 1 : 0);
    }

    I num_;
    I den_;
};

template <typename I>
Rational<I>& Rational<I>::operator*=(const Rational& b)
{
    if (infinite() || b.infinite()) {
        if (num_ == 0 || b.num_ == 0)
            VELMORA_THROW(InvalidValue, "Infinite times zero has no value");
        setInfinite(sign() * b.sign());
        return *this;
    }
    U g1 = gcdOf(num_, b.den_);
    U g2 = gcdOf(b.num_, den_);
    setFitting(exactQuotient(num_, g1) * exactQuotient(b.num_, g2),
               exactQuotient(den_, g2) * exactQuotient(b.den_, g1));
    return *this;
}

template <typename I>
Rational<I>& Rational<I>::operator/=(const Rational& b)
{
    if (num_ == 0)
        return *this;
    if (infinite()) {
        if (b.infinite())
            VELMORA_THROW(InvalidValue, "Infinite divided by infinite has no value");
        if (b.num_ != 0)
            setInfinite(sign() * b.sign());
        return *this;
    }
    if (b.infinite()) {
        num_ = 0;
        den_ = 1;
        return *this;
    }
    if (b.num_ == 0) {
        setInfinite(sign());
        return *this;
    }
    U g1 = gcdOf(num_, b.num_);
    U g2 = gcdOf(b.den_, den_);
    W n = exactQuotient(num_, g1) * exactQuotient(b.den_, g2);
    W d = exactQuotient(den_, g2) * exactQuotient(b.num_, g1);
    if (d < 0) {
        n = -n;
        d = -d;
    }
    setFitting(n, d);
    return *this;
}

// Edit units times an edit duration, and similar mixed products.
inline Rational<long long> operator*(const Rational<long long>& a, const Rational<int>& b)
{
    Rational<long long> result(a);
    result *= Rational<long long>(b);
    return result;
}

inline Rational<int> operator-(const Rational<int>& a, const Rational<int>& b)
{
    Rational<int> result(a);
    result -= b;
    return result;
}

inline Rational<int> operator/(const Rational<int>& a, const Rational<int>& b)
{
    Rational<int> result(a);
    result /= b;
    return result;
}

inline Rational<long long> operator-(const Rational<long long>& a, const Rational<long long>& b)
{
    Rational<long long> result(a);
    result -= b;
    return result;
}

} // namespace Templates
} // namespace Velmora
