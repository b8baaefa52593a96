/*
 * Checks 16-byte labels: their text forms, comparisons, byte access, construction from keys and
 * KLV values, and the predicates that classify them. Most labels are made by label from hex text
 * and looked at as raw bytes or through dotted. The text and predicate tests are tables, so a new
 * case is one more row, while the comparison test works on two labels that differ in a single bit.
 */
#include "Types/UniversalLabel.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Key.h"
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

namespace {

// The constructor gets a bare pointer and no length, so the text must spell at least 16 bytes. The
// vector is gone after the return, so the label has to hold its own copy.
UniversalLabel label(const char* bytes)
{
    return UniversalLabel(hex(bytes).data());
}

std::string dotted(const UniversalLabel& l)
{
    return N(l.toString(DOTTED_HEX));
}

} // namespace

TEST(UniversalLabel, TextFormsRoundTrip)
{
    struct Case {
        // May be looser than the printed form: capital digits and mixed separators are read, but
        // printing gives lower case and dots.
        const char* text;
        StringRepresentationEncodingType representation;
        const char* bytes;
        const char* printed; // in the same representation
    } cases[] = {
        {"06.0E.2B.34.04.01.01.01.0D.01.02.01.00.00.00.00", DOTTED_HEX,
         "06 0e 2b 34 04 01 01 01 0d 01 02 01 00 00 00 00",
         "06.0e.2b.34.04.01.01.01.0d.01.02.01.00.00.00.00"},
        {"06 0e-2b:34.04.01.01.01.0d.01.02.01.00.00.00.00", DOTTED_HEX,
         "06 0e 2b 34 04 01 01 01 0d 01 02 01 00 00 00 00",
         "06.0e.2b.34.04.01.01.01.0d.01.02.01.00.00.00.00"},
        {"1.3.52.4.1.1.1.13.1.3.1.2.1", OID, "06 0e 2b 34 04 01 01 01 0d 01 03 01 02 01 00 00",
         "1.3.52.4.1.1.1.13.1.3.1.2.1"},
        {"1.3.52.4.1.1.1.13.1.3.1.2.1", NATURAL, "06 0e 2b 34 04 01 01 01 0d 01 03 01 02 01 00 00",
         "1.3.52.4.1.1.1.13.1.3.1.2.1"},
        // Zero bytes inside are written, trailing ones left out.
        {"1.3.52.2.0.0.7", OID, "06 0e 2b 34 02 00 00 07 00 00 00 00 00 00 00 00", "1.3.52.2.0.0.7"},
        {"1.3.52.255.255.255.255.255.255.255.255.255.255.255.255", OID,
         "06 0e 2b 34 ff ff ff ff ff ff ff ff ff ff ff ff",
         "1.3.52.255.255.255.255.255.255.255.255.255.255.255.255"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // In the OID form 1.3 becomes 40 * 1 + 3 = 43 = 0x2b and 52 becomes 0x34, with 06 0e put
        // in front. Each further arc fills one byte, even 255. The ten arcs after 1.3.52 in
        // "1.3.52.4.1.1.1.13.1.3.1.2.1" fill bytes 4 to 13, and the last two bytes stay zero.
        UniversalLabel parsed(W(c.text).c_str(), c.representation);
        // Compared with bytes written out in the table, because a round trip alone would not
        // notice parsing and printing making the same mistake.
        EXPECT_EQ(std::vector<unsigned char>(parsed.rawBuffer(), parsed.rawBuffer() + 16), hex(c.bytes));
        EXPECT_EQ(N(parsed.toString(c.representation)), c.printed);
        UniversalLabel again(parsed.toString(c.representation).c_str(), c.representation);
        EXPECT_TRUE(again == parsed);
    }
}

TEST(UniversalLabel, RefusedTextFormsName)
{
    const UniversalLabel l = label("06 0e 2b 34 04 01 01 01 0d 01 02 01 00 00 00 00");
    for (StringRepresentationEncodingType representation :
         {HEXADECIMAL, RFC4122, static_cast<StringRepresentationEncodingType>(5)}) {
        SCOPED_TRACE(representation);
        EXPECT_EQ(
            thrownMessage<InvalidFormat>([&] { UniversalLabel(W("1.3.52.4").c_str(), representation); }),
            "Don't know how to initialize UniversalLabel in the given string representation format");
        EXPECT_EQ(thrownMessage<InvalidFormat>([&] { l.toString(representation); }),
                  "Don't know how to represent UniversalLabel in the given string representation format");
    }
    // The OID arcs stand for 06 0e 2b 34: a label starting otherwise has no
    // such text, in either direction.
    const UniversalLabel foreign = label("06 0a 2b 34 01 01 01 05 01 01 0d 12 13 00 00 00");
    // The second byte is 0a instead of 0e. Printing it as an OID would lose that, since the text
    // would read back as 06 0e; the message therefore shows the dotted form.
    EXPECT_EQ(
        thrownMessage<InvalidFormat>([&] { foreign.toString(OID); }),
        "Can't represent UniversalLabel 06.0a.2b.34.01.01.01.05.01.01.0d.12.13.00.00.00 in OID form: it "
        "does not start with 06.0e.2b.34");
    // 53 would be 0x35 where the prefix needs 0x34.
    EXPECT_EQ(thrownMessage<InvalidLabel>([] { UniversalLabel(W("1.3.53.4.1").c_str(), OID); }),
              "OID contains initial values not according to type");
    // Dotted text must give all 16 bytes. Only the OID form may be shorter, with zeros filling the
    // rest.
    EXPECT_EQ(thrownMessage<InvalidLength>([] { UniversalLabel(W("06.0e.2b.34").c_str(), DOTTED_HEX); }),
              "Not enough data");
}

TEST(UniversalLabel, ComparisonsCountMaskAndOrder)
{
    // The two labels differ in byte 7 only, 01 against 05, which is the single bit 0x04.
    const UniversalLabel a = label("06 0e 2b 34 04 01 01 01 0d 01 02 01 00 00 00 00");
    const UniversalLabel b = label("06 0e 2b 34 04 01 01 05 0d 01 02 01 00 00 00 00");
    const UniversalLabel ignoreVersion = label("ff ff ff ff ff ff ff 00 ff ff ff ff ff ff ff ff");
    const UniversalLabel allBits = label("ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff");
    // Only bit 2 of byte 7 differs: a mask without it still matches.
    const UniversalLabel otherBits = label("ff ff ff ff ff ff ff fb ff ff ff ff ff ff ff ff");

    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    // The result is the index of the first differing byte, or 16 when there is none. It is not a
    // less, equal or greater result, and equal labels do not give 0.
    EXPECT_EQ(compare(a, b), 7);
    EXPECT_EQ(compare(a, a), 16);
    // Zero bytes always match. Seven bytes end just before the difference and eight include it; 17
    // is refused even for equal labels, because a label has only 16.
    EXPECT_TRUE(compareN(a, b, 0));
    EXPECT_TRUE(compareN(a, b, 7));
    EXPECT_FALSE(compareN(a, b, 8));
    EXPECT_TRUE(compareN(a, a, 16));
    EXPECT_THROW(compareN(a, a, 17), IndexOutOfBounds);
    // Only bits set in the mask count. A mask byte of 00 drops byte 7 altogether, while fb reduces
    // both 01 and 05 to 01.
    EXPECT_TRUE(compareMasked(a, b, ignoreVersion));
    EXPECT_FALSE(compareMasked(a, b, allBits));
    EXPECT_TRUE(compareMasked(a, b, otherBits));

    // Bytes are ordered as unsigned values: taken as signed, 0x80 would be negative and sort
    // before 0x7f.
    EXPECT_TRUE(label("06 0e 2b 34 7f 00 00 00 00 00 00 00 00 00 00 00") <
                label("06 0e 2b 34 80 00 00 00 00 00 00 00 00 00 00 00"));
    EXPECT_FALSE(a < a);
    EXPECT_TRUE(a < b);
}

TEST(UniversalLabel, WritingAByteChangesEveryView)
{
    UniversalLabel l = label("06 0e 2b 34 04 01 01 01 0d 01 02 01 00 00 00 00");
    // Copied before the write, to show afterwards that the old byte is still there.
    const UniversalLabel before(l);
    l[7] = 0x05;
    EXPECT_EQ(l.rawBuffer()[7], 0x05);
    EXPECT_EQ(dotted(l), "06.0e.2b.34.04.01.01.05.0d.01.02.01.00.00.00.00");
    EXPECT_FALSE(l == before);
    EXPECT_EQ(before[7], 0x01) << "copies never share bytes";
    // Reads through the base class must see the byte written through the derived one, with the
    // same bounds: 0 to 15.
    const UID& asUID = l;
    EXPECT_EQ(asUID[7], 0x05);
    EXPECT_EQ(asUID.size(), 16);
    EXPECT_THROW(asUID[16], IndexOutOfBounds);
    EXPECT_THROW(l[-1], IndexOutOfBounds);
}

TEST(UniversalLabel, BuiltFromKeysAndValues)
{
    // The seventeenth byte, aa, belongs to no label. It shows that the pointer constructors ignore
    // what follows and that reading from a value leaves it behind.
    const std::vector<unsigned char> bytes = hex("06 0e 2b 34 02 53 01 01 0d 01 01 01 01 01 18 00 aa");
    Velmora::KLV::Key key(bytes.data());
    EXPECT_TRUE(UniversalLabel(key) == UniversalLabel(bytes.data()));

    VelmoraTest::ValueOver source(bytes);
    UniversalLabel read(source.value());
    EXPECT_TRUE(read == UniversalLabel(bytes.data()));
    EXPECT_EQ(source.value().remaining(), 1u) << "exactly 16 bytes are taken";
    try {
        // Only aa is left, so this read must throw and report the one byte it found.
        UniversalLabel(source.value());
        ADD_FAILURE() << "a label was read from one byte";
    } catch (const InvalidLength& e) {
        EXPECT_EQ(e.readDataLength(), 1u);
    }
}

TEST(UniversalLabel, Predicates)
{
    // One bit for each predicate, so that a row can expect several at once; 0 means that none may
    // hold.
    enum {
        LocalSet = 1,
        Fixed = 2,
        Index = 4,
        Fill = 8,
        Structural = 16,
        Descriptive = 32,
        Metadata = 64,
        Essence = 128
    };
    struct Case {
        const char* bytes;
        // In the first three rows bytes 13 and 14 may vary, but a last byte of 01 instead of 00
        // leaves only LocalSet. Fill accepts 01 or 02 in byte 7, but not 04 in byte 8. Rows that
        // expect Structural or Descriptive also expect Metadata.
        int expected;
    } cases[] = {
        {"06 0e 2b 34 02 53 01 01 0d 01 01 01 01 01 18 00", LocalSet | Structural | Metadata},
        {"06 0e 2b 34 02 53 01 01 0d 01 01 01 01 ab cd 00", LocalSet | Structural | Metadata},
        {"06 0e 2b 34 02 53 01 01 0d 01 01 01 01 01 18 01", LocalSet},
        // Every local-set coding of byte 5, not only 0x53.
        {"06 0e 2b 34 02 13 01 01 0d 01 01 01 01 01 18 00", LocalSet},
        {"06 0e 2b 34 02 63 01 01 0d 01 04 01 01 01 01 00", LocalSet | Descriptive | Metadata},
        {"06 0e 2b 34 02 0b 01 01 0d 01 04 01 ff ff ff ff", LocalSet | Descriptive | Metadata},
        {"06 0e 2b 34 02 05 01 01 0d 01 02 01 01 02 04 00", Fixed},
        {"06 0e 2b 34 02 53 01 01 0d 01 02 01 01 10 01 00", LocalSet | Index},
        {"06 0e 2b 34 01 01 01 02 03 01 02 10 01 00 00 00", Fill},
        {"06 0e 2b 34 01 01 01 01 03 01 02 10 01 00 00 00", Fill},
        {"06 0e 2b 34 01 01 01 02 04 01 02 10 01 00 00 00", 0},
        {"06 0e 2b 34 01 02 01 01 0d 01 03 01 15 01 05 00", Essence},
        {"06 0e 2b 34 02 05 01 01 0d 01 03 01 04 01 01 00", Fixed | Essence},
        {"06 0e 2b 34 02 43 01 01 0d 01 03 01 04 01 01 00", LocalSet | Essence},
        {"06 0e 2b 34 02 01 01 01 0d 01 03 01 04 01 01 00", 0},
        {"06 0e 2b 34 04 01 01 01 0d 01 03 01 02 01 00 00", 0},
    };
    // Each row goes through all eight predicates, so it also fixes which ones must be false.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const UniversalLabel l = label(c.bytes);
        // The comparison with 0 turns the masked bit into a bool; a raw 4 or 128 would not equal
        // true.
        EXPECT_EQ(isMXFDefaultLocalSet(l), (c.expected & LocalSet) != 0);
        EXPECT_EQ(isFixedPack(l), (c.expected & Fixed) != 0);
        EXPECT_EQ(isIndexTableKlvSegment(l), (c.expected & Index) != 0);
        EXPECT_EQ(isFillItem(l), (c.expected & Fill) != 0);
        EXPECT_EQ(isStructuralMetadataSet(l), (c.expected & Structural) != 0);
        EXPECT_EQ(isDescriptiveMetadataSet(l), (c.expected & Descriptive) != 0);
        EXPECT_EQ(isMetadataSet(l), (c.expected & Metadata) != 0);
        EXPECT_EQ(isEssence(l), (c.expected & Essence) != 0);
    }
}
