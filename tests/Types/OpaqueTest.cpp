/*
 * Runs one set of tests over three classes that hold a byte sequence of any length without
 * interpreting it. A value is made either from a pointer and a length or from a source, where it
 * takes whatever remains after the current position. The tests then check the serialized bytes,
 * the ordering and the clones. The later tests cover sizes beyond 16 bits and sources that claim
 * more bytes than they hold.
 */
#include "Exceptions/Exceptions.h"
#include "TestSupport.h"
#include "Types/DataStream.h"
#include "Types/DataValue.h"
#include "Types/Unknown.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>
#include <string>

using namespace Velmora::Types;
using Velmora::Exceptions::InvalidLength;
using VelmoraTest::hex;
using VelmoraTest::identifierOf;
using VelmoraTest::N;
using VelmoraTest::serialized;
using VelmoraTest::ValueOver;

namespace {

// Fixture that builds a T from hex text. The vector is destroyed when make returns, so the
// comparisons in the tests depend on T keeping its own copy of the bytes.
template <typename T> class OpaqueValues : public ::testing::Test {
protected:
    static T make(const char* bytes)
    {
        std::vector<unsigned char> b = hex(bytes);
        return T(b.data(), static_cast<unsigned int>(b.size()));
    }
};

typedef ::testing::Types<DataStream, DataValue, Unknown> OpaqueClasses;
// Each TYPED_TEST below is instantiated once per listed class; adding a class to the list puts it
// under all of these tests.
TYPED_TEST_SUITE(OpaqueValues, OpaqueClasses);

} // namespace

TYPED_TEST(OpaqueValues, TakeEveryRemainingByteFromThePosition)
{
    ValueOver source(hex("01 02 03 04 05"));
    unsigned char skipped[2];
    // Moves the position past 01 02, so the value must start at the third byte and not at the
    // beginning of the source.
    source.value().readValue(skipped, 2);
    TypeParam value(source.value());
    EXPECT_EQ(serialized(value), hex("03 04 05"));
    EXPECT_EQ(value.serializedSize(), 3);
    // Both accessors return the same pointer, not two copies of the bytes.
    EXPECT_EQ(value.value(), value.rawBuffer());
    EXPECT_TRUE(source.value().endOfStream());

    Velmora::Templates::auto_ptr<SimpleDataType> copy = value.clone();
    EXPECT_EQ(identifierOf(*copy), identifierOf(value));
    EXPECT_EQ(serialized(*copy), hex("03 04 05"));
}

TYPED_TEST(OpaqueValues, EmptyValueHasNoBuffer)
{
    ValueOver source(hex(""));
    TypeParam value(source.value());
    EXPECT_EQ(value.rawBuffer(), nullptr);
    EXPECT_EQ(value.value(), nullptr);
    EXPECT_EQ(value.serializedSize(), 0);
    EXPECT_TRUE(serialized(value).empty());
    // The this-> is needed because the fixture is a dependent base class, where an unqualified
    // make would not be found.
    TypeParam other = this->make("");
    EXPECT_TRUE(value == other);
    EXPECT_FALSE(value < other);
}

TYPED_TEST(OpaqueValues, CompareByteWiseWithShorterPrefixFirst)
{
    TypeParam a = this->make("01 02");
    TypeParam b = this->make("01 02 00");
    TypeParam c = this->make("01 03");
    // The expected order is 01 02, then 01 02 00, then 01 03. Length decides only when one value
    // is a prefix of the other; otherwise the first differing byte does.
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b < c);
    EXPECT_FALSE(c < a);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a == this->make("01 02"));
    // The target holds three bytes before the assignment and two after it, so the old length must
    // not survive.
    b = a;
    EXPECT_TRUE(b == a);
    TypeParam& alias = b;
    b = alias;
    EXPECT_EQ(serialized(b), hex("01 02"));
}

TYPED_TEST(OpaqueValues, LargeValuesKeepAndWriteEveryByte)
{
    std::vector<unsigned char> bytes(70000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7);
    ValueOver source(bytes);
    TypeParam value(source.value());
    EXPECT_EQ(serialized(value), bytes);
    try {
        // 70000 does not fit in 16 bits. The call has to throw, since a truncated result would
        // read 4464 while the value still holds all its bytes.
        value.serializedSize();
        ADD_FAILURE() << "a size beyond 16 bits was stated";
    } catch (const InvalidLength& e) {
        EXPECT_EQ(N(e.message()), "Type size exceeded");
    }

    // Comparison sees the bytes beyond the first 65535.
    std::vector<unsigned char> changed = bytes;
    // Flips one bit in the last byte, at index 69999, so a comparison limited to a 16-bit length
    // would miss it.
    changed.back() ^= 1;
    ValueOver changedSource(changed);
    TypeParam other(changedSource.value());
    EXPECT_FALSE(value == other);
    // Exactly one of the two must be the smaller; which one depends on the flipped bit.
    EXPECT_TRUE((value < other) != (other < value));
}

TYPED_TEST(OpaqueValues, DamagedLengthFailsWithTheBytesThatExist)
{
    // The value claims far more than its source holds: nothing of that size
    // is allocated, and the bytes read travel with the exception.
    struct Case {
        const char* name;
        unsigned long long claimed;
        const char* message;
        std::size_t payload;
    } cases[] = {
        {"4 GiB claimed", 0xffffffffULL, "Invalid data size in Value", 3},
        {"a few bytes more", 5, "Invalid data size in Value", 3},
        {"beyond 32 bits", 0x100000000ULL, "Type size exceeded", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument sets the length the source claims, while three bytes are really
        // there.
        ValueOver source(hex("0a 0b 0c"), c.claimed);
        try {
            TypeParam value(source.value());
            ADD_FAILURE() << "damaged value accepted";
        } catch (const InvalidLength& e) {
            EXPECT_EQ(N(e.message()), c.message);
            // A claim that fits in 32 bits fails during reading and carries the three bytes found.
            // A claim of 2^32 is refused for its size and carries none.
            EXPECT_EQ(e.readDataLength(), c.payload);
        }
    }
}
