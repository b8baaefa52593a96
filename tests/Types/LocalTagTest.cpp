/*
 * Exercises a two-byte tag value in its text, raw-byte and stream forms. Text goes in through a
 * constructor that takes a representation, and the checks then look at the two bytes and parse the
 * text output back. The other tests build tags from byte pointers or from a value source to check
 * the static range, the ordering, the index limits and that copies are independent.
 */
#include "Types/LocalTag.h"
#include "Exceptions/Exceptions.h"
#include "TestSupport.h"
#include "Thrown.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Velmora::Types;
using Velmora::Exceptions::IndexOutOfBounds;
using Velmora::Exceptions::InvalidFormat;
using Velmora::Exceptions::InvalidLabel;
using Velmora::Exceptions::InvalidLength;
using VelmoraTest::hex;
using VelmoraTest::N;
using VelmoraTest::thrownMessage;
using VelmoraTest::W;

TEST(LocalTagValue, TextFormsRoundTrip)
{
    struct Case {
        const char* text;
        StringRepresentationEncodingType representation;
        unsigned char high, low;
    } cases[] = {
        {"3f 06", DOTTED_HEX, 0x3f, 0x06}, {"3C.0A", DOTTED_HEX, 0x3c, 0x0a},
        {"00.00", DOTTED_HEX, 0x00, 0x00}, {"0x3c0a", HEXADECIMAL, 0x3c, 0x0a},
        {"0xFFFF", NATURAL, 0xff, 0xff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // DOTTED_HEX accepts a space or a dot between the bytes and hex digits in either case;
        // HEXADECIMAL and NATURAL take the run-together form after 0x.
        LocalTag tag(W(c.text).c_str(), c.representation);
        EXPECT_EQ(tag[0], c.high);
        EXPECT_EQ(tag[1], c.low);
        EXPECT_TRUE(LocalTag(tag.toString(DOTTED_HEX).c_str(), DOTTED_HEX) == tag);
        // NATURAL output is parsed back as HEXADECIMAL, which works because both write the same
        // form, such as 0x3f06.
        EXPECT_TRUE(LocalTag(tag.toString(NATURAL).c_str(), HEXADECIMAL) == tag);
    }
    const LocalTag tag(W("3f 06").c_str(), DOTTED_HEX);
    EXPECT_EQ(N(tag.toString(DOTTED_HEX)), "3f.06");
    EXPECT_EQ(N(tag.toString(HEXADECIMAL)), "0x3f06");
    EXPECT_EQ(N(tag.toString(NATURAL)), "0x3f06");

    // The prefix is case-sensitive: 0X is refused although upper-case digits after 0x are
    // accepted.
    EXPECT_EQ(thrownMessage<InvalidLabel>([] { LocalTag(W("0X3C0A").c_str(), HEXADECIMAL); }),
              "Expecting 0x in the start of the plain hexadecimal string representation");
    for (StringRepresentationEncodingType refused : {OID, RFC4122}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(thrownMessage<InvalidFormat>([refused] { LocalTag(W("3c.0a").c_str(), refused); }),
                  "Don't know how to initialize LocalTag in the given string representation format");
        EXPECT_EQ(thrownMessage<InvalidFormat>([&] { tag.toString(refused); }),
                  "Don't know how to represent LocalTag in the given string representation format");
    }
}

TEST(LocalTagValue, StaticRangeAndOrder)
{
    struct Case {
        const char* bytes;
        bool isStatic;
    } cases[] = {
        {"00 00", false}, {"00 01", false}, {"00 ff", false}, {"01 00", true},
        {"3c 0a", true},  {"7f ff", true},  {"80 00", false}, {"ff ff", false},
    };
    // The static range runs from 01 00 to 7f ff, so the cases sit on both sides of each end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(LocalTag(hex(c.bytes).data()).isStaticLocalTag(), c.isStatic);
    }
    const LocalTag low(hex("00 ff").data());
    const LocalTag high(hex("01 00").data());
    // The first byte outweighs the second: 00 ff sorts before 01 00.
    EXPECT_TRUE(low < high);
    EXPECT_FALSE(high < low);
    EXPECT_TRUE(low != high);
    EXPECT_TRUE(low == LocalTag(low));
}

TEST(LocalTagValue, ReadsTwoBytesAndChecksIndex)
{
    VelmoraTest::ValueOver source(hex("3c 0a 01"));
    LocalTag tag(source.value());
    EXPECT_EQ(tag.size(), 2);
    EXPECT_EQ(tag.serializedSize(), 2);
    EXPECT_EQ(VelmoraTest::serialized(tag), hex("3c 0a"));
    // The source held three bytes and the first tag took two, so the single byte left is too short
    // for another.
    EXPECT_THROW(LocalTag{source.value()}, InvalidLength);
    EXPECT_THROW(tag[2], IndexOutOfBounds);

    LocalTag copy(tag);
    copy[1] = 0x0b;
    EXPECT_EQ(tag[1], 0x0a) << "copies never share bytes";
    // The reference makes the next line a self-assignment, which must keep the changed byte 0x0b.
    const LocalTag& alias = copy;
    copy = alias;
    EXPECT_EQ(copy[1], 0x0b);
}
