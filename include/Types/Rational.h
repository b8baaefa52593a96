// The MXF Rational: signed 32-bit numerator and denominator, big-endian. The
// stored pair is kept as given; value() and the arithmetic reduce. A zero
// denominator makes the value undefined, which the arithmetic refuses.
#pragma once

#include "Platform/Memory.h"
#include "Templates/Rational.h"
#include "Types/Detail/FixedSizeValue.h"

namespace Velmora {
namespace Types {

// Storage: the 8 serialized bytes and an undefined flag that is not written.
class Rational : public Detail::FixedSizeValue<Rational, 8, 9> {
public:
    VELMORA_CLASS_ALLOCATION
    Rational(int numerator, int denominator);
    explicit Rational(const Templates::Rational<int>& value);
    explicit Rational(KLV::Value& value);
    Rational(const Rational& other);
    Rational& operator=(const Rational& other);
    ~Rational() override;

    int numerator() const;
    int denominator() const;
    bool isUndefined() const;
    // Reduced, positive denominator; n/0 gives n/1. Throws
    // Exceptions::InvalidFormat when the reduced value does not fit 32 bits.
    Templates::Rational<int> value() const;
    double toDouble() const;
    // Reduces the stored pair in place; undefined values and a zero
    // numerator stay as they are.
    void normalize();

    // Exact, reduced results. An undefined operand, division by a zero
    // numerator and a result that does not fit 32 bits throw
    // Exceptions::InvalidFormat and leave the value unchanged.
    Rational& operator+=(const Rational& r);
    Rational& operator-=(const Rational& r);
    Rational& operator*=(const Rational& r);
    Rational& operator/=(const Rational& r);
};

Rational operator+(Rational left, const Rational& right);
Rational operator-(Rational left, const Rational& right);
Rational operator*(Rational left, const Rational& right);
Rational operator/(Rational left, const Rational& right);
// On the reduced values.
bool operator==(const Rational& a, const Rational& b);
bool operator<(const Rational& a, const Rational& b);

} // namespace Types
} // namespace Velmora
