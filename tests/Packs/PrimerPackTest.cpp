/*
 * Exercises a table that pairs local tags with universal labels and can be searched from either
 * side: parsing, adding, removing, copying and writing back. The helpers express one item both as
 * typed tag and label for calls and as raw bytes for packets and expected output, so the same two
 * small numbers name it in both forms. Crafted packets go in through PacketOf, and what serialized
 * returns is compared byte for byte. Registrations that collide with an earlier one land in a
 * second table, which can be read but is not written out.
 */
#include "PackTesting.h"

#include "KLV/Key.h"
#include "Packs/PrimerPack.h"
#include "Types/LocalTag.h"
#include "Types/UniversalLabel.h"

using namespace Velmora;
using namespace PackTesting;
using Packs::PrimerPack;

namespace {

const Bytes KEY = VelmoraTest::hex("06 0e 2b 34 02 05 01 01 0d 01 02 01 01 05 01 00");

// Fifteen bytes are fixed, so two labels differ in the last byte alone.
Bytes labelBytes(unsigned char last) { return VelmoraTest::hex("06 0e 2b 34 01 01 01 02 06 01 01 04 01 02 00") + Bytes{last}; }
Types::UniversalLabel label(unsigned char last) { return Types::UniversalLabel(labelBytes(last).data()); }
Types::LocalTag tag(unsigned short t)
{
    // High byte first, 0x3c0a giving 3c 0a, to agree with the tag bytes that item() puts into
    // packets.
    const unsigned char b[2] = {static_cast<unsigned char>(t >> 8), static_cast<unsigned char>(t)};
    return Types::LocalTag(b);
}

// Two tag bytes and sixteen label bytes make the 18 bytes, 0x12, that the item length field
// states.
Bytes item(unsigned short t, unsigned char last) { return be(t, 2) + labelBytes(last); }

} // namespace

TEST(PrimerPack, EmptyPackIs28Bytes)
{
    PrimerPack primer;
    EXPECT_EQ(4, primer.berLength());
    // 16 key bytes, 4 length bytes, 4 for the item count and 4 for the item length. The item
    // length is 18 even when no item follows.
    EXPECT_EQ(28u, primer.serializedSize());
    EXPECT_EQ(KEY + VelmoraTest::hex("83 00 00 08 00 00 00 00 00 00 00 12"), serialized(primer));
}

TEST(PrimerPack, ParsesAndWritesBackSortedByTag)
{
    // Items out of tag order, read with a short-form BER length.
    const Bytes value = be(3, 4) + be(18, 4) + item(0x8001, 1) + item(0x3c0a, 2) + item(0x0102, 3);
    PacketOf packet(klv(KEY, value, 1));
    PrimerPack primer(*packet);
    ASSERT_EQ(3u, primer.count());
    // The size of the length field is taken from the packet and used again on writing, in place of
    // the 4 a new pack starts with. The value of 8 + 3 * 18 = 62 bytes fits one length byte.
    EXPECT_EQ(1, primer.berLength());
    EXPECT_EQ(tag(0x0102), primer.at(0).first);
    EXPECT_EQ(tag(0x3c0a), primer.at(1).first);
    EXPECT_EQ(tag(0x8001), primer.at(2).first);
    // A tag leads to its label and a label to its tag, both as pointers, so that a missing entry
    // can be told by null.
    EXPECT_EQ(label(2), *primer.find(tag(0x3c0a)));
    EXPECT_EQ(tag(0x8001), *primer.find(label(1)));
    EXPECT_EQ(nullptr, primer.find(tag(0x3c0b)));
    EXPECT_EQ(klv(KEY, be(3, 4) + be(18, 4) + item(0x0102, 3) + item(0x3c0a, 2) + item(0x8001, 1), 1),
              serialized(primer));

    // Access in any order, also after the table changed.
    EXPECT_EQ(tag(0x0102), primer.at(0).first);
    // Tag 0x0001 sorts first and pushes 0x0102 from index 0 to 1. A position remembered from the
    // earlier at(0) must therefore not outlive a change of the table.
    primer.add(tag(0x0001), label(4));
    EXPECT_EQ(tag(0x0102), primer.at(1).first);
    EXPECT_EQ(tag(0x0001), primer.at(0).first);
    EXPECT_TRUE(primer.remove(label(2)));
    // With 0x3c0a gone the order is 0x0001, 0x0102, 0x8001, so 0x8001 has moved down from index 3.
    EXPECT_EQ(tag(0x8001), primer.at(2).first);
}

TEST(PrimerPack, ReadsEighteenBytesPerItemWhateverTheItemLengthSays)
{
    // The item length field claims 20 while the items lie 18 bytes apart. Stepping by 20 would
    // start the second item two bytes late and lose tag 0x3c0b.
    PacketOf packet(klv(KEY, be(2, 4) + be(20, 4) + item(0x3c0a, 1) + item(0x3c0b, 2)));
    PrimerPack primer(*packet);
    EXPECT_EQ(2u, primer.count());
    EXPECT_EQ(label(2), *primer.find(tag(0x3c0b)));
}

TEST(PrimerPack, RecordsCollidingRegistrations)
{
    struct Registration {
        unsigned short tag;
        unsigned char label;
    };
    // count is the number of items kept under distinct tags, duplicates the number of collisions
    // recorded. Repeating the same pair collides once by tag and once by label, hence 2.
    struct Case {
        const char* name;
        std::vector<Registration> added;
        unsigned count;
        unsigned duplicates;
    } cases[] = {
        {"known tag, new label", {{0x3c0a, 1}, {0x3c0a, 2}}, 1, 1},
        {"known label, new tag", {{0x8000, 1}, {0x8001, 1}}, 2, 1},
        {"same pair twice", {{0x3c0a, 1}, {0x3c0a, 1}}, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrimerPack primer;
        for (const Registration& r : c.added)
            primer.add(tag(r.tag), label(r.label));
        EXPECT_EQ(c.count, primer.count());
        EXPECT_EQ(c.duplicates, primer.countDuplicates());
        // The second registration is the colliding one in each case, so it is what the duplicates
        // table must give first.
        const Registration& second = c.added[1];
        EXPECT_EQ(tag(second.tag), primer.atDuplicates(0).first);
        EXPECT_EQ(label(second.label), primer.atDuplicates(0).second);
        // The first registration keeps both of its entries.
        EXPECT_EQ(label(c.added[0].label), *primer.find(tag(c.added[0].tag)));
        // For 0x8000 and 0x8001 under one label, the lookup by label must still answer 0x8000.
        EXPECT_EQ(tag(c.added[0].tag), *primer.find(label(c.added[0].label)));
        // Key, length field, then 8 bytes of item count and item length. Duplicates add nothing to
        // the size.
        EXPECT_EQ(16u + 4 + 8 + 18 * c.count, serialized(primer).size());
    }

    // A new label under a known tag is still found by label, naming that tag.
    PrimerPack primer;
    primer.add(tag(0x3c0a), label(1));
    primer.add(tag(0x3c0a), label(2));
    EXPECT_EQ(tag(0x3c0a), *primer.find(label(2)));
    // 0x1a is 26 = 8 + 18: one item, holding the label registered first.
    EXPECT_EQ(KEY + VelmoraTest::hex("83 00 00 1a") + be(1, 4) + be(18, 4) + item(0x3c0a, 1), serialized(primer));
}

TEST(PrimerPack, RemovesByLabel)
{
    PrimerPack primer;
    primer.add(tag(0x3c0a), label(1));
    EXPECT_FALSE(primer.remove(label(9)));
    EXPECT_EQ(1u, primer.count());
    EXPECT_TRUE(primer.remove(label(1)));
    EXPECT_EQ(0u, primer.count());
    // Removal by label has to clear both directions, or a lookup by tag would still find the
    // entry.
    EXPECT_EQ(nullptr, primer.find(tag(0x3c0a)));
    EXPECT_EQ(nullptr, primer.find(label(1)));
}

TEST(PrimerPack, ReportsErrors)
{
    PrimerPack primer;
    primer.add(tag(0x3c0a), label(1));
    EXPECT_THROW_MESSAGE(primer.at(1), Exceptions::IndexOutOfBounds,
                         "Trying to access an element beyond the end of the data");
    EXPECT_THROW_MESSAGE(primer.atDuplicates(0), Exceptions::IndexOutOfBounds,
                         "Trying to access an element beyond the end of the data");

    const Bytes otherKey = VelmoraTest::hex("06 0e 2b 34 02 05 01 01 0d 01 02 01 01 05 02 00");
    PacketOf wrong(klv(otherKey, be(0, 4) + be(18, 4)));
    EXPECT_THROW_MESSAGE(PrimerPack p(*wrong), Exceptions::InvalidKey,
                         "Trying to create a Primer from a KLV with a invalid primerPack Key.");

    // A count far beyond the bytes present ends with the data.
    PacketOf cut(klv(KEY, be(0xFFFFFFFF, 4) + be(18, 4) + item(0x3c0a, 1) + Bytes(5, 0)));
    // Five bytes remain after the one whole item, too few for another 18, so reading the second
    // item throws.
    EXPECT_THROW_MESSAGE(PrimerPack p(*cut), Exceptions::InvalidLength, "Invalid data size in Value");
}

TEST(PrimerPack, CopiesAreIndependent)
{
    PrimerPack primer;
    primer.add(tag(0x3c0a), label(1));
    // This add collides, which gives the copy a duplicates table to carry over as well.
    primer.add(tag(0x3c0a), label(2));
    PrimerPack copy(primer);
    copy.add(tag(0x0102), label(3));
    EXPECT_EQ(1u, primer.count());
    EXPECT_EQ(2u, copy.count());
    EXPECT_EQ(1u, copy.countDuplicates());

    PrimerPack assigned;
    // The target starts with another length size than the source. Equal bytes below show that
    // assignment replaces this setting along with the tables.
    assigned.berLength(1);
    PrimerPack result = assigned = copy;
    EXPECT_EQ(serialized(copy), serialized(assigned));
    EXPECT_EQ(serialized(copy), serialized(result));
    EXPECT_EQ(1u, assigned.countDuplicates());
}

TEST(PrimerPack, RefusesALengthItsBerSizeCannotHoldBeforeWriting)
{
    PacketOf packet(klv(KEY, be(0, 4) + be(18, 4), 1));
    PrimerPack primer(*packet);
    for (unsigned char i = 0; i < 7; ++i) // 8 + 7 * 18 = 134 > 127
        primer.add(tag(0x8000 + i), label(i));
    DataIO::Memory::MemoryDataSink sink;
    EXPECT_THROW(primer.serialize(sink), Exceptions::InvalidLength);
    EXPECT_EQ(0u, sink.serializedSize());
    // The refused pack stays usable: with two length bytes the 134-byte value fits, for 16 + 2 +
    // 134 = 152 bytes in all.
    primer.berLength(2);
    EXPECT_EQ(primer.serializedSize(), serialized(primer).size());
}
