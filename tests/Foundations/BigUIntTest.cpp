/*
 * Multiplies and compares unsigned numbers held in a chosen base, including products too large for
 * 64 bits. Numbers are built from a 64-bit value and a base, combined, and read back through
 * value(), which tells by its result whether the number fits. Two numbers can be combined or
 * compared only if their bases match, and a base must lie between 2 and 256.
 */
#include "Platform/BigUInt.h"

#include "Exceptions/Exceptions.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace Velmora;
using Platform::BigUInt;
using VelmoraTest::N;

namespace {
const unsigned long long MAX = ~0ull;
}

TEST(BigUInt, ProductsAndValue)
{
    struct Case {
        const char* name;
        unsigned long long a, b;
        unsigned short base;
        // False means the product needs more than 64 bits; value() must then return false, and the
        // product column is not looked at.
        bool fits;
        unsigned long long product;
    } cases[] = {
        {"zero", 0, 0, 256, true, 0},
        {"zero times", 0, 12345, 256, true, 0},
        {"times zero", 12345, 0, 10, true, 0},
        {"255 * 255", 255, 255, 256, true, 65025},
        {"decimal", 123456789, 987654321, 10, true, 121932631112635269ull},
        {"binary", 0xFFFFFFFFull, 0xFFFFFFFFull, 2, true, 0xFFFFFFFE00000001ull},
        {"base 7", MAX, 1, 7, true, MAX},
        {"2^63 * 2", 1ull << 63, 2, 256, false, 0},
        {"max * max", MAX, MAX, 3, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BigUInt product = BigUInt(c.a, c.base) * BigUInt(c.b, c.base);
        // No product in the table is 7, so a value() that returns true without storing anything is
        // caught.
        unsigned long long value = 7;
        EXPECT_EQ(product.value(value), c.fits);
        if (c.fits) {
            EXPECT_EQ(value, c.product);
        }
    }
}

TEST(BigUInt, OrderBeyond64Bits)
{
    // The two large products differ by exactly MAX, and both lie above 64 bits, so ordering them
    // can't rely on value().
    BigUInt big = BigUInt(MAX, 256) * BigUInt(MAX, 256);
    BigUInt smaller = BigUInt(MAX, 256) * BigUInt(MAX - 1, 256);
    BigUInt small(MAX, 256);
    EXPECT_TRUE(smaller < big);
    EXPECT_TRUE(big > smaller);
    EXPECT_TRUE(small < smaller);
    EXPECT_TRUE(big >= big);
    EXPECT_TRUE(big <= big);
    EXPECT_TRUE(big == BigUInt(MAX, 256) * BigUInt(MAX, 256));
    EXPECT_TRUE(big != smaller);
    EXPECT_TRUE(BigUInt(0, 256) == BigUInt(0, 256));
    EXPECT_TRUE(BigUInt(0, 256) < BigUInt(1, 256));

    // Copies are independent.
    BigUInt copy(small);
    // Multiplying the copy turns it into MAX * MAX; the original must still be MAX, which shows
    // that they share no digits.
    copy *= small;
    EXPECT_TRUE(copy == big);
    EXPECT_TRUE(small == BigUInt(MAX, 256));
    copy = small;
    EXPECT_TRUE(copy == small);
}

TEST(BigUInt, BaseChecks)
{
    // 1 and 257 sit just outside the accepted range, whose ends 2 and 256 are tried below.
    for (unsigned short base : {0, 1, 257, 65535}) {
        SCOPED_TRACE(base);
        try {
            BigUInt b(5, base);
            FAIL() << "accepted";
        } catch (const Exceptions::InvalidValue& e) {
            EXPECT_EQ(N(e.message()), "IS_INSIDE(Velmora::Platform::Int16 (BINARY), base, "
                                      "Velmora::Platform::Int16 (HEXADECIMAL)): Invalid base.");
        }
    }
    EXPECT_NO_THROW(BigUInt(5, 2));
    EXPECT_NO_THROW(BigUInt(5, 256));

    // Both hold 5, yet even an equal number in another base is refused rather than converted.
    BigUInt decimal(5, 10);
    BigUInt bytes(5, 256);
    try {
        (void)(decimal < bytes);
        FAIL() << "compared";
    } catch (const Exceptions::InvalidValue& e) {
        EXPECT_EQ(N(e.message()), "base_ == compar.base_: The two objects, must have the same base.");
    }
    try {
        decimal *= bytes;
        FAIL() << "multiplied";
    } catch (const Exceptions::InvalidValue& e) {
        EXPECT_EQ(N(e.message()), "base_ == multiplier.base_: The two objects, must have the same base.");
    }
}
