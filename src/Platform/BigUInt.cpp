/*
 * Holds an unsigned integer of arbitrary length as digits in a chosen base and multiplies,
 * compares and converts it. Zero is an empty digit vector; construction and multiplication drop
 * high zero digits, while compare() and value() also cope with them. Two numbers can be combined
 * only when their bases match, which checkSameBase() enforces. The comparison operators all rest
 * on compare(), and operator* on operator*=.
 */
#include "Platform/BigUInt.h"

#include "Exceptions/Exceptions.h"
#include "Templates/WideText.h"

#include <cstddef>
#include <vector>

namespace Velmora {
namespace Platform {

// Lives on the ordinary heap, not through malloc_alloc.
struct BigUInt::Impl {
    Impl(unsigned short b) : base(b) {}
    virtual ~Impl() = default;
    unsigned short base;
    // Bases go up to 256, so a digit is at most 255 and fits one byte.
    std::vector<unsigned char> digits; // least significant first
};

namespace {

// The flag only selects the condition text that the exception reports.
void checkSameBase(unsigned short base_, unsigned short otherBase, bool multiplying)
{
    if (base_ == otherBase)
        return;
    if (multiplying)
        Exceptions::throwAssertionFailure<Exceptions::InvalidValue>(
            "base_ == multiplier.base_", VELMORA_W("The two objects, must have the same base."), __FILE__,
            __LINE__);
    Exceptions::throwAssertionFailure<Exceptions::InvalidValue>(
        "base_ == compar.base_", VELMORA_W("The two objects, must have the same base."), __FILE__, __LINE__);
}

} // namespace

BigUInt::BigUInt(unsigned long long value, unsigned short base) : impl_(nullptr)
{
    // A base of 1 would keep the digit loop below from ending and 0 would divide by zero. The test
    // precedes the allocation, so a refused base leaves nothing to free.
    if (base < 2 || base > 256)
        Exceptions::throwAssertionFailure<Exceptions::InvalidValue>(
            "IS_INSIDE(Velmora::Platform::Int16 (BINARY), base, Velmora::Platform::Int16 (HEXADECIMAL))",
            VELMORA_W("Invalid base."), __FILE__, __LINE__);
    impl_ = new Impl(base);
    // 300 in base 256 gives 44, then 1. Zero skips the loop and stays without digits.
    while (value != 0) {
        impl_->digits.push_back(static_cast<unsigned char>(value % base));
        value /= base;
    }
}

BigUInt::BigUInt(const BigUInt& other) : impl_(new Impl(*other.impl_)) {}

BigUInt& BigUInt::operator=(const BigUInt& other)
{
    if (this != &other) {
        // The base is taken over too, so assignment can change the base of a number.
        impl_->base = other.impl_->base;
        impl_->digits = other.impl_->digits;
    }
    return *this;
}

BigUInt::~BigUInt()
{
    delete impl_;
}

BigUInt& BigUInt::operator*=(const BigUInt& multiplier)
{
    checkSameBase(impl_->base, multiplier.impl_->base, true);
    const unsigned int base = impl_->base;
    const std::vector<unsigned char>& a = impl_->digits;
    const std::vector<unsigned char>& m = multiplier.impl_->digits;
    // The product is built apart from both operands, so x *= x reads unchanged digits throughout.
    std::vector<unsigned char> result;
    if (!a.empty() && !m.empty()) {
        // A product never has more digits than its two factors together.
        result.assign(a.size() + m.size(), 0);
        for (std::size_t i = 0; i < m.size(); ++i) {
            unsigned int carry = 0;
            for (std::size_t j = 0; j < a.size(); ++j) {
                // In base 256 the largest sum is 255 + 255 * 255 + 255 = 65535, which splits into
                // digit 255 and carry 255.
                unsigned int sum = result[i + j] + static_cast<unsigned int>(m[i]) * a[j] + carry;
                result[i + j] = static_cast<unsigned char>(sum % base);
                carry = sum / base;
            }
            // Earlier rows have not reached position i + a.size(), so it is still zero and takes
            // the carry in one pass at most. 25 * 4 in base 10 leaves digits 0, 0 and carry 1,
            // which lands here to make 100.
            for (std::size_t k = i + a.size(); carry != 0; ++k) {
                unsigned int sum = result[k] + carry;
                result[k] = static_cast<unsigned char>(sum % base);
                carry = sum / base;
            }
        }
        // 2 * 3 reserves two digits but fills one; the unused high zero is removed.
        while (!result.empty() && result.back() == 0)
            result.pop_back();
    }
    impl_->digits.swap(result);
    return *this;
}

int BigUInt::compare(const BigUInt& compar) const
{
    checkSameBase(impl_->base, compar.impl_->base, false);
    const std::vector<unsigned char>& a = impl_->digits;
    const std::vector<unsigned char>& b = compar.impl_->digits;
    // Runs from the most significant digit down and pads the shorter number with zeros. The index
    // is tested before it is decremented, so position 0 is still visited and the unsigned index
    // stops there.
    for (std::size_t i = a.size() > b.size() ? a.size() : b.size(); i-- > 0;) {
        unsigned int da = i < a.size() ? a[i] : 0;
        unsigned int db = i < b.size() ? b[i] : 0;
        if (da != db)
            return da < db ? -1 : 1;
    }
    return 0;
}

bool BigUInt::operator<(const BigUInt& compar) const { return compare(compar) < 0; }
bool BigUInt::operator<=(const BigUInt& compar) const { return compare(compar) <= 0; }
bool BigUInt::operator>(const BigUInt& compar) const { return compare(compar) > 0; }
bool BigUInt::operator>=(const BigUInt& compar) const { return compare(compar) >= 0; }
bool BigUInt::operator==(const BigUInt& compar) const { return compare(compar) == 0; }
bool BigUInt::operator!=(const BigUInt& compar) const { return compare(compar) != 0; }

// Returns false when the number exceeds 64 bits; result then holds only the sum of the lower
// digits.
bool BigUInt::value(unsigned long long& result) const
{
    const unsigned long long max = ~0ull;
    const unsigned long long base = impl_->base;
    const std::vector<unsigned char>& digits = impl_->digits;
    // Leading zero digits add nothing; they must not make base^i overflow.
    std::size_t used = digits.size();
    while (used > 0 && digits[used - 1] == 0)
        --used;
    result = 0;
    unsigned long long power = 1;
    for (std::size_t i = 0; i < used; ++i) {
        if (i > 0) {
            // Dividing first detects the overflow before it can wrap. In base 256 a ninth digit is
            // refused here: 2^56 is greater than max / 256, which is 2^56 - 1.
            if (power > max / base)
                return false;
            power *= base;
        }
        unsigned long long digit = digits[i];
        if (digit != 0 && power > max / digit)
            return false;
        unsigned long long term = digit * power;
        // Each term may fit while the sum does not: 2^64 written in base 10 fails only here, at
        // its last digit.
        if (term > max - result)
            return false;
        result += term;
    }
    return true;
}

BigUInt operator*(const BigUInt& a, const BigUInt& b)
{
    BigUInt product(a);
    product *= b;
    return product;
}

} // namespace Platform
} // namespace Velmora
