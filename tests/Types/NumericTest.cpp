/*
 * Checks the fixed-size number types and the two version types through their bytes. Two helper
 * templates carry most of the work: one compares a value built from a host number with one read
 * from bytes, the other reads from a source that is one byte too long and then from one that is
 * one byte too short. The remaining tests cover ordering, equality between related classes,
 * identifiers, cloning and self-assignment. The expected bytes are big-endian throughout.
 */
#include "Exceptions/Exceptions.h"
#include "TestSupport.h"
#include "Types/Boolean.h"
#include "Types/Integers.h"
#include "Types/Orientation.h"
#include "Types/ProductVersion.h"
#include "Types/SignalStandard.h"
#include "Types/VersionType.h"
#include "ValueTestSupport.h"

#include <climits>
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

// Built from the number, the value serializes to the bytes; read from the
// bytes, it yields the number and equals the built one.
template <typename T, typename Host> void expectNumber(Host number, const char* bytes)
{
    SCOPED_TRACE(bytes);
    T built(number);
    EXPECT_EQ(serialized(built), hex(bytes));
    // A second object is read from the bytes, so writing and reading are checked separately and a
    // mistake in one cannot hide the same mistake in the other.
    ValueOver source(hex(bytes));
    T read(source.value());
    EXPECT_EQ(read.value(), number);
    EXPECT_TRUE(read == built);
    EXPECT_EQ(read.serializedSize(), hex(bytes).size());
}

// Exactly N bytes are taken; N - 1 bytes fail with the bytes read as payload.
template <typename T> void expectFixedRead(std::size_t n)
{
    // One byte more than needed, with a different value at each index, so a wrong count or a
    // shifted start shows. For n = 2 the source is a0 a1 a2: the value takes a0 a1 and leaves a2.
    std::vector<unsigned char> bytes(n + 1);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(0xa0 + i);
    ValueOver longer(bytes);
    T value(longer.value());
    EXPECT_EQ(longer.value().remaining(), 1u);
    EXPECT_EQ(serialized(value), std::vector<unsigned char>(bytes.begin(), bytes.end() - 1));

    // Drops the last needed byte as well. For n = 1 the source is empty, and the exception is
    // expected to carry an empty payload.
    std::vector<unsigned char> shorter(bytes.begin(), bytes.begin() + (n - 1));
    ValueOver source(shorter);
    try {
        T failed(source.value());
        // ADD_FAILURE records the failure without throwing, so the handler below does not swallow
        // it.
        ADD_FAILURE() << "short value accepted";
    } catch (const InvalidLength& e) {
        EXPECT_EQ(N(e.message()), "Invalid data size in Value");
        EXPECT_EQ(std::vector<unsigned char>(e.readData(), e.readData() + e.readDataLength()), shorter);
    }
}

} // namespace

TEST(NumericValues, StoreBigEndianBytesAndConvertBack)
{
    expectNumber<Int8>(static_cast<signed char>(-128), "80");
    // Negative numbers are stored in two's complement: -2 in 16 bits is ff fe.
    expectNumber<Int16>(static_cast<short>(-2), "ff fe");
    expectNumber<Int32>(INT_MIN, "80 00 00 00");
    expectNumber<Int32>(0x01020304, "01 02 03 04");
    expectNumber<Int64>(-1LL, "ff ff ff ff ff ff ff ff");
    expectNumber<UInt8>(static_cast<unsigned char>(255), "ff");
    expectNumber<UInt16>(static_cast<unsigned short>(256), "01 00");
    expectNumber<UInt32>(256u, "00 00 01 00");
    expectNumber<UInt64>(0x8000000000000001ULL, "80 00 00 00 00 00 00 01");
    // 300 is 0x012c, padded with zero bytes to the full eight.
    expectNumber<Length>(300LL, "00 00 00 00 00 00 01 2c");
    // The sign extends through the upper bytes: -300 is 2^64 - 300, which ends in fe d4.
    expectNumber<Position>(-300LL, "ff ff ff ff ff ff fe d4");
    expectNumber<Boolean>(true, "01");
    expectNumber<Orientation>(static_cast<unsigned char>(0xff), "ff");
    expectNumber<SignalStandard>(static_cast<unsigned char>(4), "04");
}

TEST(NumericValues, ReadExactlyTheirSizeAndReportShortValues)
{
    expectFixedRead<Int8>(1);
    expectFixedRead<UInt16>(2);
    expectFixedRead<Int32>(4);
    expectFixedRead<UInt64>(8);
    expectFixedRead<Length>(8);
    expectFixedRead<Boolean>(1);
    expectFixedRead<Orientation>(1);
    expectFixedRead<VersionType>(2);
    // Ten bytes are five 16-bit fields: major, minor, patch, build and release.
    expectFixedRead<ProductVersion>(10);
}

TEST(NumericValues, OrderFollowsTheSignOfTheHostType)
{
    // The same byte 0x80 is -128 in a signed type and 128 in an unsigned one, so a plain byte
    // comparison would get the signed order wrong.
    EXPECT_TRUE(Int8(static_cast<signed char>(0x80)) < Int8(static_cast<signed char>(0x01)));
    EXPECT_FALSE(UInt8(static_cast<unsigned char>(0x80)) < UInt8(static_cast<unsigned char>(0x01)));
    EXPECT_TRUE(Int64(-1) < Int64(0));
    // With all bits set the unsigned value is the largest one, while the same bits in Int64 are -1
    // and sort below 0.
    EXPECT_FALSE(UInt64(~0ULL) < UInt64(0));
    EXPECT_TRUE(Boolean(false) < Boolean(true));
    EXPECT_FALSE(Boolean(true) < Boolean(true));
}

TEST(NumericValues, BooleanKeepsItsByteAndComparesTruth)
{
    ValueOver two(hex("02"));
    Boolean b(two.value());
    // The byte 02 reads as true and equals Boolean(true), yet it is written back as 02 and not
    // normalized to 01.
    EXPECT_TRUE(b.value());
    EXPECT_TRUE(b == Boolean(true));
    EXPECT_EQ(serialized(b), hex("02"));
    ValueOver ff(hex("ff"));
    // ff and 02 compare equal because both are true; their stored bytes still differ.
    EXPECT_TRUE(Boolean(ff.value()) == b);
    EXPECT_EQ(serialized(Boolean(false)), hex("00"));
}

TEST(NumericValues, DerivedClassesShareTheBaseValueButNotTheirIdentity)
{
    Length length(7);
    Position position(7);
    // Equality looks at the number and ignores the class, so a Length of 7 equals a Position of 7.
    // Code that must tell them apart has to use the identifier.
    EXPECT_TRUE(length == position);
    EXPECT_TRUE(Int64(7) == length);
    EXPECT_EQ(identifierOf(length), Identifiers::Length);
    EXPECT_EQ(identifierOf(position), Identifiers::Position);
    EXPECT_EQ(identifierOf(Int64(7)), Identifiers::Int64);

    Orientation orientation(3);
    EXPECT_TRUE(orientation == UInt8(3));
    EXPECT_EQ(identifierOf(orientation), Identifiers::Orientation);
    EXPECT_EQ(identifierOf(SignalStandard(3)), Identifiers::SignalStandard);
    EXPECT_EQ(identifierOf(UInt8(3)), Identifiers::UInt8);
}

TEST(NumericValues, CloneKeepsClassAndBytesAndIsIndependent)
{
    Position position(-5);
    const SimpleDataType& asSimple = position;
    // Cloning through the base reference must still produce a Position; a copy made as the base
    // class would lose the identifier.
    Velmora::Templates::auto_ptr<SimpleDataType> copy = asSimple.clone();
    EXPECT_EQ(identifierOf(*copy), Identifiers::Position);
    EXPECT_EQ(serialized(*copy), serialized(position));

    // The unchecked cast relies on the clone being a Position, as the identifier check above
    // expects. Assigning through it must leave the original at -5.
    Position& typed = static_cast<Position&>(*copy);
    typed = Position(9);
    EXPECT_EQ(typed.value(), 9);
    EXPECT_EQ(position.value(), -5);

    Orientation orientation(0x12);
    Velmora::Templates::auto_ptr<SimpleDataType> orientationCopy = orientation.clone();
    EXPECT_EQ(identifierOf(*orientationCopy), Identifiers::Orientation);

    // Deleting through the root interface runs the right destructor.
    Velmora::Templates::auto_ptr<BaseType> owned(new UInt32(4));
    owned.reset();
}

TEST(NumericValues, SelfAssignmentKeepsTheBytes)
{
    UInt32 value(0xdeadbeef);
    UInt32& alias = value;
    // Self-assignment must not release or overwrite the bytes before they have been copied.
    value = alias;
    EXPECT_EQ(serialized(value), hex("de ad be ef"));
    ProductVersion version(1, 2, 3, 4, ProductVersion::VERSION_RELEASED);
    ProductVersion& versionAlias = version;
    version = versionAlias;
    EXPECT_EQ(serialized(version), hex("00 01 00 02 00 03 00 04 00 01"));
}

TEST(VersionValues, VersionTypeOrdersByMajorThenMinor)
{
    VersionType v12(1, 2);
    EXPECT_EQ(serialized(v12), hex("01 02"));
    ValueOver source(hex("01 02"));
    EXPECT_TRUE(VersionType(source.value()) == v12);
    EXPECT_EQ(v12.major(), 1);
    EXPECT_EQ(v12.minor(), 2);
    // Minor numbers compare as numbers, not as text, so 1.2 comes before 1.10.
    EXPECT_TRUE(v12 < VersionType(1, 10));
    EXPECT_TRUE(VersionType(1, 10) < VersionType(2, 0));
    // The major number decides first: 2.0 is not below 1.200, however large the minor number is.
    EXPECT_FALSE(VersionType(2, 0) < VersionType(1, 200));
    EXPECT_EQ(identifierOf(v12), Identifiers::VersionType);
}

TEST(VersionValues, ProductVersionFieldsAndOrder)
{
    ProductVersion version(1, 2, 3, 300, ProductVersion::VERSION_RELEASED);
    // Each field takes two bytes, so a build of 300 fits as 01 2c, and VERSION_RELEASED is written
    // as 00 01.
    EXPECT_EQ(serialized(version), hex("00 01 00 02 00 03 01 2c 00 01"));
    EXPECT_EQ(version.major(), 1);
    EXPECT_EQ(version.minor(), 2);
    EXPECT_EQ(version.patch(), 3);
    EXPECT_EQ(version.build(), 300);
    EXPECT_EQ(version.releaseVersion(), ProductVersion::VERSION_RELEASED);

    // The build outranks the release kind: build 0 with release 5 sorts before build 1 with
    // VERSION_UNKNOWN.
    EXPECT_TRUE(ProductVersion(1, 0, 0, 0, static_cast<ProductVersion::ReleaseVersion>(5)) <
                ProductVersion(1, 0, 0, 1, ProductVersion::VERSION_UNKNOWN));

    // Every 16-bit release number is carried.
    ValueOver source(hex("ff ff 00 00 00 00 00 00 ff ff"));
    ProductVersion read(source.value());
    // The fields are unsigned, so ff ff reads as 65535 and not as -1.
    EXPECT_EQ(read.major(), 65535);
    EXPECT_EQ(static_cast<int>(read.releaseVersion()), 65535);
    EXPECT_EQ(serialized(read), hex("ff ff 00 00 00 00 00 00 ff ff"));
    EXPECT_EQ(identifierOf(read), Identifiers::ProductVersionType);
}
