/*
 * Checks the text forms of keys and labels in both directions: bytes printed as dotted
 * hexadecimal, 0x hexadecimal, RFC 4122 and OID text, and such texts parsed back into bytes.
 * Expected texts and bytes are written out literally, so a printer and a parser that share a
 * mistake cannot cancel each other out. Refused texts go through one table that pairs each with
 * the exception type and message it must cause.
 */
#include "KLV/StringRepresentation.h"

#include "KlvTesting.h"

using namespace Velmora;
using namespace Velmora::KLV;
using KlvTesting::Bytes;
using KlvTesting::messageOf;
using VelmoraTest::hex;
using VelmoraTest::N;
using VelmoraTest::W;

namespace {

const char* fillKeyDotted = "06.0e.2b.34.01.01.01.01.03.01.02.10.01.00.00.00";
// Each number is the index of a byte that a separator follows, so 16 bytes fall into groups of 4,
// 2, 2, 2 and 6.
const unsigned char uuidSeparators[] = {3, 5, 7, 9};
// Three arcs in the text stand for the four prefix bytes of the label, because 0x2b packs the
// first two as 40 * 1 + 3. The arc count and the byte count are therefore passed separately.
const unsigned char labelArcs[] = {1, 3, 52};
const unsigned char labelPrefix[] = {0x06, 0x0e, 0x2b, 0x34};

// Writes a whole 16-byte label, so out must have room for 16 bytes even when the text names fewer
// arcs.
void loadLabelOID(const char* text, unsigned char* out)
{
    loadFromStringOID(W(text).c_str(), out, 16, labelArcs, 3, labelPrefix, 4);
}

} // namespace

TEST(TextForms, DottedHexadecimalReadsAnyCaseAndSeparator)
{
    Bytes key = hex(fillKeyDotted);
    EXPECT_EQ(N(toStringDottedHexadecimal(key.data(), 16)), fillKeyDotted);

    // The printer gives lower case with dots, but the parser must take either case and other
    // separators. The four spellings yield the same key.
    for (const char* text : {fillKeyDotted, "06.0E.2B.34.01.01.01.01.03.01.02.10.01.00.00.00",
                             "06-0e-2b-34-01-01-01-01-03-01-02-10-01-00-00-00",
                             "06 0e 2b 34 01 01 01 01 03 01 02 10 01 00 00 00"}) {
        SCOPED_TRACE(text);
        Bytes out(16);
        loadFromStringDottedHexadecimal(W(text).c_str(), out.data(), 16);
        EXPECT_EQ(out, key);
    }
}

TEST(TextForms, ParsersRefuseTextsThatDoNotFitTheirForm)
{
    struct Case {
        const char* name;
        std::function<void(unsigned char*)> parse;
        const char* message;
        bool length; // InvalidLength, else InvalidLabel
    };
    // Sixteen pairs of digits and fifteen separators make 47 characters, so the 46 and 48
    // character cases miss by one on either side. Two parsers capture this string by reference, so
    // it must outlive the loop that runs them.
    const std::string full = fillKeyDotted;
    const Case cases[] = {
        {"dotted 46 characters",
         [&](unsigned char* o) { loadFromStringDottedHexadecimal(W(full.substr(0, 46).c_str()).c_str(), o, 16); },
         "Not enough data", true},
        {"dotted 48 characters",
         [&](unsigned char* o) { loadFromStringDottedHexadecimal(W((full + ".").c_str()).c_str(), o, 16); },
         "Not enough data", true},
        {"dotted g digit",
         [](unsigned char* o) {
             // The length is right, so only the g in the second last byte can cause the refusal.
             loadFromStringDottedHexadecimal(W("06.0e.2b.34.01.01.01.01.03.01.02.10.01.00.0g.00").c_str(), o, 16);
         },
         "Label contains non Hexadecimal characters", false},
        {"hex upper X", [](unsigned char* o) { loadFromStringHexadecimal(W("0X3C0A").c_str(), o, 2); },
         "Expecting 0x in the start of the plain hexadecimal string representation", false},
        {"hex length", [](unsigned char* o) { loadFromStringHexadecimal(W("0x3c0a0").c_str(), o, 2); },
         "Not enough data", true},
        {"hex digit", [](unsigned char* o) { loadFromStringHexadecimal(W("0x3c0z").c_str(), o, 2); },
         "Label contains non Hexadecimal characters", false},
        {"rfc digit as separator",
         [](unsigned char* o) {
             // A 0 stands where the first dash belongs. The text still has 36 characters, so it
             // passes the length check and fails on the separator.
             loadFromStringRFC4122(W("0001020300405-0607-0809-0a0b0c0d0e0f").c_str(), o, 16, uuidSeparators, 4);
         },
         "Expections an separator that was not a hexadecimal character", false},
        {"rfc length",
         [](unsigned char* o) {
             // One digit short: 35 characters instead of 36.
             loadFromStringRFC4122(W("00010203-0405-0607-0809-0a0b0c0d0e0").c_str(), o, 16, uuidSeparators, 4);
         },
         "Not enough data", true},
        {"oid wrong prefix arc", [](unsigned char* o) { loadLabelOID("1.3.53.4.1", o); },
         "OID contains initial values not according to type", false},
        {"oid arc 256", [](unsigned char* o) { loadLabelOID("1.3.52.256", o); },
         "OID contains values not in [0 - 255].", false},
        {"oid arc -1", [](unsigned char* o) { loadLabelOID("1.3.52.4.-1", o); },
         "OID contains values not in [0 - 255].", false},
        {"oid huge arc", [](unsigned char* o) { loadLabelOID("1.3.52.99999999999999999999999", o); },
         "OID contains values not in [0 - 255].", false},
        {"oid short prefix", [](unsigned char* o) { loadLabelOID("1.3", o); }, "Not enough data", true},
        {"oid empty", [](unsigned char* o) { loadLabelOID("", o); }, "Not enough data", true},
        {"oid too many arcs", [](unsigned char* o) { loadLabelOID("1.3.52.1.2.3.4.5.6.7.8.9.10.11.12.13", o); },
         "OID contains more elements than expected", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned char out[16];
        // The exception type is a template argument, so the flag has to choose between two calls.
        if (c.length)
            EXPECT_EQ(messageOf<Exceptions::InvalidLength>([&] { c.parse(out); }), c.message);
        else
            EXPECT_EQ(messageOf<Exceptions::InvalidLabel>([&] { c.parse(out); }), c.message);
    }
}

TEST(TextForms, HexadecimalAndRFC4122RoundTrip)
{
    Bytes tag = hex("3c 0a");
    EXPECT_EQ(N(toStringHexadecimal(tag.data(), 2)), "0x3c0a");
    Bytes out(2);
    // Upper case is accepted for the digits but not for the x of the prefix, which the 0X case
    // above shows being refused.
    loadFromStringHexadecimal(W("0x3C0A").c_str(), out.data(), 2);
    EXPECT_EQ(out, tag);

    Bytes uuid = hex("00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f");
    EXPECT_EQ(N(toStringRFC4122(uuid.data(), 16, uuidSeparators, 4)), "00010203-0405-0607-0809-0a0b0c0d0e0f");
    // Any character that is not a hexadecimal digit may separate the groups, hence the x in the
    // second text.
    for (const char* text : {"00010203-0405-0607-0809-0a0b0c0d0e0f", "00010203x0405-0607-0809-0A0B0C0D0E0F"}) {
        SCOPED_TRACE(text);
        Bytes back(16);
        loadFromStringRFC4122(W(text).c_str(), back.data(), 16, uuidSeparators, 4);
        EXPECT_EQ(back, uuid);
    }
}

TEST(TextForms, OIDLeavesOutTrailingZerosAndReadsThemBack)
{
    struct Case {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"06 0e 2b 34 04 01 01 01 0d 01 03 01 02 01 00 00", "1.3.52.4.1.1.1.13.1.3.1.2.1"},
        {"06 0e 2b 34 04 00 00 01 00 00 00 00 00 00 00 00", "1.3.52.4.0.0.1"},
        {"06 0e 2b 34 ff 00 00 00 00 00 00 00 00 00 00 00", "1.3.52.255"},
        {"06 0e 2b 34 00 00 00 00 00 00 00 00 00 00 00 00", "1.3.52"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Bytes label = hex(c.bytes);
        EXPECT_EQ(N(toStringOID(label.data(), labelArcs, 3, 4, 16)), c.text);
    }
    // Every printed text reads back, the prefix alone included.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The filler is not zero, so a parser that left the omitted trailing bytes untouched would
        // be caught: 1.3.52 must clear twelve of them.
        Bytes back(16, 0xee);
        loadLabelOID(c.text, back.data());
        EXPECT_EQ(back, hex(c.bytes));
    }
}
