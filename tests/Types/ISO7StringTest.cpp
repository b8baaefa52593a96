/*
 * Checks that ISO7String keeps the bytes it was read from while offering them as a zero-terminated
 * text. Serializing and cloning work on the full bytes, including those after a zero, whereas
 * comparison looks at the text alone. Sizes are reported in 16 bits and throw when they do not
 * fit, but longer strings can still be held and written. Damaged lengths must fail without memory
 * being taken for bytes that do not exist.
 */
#include "Types/ISO7String.h"
#include "DamagedSources.h"
#include "Exceptions/Exceptions.h"
#include "TestSupport.h"
#include "Thrown.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Velmora::Types;
using Velmora::Exceptions::InvalidLength;
using VelmoraTest::hex;
using VelmoraTest::serialized;
using VelmoraTest::thrownMessage;

namespace {

// The source is gone when this returns, so the tests that use the result also depend on the string
// holding its own bytes.
ISO7String readFrom(const char* bytes)
{
    VelmoraTest::ValueOver source(hex(bytes));
    return ISO7String(source.value());
}

} // namespace

TEST(ISO7StringValue, KeepsItsBytesAndOffersTheText)
{
    struct Case {
        const char* name;
        const char* bytes;
        const char* text;
        // Three different counts: the bytes stored, one less than that, and the characters before
        // the first zero. For 61 00 78 they are 3, 2 and 1. An empty string gives 65535 for the
        // second, which is 0 - 1 in 16 bits.
        unsigned short serializedSize, size, stringLength;
    } cases[] = {
        {"terminated", "61 62 63 00", "abc", 4, 3, 3},
        {"no terminator", "61 62", "ab", 2, 1, 2},
        {"empty", "", "", 0, 65535, 0},
        {"bytes after the zero", "61 00 78", "a", 3, 2, 1},
        {"above 7 bits", "e9 ff", "\xe9\xff", 2, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ISO7String s = readFrom(c.bytes);
        EXPECT_EQ(serialized(s), hex(c.bytes));
        // The text must end in a zero even when the data has none, as for 61 62, and that added
        // zero must not appear in the serialized bytes.
        EXPECT_STREQ(s.value(), c.text);
        EXPECT_EQ(s.serializedSize(), c.serializedSize);
        EXPECT_EQ(s.size(), c.size);
        EXPECT_EQ(s.stringLength(), c.stringLength);
        // Holds for the empty case too: callers get a pointer even when there are no bytes.
        EXPECT_NE(s.rawBuffer(), nullptr);
        EXPECT_EQ(serialized(*s.clone()), hex(c.bytes));
    }

    // Building from text stores the terminator as part of the data, so three characters serialize
    // to 4 bytes.
    const ISO7String built("abc");
    EXPECT_EQ(serialized(built), hex("61 62 63 00"));
    EXPECT_EQ(built.size(), 3);
    EXPECT_TRUE(built == readFrom("61 62 63 00"));
}

TEST(ISO7StringValue, ComparesTheTextUpToTheFirstZero)
{
    EXPECT_TRUE(readFrom("61 00 78") == readFrom("61 00 79"));
    EXPECT_TRUE(readFrom("61 62") == readFrom("61 62 00"));
    EXPECT_FALSE(readFrom("61 62") == readFrom("61 63"));
    EXPECT_TRUE(readFrom("61") < readFrom("61 62")) << "a prefix orders first";
    EXPECT_TRUE(readFrom("7f") < readFrom("80")) << "bytes compare unsigned";
    // Both texts are "a", so neither orders before the other although the bytes behind the zero
    // differ.
    EXPECT_FALSE(readFrom("61 00 79") < readFrom("61 00 78"));
}

TEST(ISO7StringValue, CopiesAreIndependent)
{
    ISO7String a("first");
    ISO7String b("second value");
    b = a;
    EXPECT_STREQ(b.value(), "first");
    // Self-assignment must leave the string as it was; releasing the buffer before copying from it
    // would destroy the text.
    const ISO7String& alias = b;
    b = alias;
    EXPECT_EQ(serialized(b), serialized(a));
    a = ISO7String("changed");
    EXPECT_STREQ(b.value(), "first");
}

TEST(ISO7StringValue, LongStringsKeepEveryByte)
{
    // More than the 16-bit counts can state: every byte is still written,
    // and the counts refuse rather than wrap.
    std::vector<unsigned char> bytes(70000, 'x');
    // The last byte becomes the terminator, which leaves 69999 characters of text in 70000 bytes.
    bytes.back() = 0;
    VelmoraTest::ValueOver source(bytes);
    const ISO7String s(source.value());
    EXPECT_EQ(serialized(s), bytes);
    // The three counts are 70000, 69999 and 69999, each above 65535. Cut to 16 bits, 70000 would
    // read as 4464.
    EXPECT_EQ(thrownMessage<InvalidLength>([&] { s.serializedSize(); }), "Type size exceeded");
    EXPECT_EQ(thrownMessage<InvalidLength>([&] { s.size(); }), "Type size exceeded");
    EXPECT_EQ(thrownMessage<InvalidLength>([&] { s.stringLength(); }), "Type size exceeded");
    EXPECT_EQ(std::string(s.value()).size(), 69999u);

    // The temporary string lives only until the constructor returns, so its text must be copied.
    // The terminator makes it 70001 bytes.
    const ISO7String built(std::string(70000, 'y').c_str());
    EXPECT_EQ(serialized(built).size(), 70001u);
    EXPECT_FALSE(built == s);
}

// A length that fits 32 bits is tried, and fails when the source ends, with the 3 bytes found. One
// more, 0x100000000, is refused before reading, so the exception carries none.
TEST(ISO7StringValue, DamagedLengthFailsWithTheBytesThatExist)
{
    struct Case {
        const char* name;
        unsigned long long claimed;
        bool pipe;
        const char* message;
        unsigned long long payload;
    } cases[] = {
        {"4 GiB claimed", 0xffffffffULL, false, "Invalid data size in Value", 3},
        {"4 GiB claimed through a pipe", 0xffffffffULL, true, "Invalid data size in Value", 3},
        {"beyond 32 bits", 0x100000000ULL, false, "Type size exceeded", 0},
    };
    const VelmoraTest::PeakMemoryGrowth growth;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sources are made for each case and the table picks one. The pipe cannot tell how
        // much it holds, so its shortage shows only while reading.
        VelmoraTest::ValueOver memory(hex("61 62 63"), c.claimed);
        VelmoraTest::ValueOverPipe pipe(hex("61 62 63"), c.claimed);
        Velmora::KLV::Value& value = c.pipe ? pipe.value() : memory.value();
        try {
            ISO7String s(value);
            ADD_FAILURE() << "damaged value accepted";
        } catch (const InvalidLength& e) {
            EXPECT_EQ(VelmoraTest::N(e.message()), c.message);
            EXPECT_EQ(e.readDataLength(), c.payload);
        }
    }
    EXPECT_LT(growth.bytes(), 64ull << 20) << "memory follows the bytes that exist, not the length";
}
