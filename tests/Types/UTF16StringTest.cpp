/*
 * Checks single UTF-16 units and whole UTF-16 strings, comparing the bytes they serialize to with
 * the units and counts they report. Strings come from wide text or, through readFrom, from a KLV
 * value over hex bytes; units then walks the decoded buffer so that both views of one object can
 * be compared. The later tests cover refused lengths, byte-wise ordering and copying, including a
 * string too long for the 16-bit counts.
 */
#include "Types/UTF16String.h"
#include "DamagedSources.h"
#include "Exceptions/Exceptions.h"
#include "TestSupport.h"
#include "Thrown.h"
#include "Types/UTF16.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Velmora::Types;
using Velmora::Exceptions::InvalidLength;
using VelmoraTest::hex;
using VelmoraTest::serialized;
using VelmoraTest::thrownMessage;
using VelmoraTest::W;

namespace {

UTF16String readFrom(const char* bytes)
{
    VelmoraTest::ValueOver source(hex(bytes));
    return UTF16String(source.value());
}

std::vector<unsigned short> units(const UTF16String& s)
{
    std::vector<unsigned short> out;
    // Relies on value() ending in a zero unit even when the serialized bytes have none: "dc 00"
    // gives {0xdc00} and then stops.
    for (const unsigned short* p = s.value(); *p != 0; ++p)
        out.push_back(*p);
    return out;
}

} // namespace

TEST(UTF16Value, StoresHighByteFirst)
{
    EXPECT_EQ(serialized(UTF16(0x00e9)), hex("00 e9"));
    EXPECT_EQ(UTF16(0x00e9).value(), 0x00e9);
    // Compared high byte first, 00 ff comes before 01 00; low byte first would reverse the result.
    EXPECT_TRUE(UTF16(0x00ff) < UTF16(0x0100));
    EXPECT_TRUE(UTF16(0x1234) == UTF16(0x1234));

    // The first read takes d8 3d, so the second finds one byte where a unit needs two.
    VelmoraTest::ValueOver source(hex("d8 3d 41"));
    EXPECT_EQ(UTF16(source.value()).value(), 0xd83d);
    EXPECT_THROW(UTF16{source.value()}, InvalidLength);
}

TEST(UTF16StringValue, BuiltFromTextEndsInAZeroUnit)
{
    const UTF16String name(W("Source Package").c_str());
    const std::vector<unsigned char> bytes = serialized(name);
    // 14 characters and the zero unit make 15 units of two bytes, 30 in all; stringLength leaves
    // the zero unit out.
    ASSERT_EQ(bytes.size(), 30u);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4), hex("00 53 00 6f"));
    EXPECT_EQ(std::vector<unsigned char>(bytes.end() - 4, bytes.end()), hex("00 65 00 00"));
    EXPECT_EQ(name.serializedSize(), 30);
    EXPECT_EQ(name.size(), 30);
    EXPECT_EQ(name.stringLength(), 14);
    EXPECT_EQ(W("Source Package"), name.value());
}

TEST(UTF16StringValue, ReadKeepsBytesAndCountsCharacters)
{
    struct Case {
        const char* name;
        const char* bytes;
        // Counts characters, not units: d83d de00 is one character, so the first case has three
        // units but a length of 2. An unpaired surrogate counts as one.
        unsigned short stringLength;
        std::vector<unsigned short> units;
    } cases[] = {
        {"surrogate pair and one unit", "d8 3d de 00 00 41", 2, {0xd83d, 0xde00, 0x0041}},
        {"low byte first with its mark", "ff fe 41 00 42 00", 3, {0xfffe, 0x4100, 0x4200}},
        {"stops at the zero unit", "00 41 00 00 00 42", 1, {0x0041}},
        {"unpaired surrogate kept", "dc 00", 1, {0xdc00}},
        {"high surrogate before the zero unit", "d8 3d 00 00 00 41 00 42", 1, {0xd83d}},
        {"high surrogate last", "00 41 d8 3d", 2, {0x0041, 0xd83d}},
        {"empty", "", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UTF16String s = readFrom(c.bytes);
        // Bytes behind a zero unit survive too: "00 41 00 00 00 42" is written back whole although
        // only 0x0041 is decoded.
        EXPECT_EQ(serialized(s), hex(c.bytes)) << "no terminator is added";
        EXPECT_EQ(s.stringLength(), c.stringLength);
        EXPECT_EQ(units(s), c.units);
        EXPECT_EQ(s.value(), s.value()) << "the decoded units are kept";
    }
    const UTF16String empty = readFrom("");
    // An empty string has no raw bytes, yet value() must still point to a readable zero unit.
    EXPECT_EQ(empty.rawBuffer(), nullptr);
    EXPECT_EQ(empty.serializedSize(), 0);
    EXPECT_EQ(empty.value()[0], 0);
}

TEST(UTF16StringValue, OddAndDamagedLengthsAreRefused)
{
    EXPECT_EQ(thrownMessage<InvalidLength>([] { readFrom("00 41 00"); }),
              "source.remaining () % sizeof (Platform::UInt16) == 0: UTF-16 data must have a even number of "
              "bytes.");

    const VelmoraTest::PeakMemoryGrowth growth;
    // The claimed length is even, so it gets past the parity check and the read fails for lack of
    // data after two bytes.
    VelmoraTest::ValueOver memory(hex("00 41"), 0xfffffffeULL);
    VelmoraTest::ValueOverPipe pipe(hex("00 41"), 0xfffffffeULL);
    for (Velmora::KLV::Value* value : {&memory.value(), &pipe.value()}) {
        try {
            UTF16String s(*value);
            ADD_FAILURE() << "damaged value accepted";
        } catch (const InvalidLength& e) {
            EXPECT_EQ(VelmoraTest::N(e.message()), "Invalid data size in Value");
            EXPECT_EQ(e.readDataLength(), 2u);
        }
    }
    EXPECT_LT(growth.bytes(), 64ull << 20) << "memory follows the bytes that exist, not the length";
}

TEST(UTF16StringValue, ComparesEveryByte)
{
    EXPECT_FALSE(readFrom("00 41") == readFrom("00 41 00 42"));
    EXPECT_TRUE(readFrom("00 41") < readFrom("00 41 00 42"));
    EXPECT_FALSE(readFrom("00 41 00 42") < readFrom("00 41"));
    EXPECT_TRUE(readFrom("00 41 00 42") == readFrom("00 41 00 42"));

    // Strings longer than the 16-bit counts can state, differing in their
    // last byte only.
    std::vector<unsigned char> a(140000, 0x41), b(140000, 0x41);
    // Cut to 16 bits, 140000 becomes 8928, and a comparison that short would miss this byte. The
    // 70000 characters exceed 65535 as well, so both counts throw while comparing and serializing
    // still work.
    b.back() = 0x42;
    VelmoraTest::ValueOver sa(a), sb(b);
    const UTF16String x(sa.value()), y(sb.value());
    EXPECT_FALSE(x == y);
    EXPECT_TRUE(x < y);
    EXPECT_EQ(serialized(x), a);
    EXPECT_EQ(thrownMessage<InvalidLength>([&] { x.serializedSize(); }), "Type size exceeded");
    EXPECT_EQ(thrownMessage<InvalidLength>([&] { x.stringLength(); }), "Type size exceeded");
}

TEST(UTF16StringValue, CopiesCarryBytesAndCache)
{
    UTF16String a = readFrom("00 61 00 62");
    // Decodes before the assignment, so that there is a cache to copy.
    a.value();
    UTF16String b(W("other").c_str());
    b = a;
    EXPECT_EQ(units(b), (std::vector<unsigned short>{0x61, 0x62}));
    EXPECT_NE(b.value(), a.value()) << "the cache is copied, not shared";
    Velmora::Templates::auto_ptr<SimpleDataType> clone = a.clone();
    EXPECT_EQ(serialized(*clone), hex("00 61 00 62"));
}
