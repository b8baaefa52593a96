/*
 * Takes the 16-, 32- and 64-byte identifiers through parsing, printing, comparing and reading from
 * a KLV value. Round trips are checked against raw bytes obtained with bytesOf, and expectRefused
 * runs one class against a text form it does not support, in both directions. The last tests place
 * differences in the final byte of each class and read several identifiers in turn from one
 * source.
 */
#include "Types/UUID.h"
#include "Exceptions/Exceptions.h"
#include "TestSupport.h"
#include "Thrown.h"
#include "Types/UMID32.h"
#include "Types/UMID64.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Velmora::Types;
using Velmora::Exceptions::InvalidFormat;
using Velmora::Exceptions::InvalidLabel;
using Velmora::Exceptions::InvalidLength;
using VelmoraTest::hex;
using VelmoraTest::N;
using VelmoraTest::thrownMessage;
using VelmoraTest::W;

namespace {

template <typename T> std::vector<unsigned char> bytesOf(const T& id)
{
    return std::vector<unsigned char>(id.rawBuffer(), id.rawBuffer() + id.size());
}

// A count of zero or less gives an empty string.
std::string repeat(const char* piece, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

// Construction and printing in the representation both name the class.
template <typename T>
void expectRefused(const std::string& name, StringRepresentationEncodingType representation)
{
    SCOPED_TRACE(name + " " + std::to_string(representation));
    // "0x00" is also too short for these classes, so getting InvalidFormat shows that the
    // representation is checked before the amount of data.
    EXPECT_EQ(thrownMessage<InvalidFormat>([representation] { T(W("0x00").c_str(), representation); }),
              "Don't know how to initialize " + name + " in the given string representation format");
    // 64 bytes are enough for the largest class; the constructor gets no length, so a shorter
    // buffer would be overrun for UMID64.
    const std::vector<unsigned char> bytes(64, 0x11);
    EXPECT_EQ(thrownMessage<InvalidFormat>([&] { T(bytes.data()).toString(representation); }),
              "Don't know how to represent " + name + " in the given string representation format");
}

} // namespace

TEST(UUIDValue, TextFormsRoundTrip)
{
    const std::vector<unsigned char> bytes = hex("01 23 ab cd 00 00 11 11 88 88 01 23 45 67 89 ab");
    // For a UUID both forms give the dashed text. Either letter case is read, but printing is in
    // lower case.
    for (StringRepresentationEncodingType representation : {RFC4122, NATURAL}) {
        SCOPED_TRACE(representation);
        for (const char* text :
             {"0123abcd-0000-1111-8888-0123456789ab", "0123ABCD-0000-1111-8888-0123456789AB"}) {
            UUID id(W(text).c_str(), representation);
            EXPECT_EQ(bytesOf(id), bytes);
            EXPECT_EQ(N(id.toString(representation)), "0123abcd-0000-1111-8888-0123456789ab");
            EXPECT_EQ(N(id.toString(DOTTED_HEX)), "01.23.ab.cd.00.00.11.11.88.88.01.23.45.67.89.ab");
        }
    }
    UUID dotted(W("01.23.ab.cd.00.00.11.11.88.88.01.23.45.67.89.ab").c_str(), DOTTED_HEX);
    EXPECT_EQ(bytesOf(dotted), bytes);
    // The text has the right 36 characters, but a 0 stands where the first dash belongs. It must
    // be refused, not skipped as a separator.
    EXPECT_EQ(
        thrownMessage<InvalidLabel>([] { UUID(W("0123abcd00000-1111-8888-0123456789ab").c_str(), RFC4122); }),
        "Expections an separator that was not a hexadecimal character");
}

TEST(UMIDValues, TextFormsRoundTrip)
{
    // Zero bytes must keep both digits and must not be trimmed: the text is "0x" and 64 zeros.
    // NATURAL means the hexadecimal form here, unlike for a UUID.
    const std::string zeros32 = "0x" + repeat("00", 32);
    UMID32 zero(W(zeros32.c_str()).c_str(), HEXADECIMAL);
    EXPECT_EQ(bytesOf(zero), std::vector<unsigned char>(32, 0));
    EXPECT_EQ(N(zero.toString(HEXADECIMAL)), zeros32);
    EXPECT_EQ(N(zero.toString(NATURAL)), zeros32);

    const std::vector<unsigned char> bytes64 = hex(
        "06 0a 2b 34 01 01 01 05 01 01 0d 22 33 00 00 00 01 23 ab cd 00 00 11 11 88 88 01 23 45 67 89 ab "
        "00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f f0 f1 f2 f3 f4 f5 f6 f7 f8 f9 fa fb fc fd fe ff");
    const UMID64 extended(bytes64.data());
    for (StringRepresentationEncodingType representation : {DOTTED_HEX, HEXADECIMAL, NATURAL}) {
        SCOPED_TRACE(representation);
        UMID64 again(extended.toString(representation).c_str(), representation);
        EXPECT_TRUE(again == extended);
    }
    // Capital digits are read as well, but come back in lower case.
    const std::string upper = "0x" + repeat("AB", 32);
    EXPECT_EQ(N(UMID32(W(upper.c_str()).c_str(), NATURAL).toString(HEXADECIMAL)), "0x" + repeat("ab", 32));
    // The form is supported, but the text holds one byte where 32 are needed, so the error is
    // about length.
    EXPECT_EQ(thrownMessage<InvalidLength>([] { UMID32(W("0x00").c_str(), HEXADECIMAL); }),
              "Not enough data");
}

TEST(UIDValues, RefusedTextFormsNameTheClass)
{
    expectRefused<UUID>("UUID", HEXADECIMAL);
    expectRefused<UUID>("UUID", OID);
    expectRefused<UMID32>("UMID32", RFC4122);
    expectRefused<UMID32>("UMID32", OID);
    expectRefused<UMID64>("UMID64", RFC4122);
    expectRefused<UMID64>("UMID64", OID);
}

TEST(UIDValues, CompareAndOrderEveryByte)
{
    std::vector<unsigned char> low(64, 0x00);
    std::vector<unsigned char> high(64, 0x00);
    // Only the last of the 64 bytes differs, so stopping early would find the two equal. 0x80 also
    // needs an unsigned comparison: as a signed byte it would be -128 and sort below zero.
    high[63] = 0x80;
    EXPECT_TRUE(UMID64(low.data()) == UMID64(low.data()));
    EXPECT_TRUE(UMID64(low.data()) != UMID64(high.data()));
    EXPECT_TRUE(UMID64(low.data()) < UMID64(high.data()));
    EXPECT_FALSE(UMID64(high.data()) < UMID64(low.data()));

    // Index 31 is the last byte a UMID32 holds, and index 15 below is the last of a UUID; the byte
    // at 63 plays no part in either.
    high[31] = 0x01;
    EXPECT_TRUE(UMID32(low.data()) < UMID32(high.data()));
    EXPECT_FALSE(UMID32(low.data()) < UMID32(low.data()));
    high[15] = 0xff;
    EXPECT_TRUE(UUID(low.data()) < UUID(high.data()));
    EXPECT_FALSE(UUID(low.data()) == UUID(high.data()));
}

TEST(UIDValues, ReadExactlyTheirSize)
{
    const std::vector<unsigned char> bytes(70, 0x5a);
    VelmoraTest::ValueOver source(bytes);
    UUID uuid(source.value());
    UMID32 umid(source.value());
    // The UUID takes 16 bytes and the UMID32 the next 32, leaving 22, which is too few for the
    // UMID64 below.
    EXPECT_EQ(source.value().remaining(), 70u - 48u);
    EXPECT_EQ(bytesOf(umid), std::vector<unsigned char>(32, 0x5a));
    try {
        UMID64 tooShort(source.value());
        ADD_FAILURE() << "a UMID64 was read from 22 bytes";
    } catch (const InvalidLength& e) {
        // The exception reports the bytes that were there, not the 64 asked for.
        EXPECT_EQ(e.readDataLength(), 22u);
    }
}
