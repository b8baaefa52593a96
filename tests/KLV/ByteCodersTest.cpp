/*
 * Checks the BER length coding and the BCD digit packing against tables of values and expected
 * bytes. A BER value is coded, its size is read back from the first byte, and decodeBER must then
 * return the value, so coder and decoder are held to each other as well as to the table. The tests
 * share no state.
 */
#include "ByteCoders/BCD.h"
#include "ByteCoders/BER.h"

#include "KlvTesting.h"

using namespace Velmora;
using namespace Velmora::ByteCoders;
using KlvTesting::Bytes;
using KlvTesting::messageOf;
using VelmoraTest::hex;

TEST(BER, CodesValuesInTheAskedSizeAndDecodesThemBack)
{
    struct Case {
        unsigned long long value;
        // Counts the whole field, first byte included. Above 1 the first byte is 0x80 plus the
        // number of value bytes, which follow highest first, padded with zeros: 0x1234 in 4 gives
        // 83, then 00 12 34.
        unsigned char size;
        const char* bytes;
    } cases[] = {
        {0x00, 1, "00"},
        {0x7f, 1, "7f"},
        {0x80, 2, "81 80"},
        {0x1234, 4, "83 00 12 34"},
        {5, 9, "88 00 00 00 00 00 00 00 05"},
        {0, 4, "83 00 00 00"},
        {0xffffffffffffffffull, 9, "88 ff ff ff ff ff ff ff ff"},
        {0x00ffffffffffffffull, 8, "87 ff ff ff ff ff ff ff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        Bytes out(c.size, 0xee);
        codeBER(c.value, c.size, out.data());
        EXPECT_EQ(out, hex(c.bytes));
        ASSERT_EQ(decodeBERSize(out[0]), c.size);
        unsigned long long decoded = 1;
        EXPECT_EQ(decodeBER(out.data(), c.size, decoded), c.value);
        EXPECT_EQ(decoded, c.value);
    }
}

// Sizes 0 and 10 are refused even for the value 1; in the other rows the value is too big. Size n
// holds n - 1 value bytes, so 0x100 does not fit in 2, and size 1 ends at 0x7f.
TEST(BER, RefusesSizesAndValuesThatDoNotFitWithoutWriting)
{
    struct Case {
        unsigned long long value;
        unsigned char size;
    } cases[] = {
        {1, 0}, {1, 10}, {0x80, 1}, {0xff, 1}, {0x100, 2}, {0x1000000, 4}, {0x100000000000000ull, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " in " << int(c.size));
        Bytes out(12, 0xee);
        EXPECT_EQ(messageOf<Exceptions::InvalidFormat>([&] { codeBER(c.value, c.size, out.data()); }),
                  "Invalid BER size");
        EXPECT_EQ(out, Bytes(12, 0xee));
    }
}

TEST(BER, SmallestSizeForEachValueRange)
{
    struct Case {
        unsigned long long value;
        unsigned char size;
    } cases[] = {
        {0, 1}, {127, 1}, {128, 2}, {255, 2}, {256, 3}, {0xffff, 3}, {0x10000, 4},
        {0xffffffffffffffull, 8}, {0x100000000000000ull, 9}, {0xffffffffffffffffull, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(calculateBERSize(c.value), c.size);
        // The smallest size always fits.
        Bytes out(9);
        EXPECT_NO_THROW(codeBER(c.value, c.size, out.data()));
    }
}

// The size is the low seven bits plus one: 0x81 gives 1 + 1 = 2, 0xfe gives 126 + 1 = 127.
TEST(BER, FieldSizeFromTheFirstByte)
{
    struct Case {
        unsigned char first;
        unsigned char size;
    } cases[] = {{0x00, 1}, {0x7f, 1}, {0x81, 2}, {0x88, 9}, {0x89, 10}, {0xfe, 127}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.first));
        EXPECT_EQ(decodeBERSize(c.first), c.size);
    }
    EXPECT_EQ(messageOf<Exceptions::InvalidFormat>([] { decodeBERSize(0x80); }), "Invalid BER size: 0x80");
    EXPECT_EQ(messageOf<Exceptions::InvalidFormat>([] { decodeBERSize(0xff); }), "Invalid BER size: 0xff");

    const unsigned char indefinite[] = {0x80, 0x01};
    unsigned long long value = 9;
    EXPECT_EQ(messageOf<Exceptions::InvalidFormat>([&] { decodeBER(indefinite, 2, value); }),
              "Invalid BER size: 0x80");
    // The output is set to 0 even though the call throws.
    EXPECT_EQ(value, 0u);
}

// Each byte holds two digits, the lowest pair first: 1234 becomes 34 12. Four bytes hold eight
// digits, so 123456789 loses its leading 1.
TEST(BCD, PacksLowDigitsFirst)
{
    struct Case {
        int value;
        const char* bytes;
    } cases[] = {{1234, "34 12 00 00"}, {7, "07 00 00 00"}, {99, "99 00 00 00"}, {87654321, "21 43 65 87"},
                 {123456789, "89 67 45 23"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Bytes out(4);
        encodeBCD(out.data(), c.value);
        EXPECT_EQ(out, hex(c.bytes));
    }

    struct Decode {
        const char* bytes;
        // How many digits to read, from the lowest: 3 of 34 12 give 4 + 30 + 200 = 234. A digit
        // above 9 is taken at its value: 0f gives 15.
        unsigned short digits;
        int value;
    } decodes[] = {{"34 12 00 00", 8, 1234}, {"34 12 00 00", 3, 234}, {"34 12 00 00", 0, 0},
                   {"0f 00", 2, 15}, {"21 43 65 87", 8, 87654321}};
    for (const Decode& d : decodes) {
        SCOPED_TRACE(d.bytes);
        int value = -1;
        EXPECT_EQ(decodeBCD(hex(d.bytes).data(), d.digits, value), d.value);
        EXPECT_EQ(value, d.value);
    }
}
