// An unbounded unsigned integer held as digits of a base between 2 and 256.
#pragma once

#include "Platform/Memory.h"

namespace Velmora {
namespace Platform {

class BigUInt {
public:
    VELMORA_CLASS_ALLOCATION

    // Throws Exceptions::InvalidValue when base is outside 2..256.
    BigUInt(unsigned long long value, unsigned short base);
    BigUInt(const BigUInt& other);
    BigUInt& operator=(const BigUInt& other);
    ~BigUInt();

    // Both operands must have the same base (else Exceptions::InvalidValue).
    BigUInt& operator*=(const BigUInt& multiplier);
    bool operator<(const BigUInt& compar) const;
    bool operator<=(const BigUInt& compar) const;
    bool operator>(const BigUInt& compar) const;
    bool operator>=(const BigUInt& compar) const;
    bool operator==(const BigUInt& compar) const;
    bool operator!=(const BigUInt& compar) const;

    // Writes the number to result; false when it exceeds 2^64 - 1 (result
    // then holds a partial sum).
    bool value(unsigned long long& result) const;

private:
    struct Impl;
    int compare(const BigUInt& compar) const;
    Impl* impl_;
};

BigUInt operator*(const BigUInt& a, const BigUInt& b);

} // namespace Platform
} // namespace Velmora
