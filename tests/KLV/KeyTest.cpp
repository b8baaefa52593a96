/*
 * Pins down the 16-byte Key: its text forms, the predicates that classify it by byte pattern, the
 * field widths encoded in byte 5, its ordering and its construction from a Value. Tests build keys
 * from hex text and compare against literal expectations. The fill item key is shared by the whole
 * process and its version byte can be changed, so a test that changes it has to put 01 back for
 * the tests that expect that value.
 */
#include "DataIO/Memory/MemoryDataSource.h"
#include "KLV/Key.h"
#include "KLV/Value.h"

#include "KlvTesting.h"

#include <map>

using namespace Velmora;
using namespace Velmora::KLV;
using KlvTesting::Bytes;
using KlvTesting::messageOf;
using VelmoraTest::hex;
using VelmoraTest::N;
using VelmoraTest::W;

namespace {

// The bytes from hex live only until the return, so this relies on Key copying them. The pointer
// carries no length, so the text must spell at least 16 bytes.
Key key(const char* bytes)
{
    return Key(hex(bytes).data());
}

} // namespace

TEST(Key, DottedAndOIDTextRoundTrip)
{
    const char* dotted = "06.0e.2b.34.02.53.01.01.0d.01.04.01.01.01.01.00";
    Key k(W(dotted).c_str(), Types::DOTTED_HEX);
    EXPECT_EQ(N(k.toString(Types::DOTTED_HEX)), dotted);
    // The first two bytes are the OID tag and length and do not appear. 2b is 43 = 1 * 40 + 3 and
    // gives "1.3", 34 gives 52, 53 gives 83, and the closing 00 is left out.
    EXPECT_EQ(N(k.toString(Types::OID)), "1.3.52.2.83.1.1.13.1.4.1.1.1.1");
    EXPECT_EQ(N(k.toString(Types::NATURAL)), "1.3.52.2.83.1.1.13.1.4.1.1.1.1");
    // The text has no number for the last byte, so parsing must fill it with 00 to equal the
    // original.
    EXPECT_TRUE(Key(W("1.3.52.2.83.1.1.13.1.4.1.1.1.1").c_str(), Types::OID) == k);
    EXPECT_TRUE(Key(W("1.3.52.2.83.1.1.13.1.4.1.1.1.1").c_str(), Types::NATURAL) == k);
    EXPECT_EQ(k.size(), 16);
    EXPECT_EQ(k.serializedSize(), 16);
    EXPECT_EQ(Bytes(k.rawBuffer(), k.rawBuffer() + 16), hex(dotted));
}

TEST(Key, RefusesOtherFormsAndOIDTextOfAnotherPrefix)
{
    // Both directions must refuse these two forms: building a key from text and turning a key into
    // text.
    for (auto form : {Types::HEXADECIMAL, Types::RFC4122}) {
        SCOPED_TRACE(form);
        EXPECT_EQ(messageOf<Exceptions::InvalidFormat>([&] { Key(W("0x00").c_str(), form); }),
                  "Don't know how to initialize Key in the given string representation format");
        EXPECT_EQ(messageOf<Exceptions::InvalidFormat>([&] { fillItemKey().toString(form); }),
                  "Don't know how to represent Key in the given string representation format");
    }
    EXPECT_EQ(messageOf<Exceptions::InvalidLabel>([] { Key(W("1.3.52.1.83.1").c_str(), Types::OID); }),
              "OID contains initial values not according to type");

    // The arcs 1.3.52.2 stand for 06 0e 2b 34 02: a fill key (category 01)
    // has no OID text, but its dotted text always works.
    std::string message = messageOf<Exceptions::InvalidFormat>([] { fillItemKey().toString(Types::OID); });
    // The error carries the dotted form, so the offending key can be identified from the message.
    EXPECT_NE(message.find("06.0e.2b.34.01.01.01.01.03.01.02.10.01.00.00.00"), std::string::npos) << message;
    EXPECT_EQ(N(fillItemKey().toString(Types::DOTTED_HEX)), "06.0e.2b.34.01.01.01.01.03.01.02.10.01.00.00.00");
}

TEST(Key, PredicatesClassifyByBytePattern)
{
    // Flags follow the order of the checks in the loop below. Counting bytes from 0, the rows
    // differ in telling places: 02 53 in bytes 4 and 5 is a local set and 02 05 a fixed pack; byte
    // 7 does not matter to a fill item but byte 8 does. Essence goes with 0d 01 03 in bytes 8 to
    // 10, unless byte 4 is 04. One key may satisfy several predicates.
    struct Case {
        const char* bytes;
        bool localSet, fixedPack, defaultLocalSet, indexSegment, fill, structural, descriptive, essence;
    } cases[] = {
        // dark or descriptive set
        {"06 0e 2b 34 02 53 01 01 0d 01 04 01 01 01 01 00", 1, 0, 1, 0, 0, 0, 1, 0},
        // structural set: bytes 13, 14 free, byte 15 must be 0
        {"06 0e 2b 34 02 53 01 01 0d 01 01 01 01 01 2f 00", 1, 0, 1, 0, 0, 1, 0, 0},
        {"06 0e 2b 34 02 53 01 01 0d 01 01 01 01 7f 7f 00", 1, 0, 1, 0, 0, 1, 0, 0},
        {"06 0e 2b 34 02 53 01 01 0d 01 01 01 01 01 2f 01", 1, 0, 1, 0, 0, 0, 0, 0},
        {"06 0e 2b 34 02 53 01 01 0d 01 02 01 01 10 01 00", 1, 0, 1, 1, 0, 0, 0, 0},
        {"06 0e 2b 34 01 01 01 01 03 01 02 10 01 00 00 00", 0, 0, 0, 0, 1, 0, 0, 0},
        {"06 0e 2b 34 01 01 01 02 03 01 02 10 01 00 00 00", 0, 0, 0, 0, 1, 0, 0, 0},
        {"06 0e 2b 34 01 01 01 01 04 01 02 10 01 00 00 00", 0, 0, 0, 0, 0, 0, 0, 0},
        {"06 0e 2b 34 01 02 01 01 0d 01 03 01 15 01 05 01", 0, 0, 0, 0, 0, 0, 0, 1},
        {"06 0e 2b 34 02 05 01 01 0d 01 03 01 04 01 01 00", 0, 1, 0, 0, 0, 0, 0, 1},
        {"06 0e 2b 34 02 53 01 01 0d 01 03 01 04 01 02 00", 1, 0, 1, 0, 0, 0, 0, 1},
        {"06 0e 2b 34 02 53 01 01 0d 01 01 01 11 22 33 44", 1, 0, 1, 0, 0, 0, 0, 0},
        // a partition pack is a fixed pack, nothing else
        {"06 0e 2b 34 02 05 01 01 0d 01 02 01 01 02 04 00", 0, 1, 0, 0, 0, 0, 0, 0},
        {"06 0e 2b 34 04 01 01 01 0d 01 03 01 02 01 00 00", 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        Key k = key(c.bytes);
        EXPECT_EQ(isLocalSet(k), c.localSet);
        EXPECT_EQ(isFixedPack(k), c.fixedPack);
        EXPECT_EQ(isMXFDefaultLocalSet(k), c.defaultLocalSet);
        EXPECT_EQ(isIndexTableKlvSegment(k), c.indexSegment);
        EXPECT_EQ(isFillItem(k), c.fill);
        EXPECT_EQ(isStructuralMetadataSet(k), c.structural);
        EXPECT_EQ(isDescriptiveMetadataSet(k), c.descriptive);
        // The general predicate must be exactly the union of the structural and the descriptive
        // one.
        EXPECT_EQ(isMetadataSet(k), c.structural || c.descriptive);
        EXPECT_EQ(isEssence(k), c.essence);
    }
}

// Byte 5 packs three things. The low three bits must be 3 for a local set, bits 3 and 4 choose the
// tag width, and bits 5 and 6 the length width. 0x53 is 0101 0011: tag bits 10 give 2 bytes and
// length bits 10 give 2 bytes. A length result of 0 stands for no fixed width.
TEST(Key, LocalSetFieldLengthsFromByte5)
{
    struct Case {
        unsigned char byte5, tag, length;
    } cases[] = {{0x03, 1, 0}, {0x0b, 1, 0}, {0x13, 2, 0}, {0x1b, 4, 0}, {0x23, 1, 1}, {0x33, 2, 1},
                 {0x43, 1, 2}, {0x53, 2, 2}, {0x63, 1, 4}, {0x05, 0, 0}, {0x04, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.byte5));
        Bytes b = hex("06 0e 2b 34 02 00 01 01 0d 01 01 01 01 01 2f 00");
        // Replaces the 00 placeholder at index 5 before the key is built.
        b[5] = c.byte5;
        Key k(b.data());
        EXPECT_EQ(k.localTagFieldLength(), c.tag);
        EXPECT_EQ(k.lengthFieldLength(), c.length);
    }
    // Byte 5 is 0x53 again, but byte 4 is 04 instead of 02, so the widths are not taken from it.
    Key label = key("06 0e 2b 34 04 53 01 01 0d 01 01 01 01 01 2f 00");
    EXPECT_EQ(label.localTagFieldLength(), 0);
    EXPECT_EQ(label.lengthFieldLength(), 0);
}

TEST(Key, OrdersUnsignedBytewiseAndCopiesBytes)
{
    Key low = key("06 0e 2b 34 02 53 01 01 0d 01 01 01 01 01 2f 00");
    Key high = key("06 0e 2b 34 02 53 01 01 0d 01 01 01 01 01 2f 01");
    // This pair differs in byte 4, 7f against 80. Compared as signed characters, 80 would be -128
    // and sort first, so the order must use unsigned values.
    Key signedLow = key("06 0e 2b 34 7f 53 01 01 0d 01 01 01 01 01 2f 00");
    Key signedHigh = key("06 0e 2b 34 80 53 01 01 0d 01 01 01 01 01 2f 00");
    EXPECT_TRUE(low < high);
    EXPECT_FALSE(high < low);
    EXPECT_FALSE(low < low);
    EXPECT_TRUE(signedLow < signedHigh);
    EXPECT_TRUE(low != high);

    // The larger key goes in first, yet iteration must begin with the smaller one, whose value is
    // 1.
    std::map<Key, int> byKey{{high, 2}, {low, 1}};
    EXPECT_EQ(byKey.begin()->second, 1);

    Key copy(low);
    // Changes the last byte of the copy, which then equals high while low keeps its 00.
    copy[15] = 0x01;
    EXPECT_TRUE(copy == high);
    EXPECT_EQ(low[15], 0x00);
    Key& alias = copy; // self-assignment through another name
    copy = alias;
    EXPECT_TRUE(copy == high);
    copy = low;
    EXPECT_TRUE(copy == low);
}

TEST(Key, FillItemVersionIsFreeAndSettable)
{
    EXPECT_EQ(fillItemKey()[7], 0x01);
    // Changes byte 7 of the shared key. FILL_ITEM_PACK_KEY must show the new value too, while
    // isFillItem accepts both versions.
    fillItemKey(0x02);
    EXPECT_EQ(fillItemKey()[7], 0x02);
    EXPECT_EQ(FILL_ITEM_PACK_KEY[7], 0x02);
    EXPECT_TRUE(isFillItem(fillItemKey()));
    EXPECT_TRUE(isFillItem(key("06 0e 2b 34 01 01 01 01 03 01 02 10 01 00 00 00")));
    // Restores the value that other tests in the same process compare against.
    fillItemKey(0x01);
    EXPECT_EQ(fillItemKey()[7], 0x01);
}

TEST(Key, ReadFromAValueNeedsSixteenBytes)
{
    Bytes bytes = hex("06 0e 2b 34 02 53 01 01 0d 01 01 01 01 01 2f 00 aa");
    DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
    {
        // The value spans 17 bytes and the key takes 16, so one remains; surplus data is no error.
        Value value(source, 17);
        Key k(value);
        EXPECT_TRUE(isStructuralMetadataSet(k));
        EXPECT_EQ(value.remaining(), 1u);
    }
    // Starting at 6 of 17 bytes leaves 11, five short of a key.
    source.seek(6);
    Value shortValue(source, 11);
    // Caught by hand, because messageOf returns the text alone and the bytes carried by the
    // exception are checked as well.
    try {
        Key k(shortValue);
        FAIL() << "read 16 bytes of 11";
    } catch (const Exceptions::InvalidLength& e) {
        EXPECT_EQ(N(e.message()), "Invalid data size in Value");
        ASSERT_EQ(e.readDataLength(), 11u);
        EXPECT_EQ(Bytes(e.readData(), e.readData() + 11), Bytes(bytes.begin() + 6, bytes.end()));
    }
}
