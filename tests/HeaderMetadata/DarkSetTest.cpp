// Packets whose key the dictionary does not define: kept verbatim or parsed
// item by item, and written back.
#include "HeaderMetadataTesting.h"
#include "StandardDictionary.h"

#include "Metadata/DarkMetadataSet.h"
#include "Metadata/MetadataSet.h"
#include "Metadata/MetadataULs.h"
#include "Metadata/PartitionDictionary.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Types/UUID.h"
#include "Types/Unknown.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace HeaderMetadataTesting;
using Metadata::DarkMetadataSet;
using Metadata::MetadataSet;
using Metadata::PartitionMetadata;

namespace {

// A key no dictionary defines, with the given coding byte.
Bytes darkKey(unsigned char coding)
{
    // The sixth byte is only a placeholder, set to the coding below. It tells the loader how the
    // value is laid out, so one key can stand for each form.
    Bytes k = VelmoraTest::hex("06 0e 2b 34 02 00 01 01 0d 01 01 01 01 7f 7f 00");
    k[5] = coding;
    return k;
}

// A primer with no entries: count 0, then the entry size, 18 for a 2-byte local tag and a 16-byte
// label.
Bytes emptyPrimer() { return klv(VelmoraTest::hex("06 0e 2b 34 02 05 01 01 0d 01 02 01 01 05 01 00"), be(0, 4) + be(18, 4)); }

Bytes bytesOf(const DarkMetadataSet& d)
{
    DataIO::Memory::MemoryDataSink sink;
    d.serialize(sink);
    return sinkBytes(sink);
}

// A parsed set needs the partition's dictionary to write its items, unlike a dark set, which
// carries its bytes itself.
Bytes bytesOf(const MetadataSet& s, const PartitionMetadata& m)
{
    DataIO::Memory::MemoryDataSink sink;
    s.serialize(sink, m.partitionDictionary(), true);
    return sinkBytes(sink);
}

TEST(DarkSets, TheKeyCodingChoosesTheForm)
{
    const Bytes uid = Bytes(16, 0xab);
    // The first item holds the instance UID under its usual tag; the second has a tag that no
    // primer explains here.
    const Bytes items = item(0x3c0a, uid) + item(0x8001, VelmoraTest::hex("01 02 03"));
    struct Case {
        unsigned char coding;
        unsigned berSize;
        const char* form; // dark, parsed, refused
    } cases[] = {
        {0x05, 4, "dark"}, // fixed-length pack
        {0x4b, 1, "dark"}, // 1-byte local tags
        {0x53, 4, "parsed"},
        {0x53, 1, "parsed"},
        {0x13, 4, "refused"}, // 2-byte tags, BER item lengths
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.coding) + " " + c.form);
        const Bytes packet = klv(darkKey(c.coding), items, c.berSize);
        std::unique_ptr<PartitionMetadata> m = emptyMetadata(VelmoraDictionary::standardDictionary());
        PacketOf p(packet);
        const std::string form = c.form;
        if (form == "refused") {
            // A refused packet must leave nothing behind, neither a set nor a dark entry.
            EXPECT_THROW(m->load(*p), Exceptions::InvalidMetadataSet);
            EXPECT_EQ(0u, m->size());
            EXPECT_EQ(m->darkBegin(), m->darkEnd());
            continue;
        }
        MetadataSet* set = m->load(*p);
        if (form == "dark") {
            // Null is not a failure here: the packet was kept, but in the separate dark list, so
            // the number of sets stays 0.
            EXPECT_EQ(nullptr, set);
            EXPECT_EQ(0u, m->size());
            ASSERT_EQ(1, m->darkEnd() - m->darkBegin());
            EXPECT_EQ(packet, bytesOf(**m->darkBegin()));
            EXPECT_EQ(packet.size(), (*m->darkBegin())->serializedSize());
            // The first argument decides whether dark packets are counted, hence the full packet
            // size here and 0 in the next check.
            EXPECT_EQ(packet.size(), m->serializedSize(true, false));
            EXPECT_EQ(0u, m->serializedSize(false, false));
        } else {
            ASSERT_NE(nullptr, set);
            EXPECT_EQ(nullptr, set->metaMetadataSet());
            EXPECT_EQ(0u, set->size());
            // Without a definition neither item counts as a valid one, so size is 0 and both are
            // listed as invalid.
            EXPECT_EQ(2u, set->invalidSize());
            // Looking the UID up as a regular item fails, yet the set still knows its instance
            // UID, so references to it can be resolved.
            EXPECT_THROW(set->find(Metadata::MetadataULs::instanceUID()), Exceptions::NotFound);
            ASSERT_NE(nullptr, set->instanceUID());
            EXPECT_EQ(uid, Bytes(set->instanceUID()->rawBuffer(), set->instanceUID()->rawBuffer() + 16));
            EXPECT_EQ((Templates::vector<MetadataSet*>{set}),
                      m->find(Metadata::MetadataULs::instanceUID(), *set->instanceUID()));
            EXPECT_EQ((Templates::vector<MetadataSet*>{set}), m->find(KLV::Key(darkKey(c.coding).data())));
            // Tags are generated before writing, and the result must still show the original tags
            // and the original width of the BER length.
            m->generateLocalTags();
            EXPECT_EQ(packet, bytesOf(*set, *m));
            EXPECT_EQ(m->darkBegin(), m->darkEnd());
        }
    }
}

TEST(DarkSets, LargeValuesAreCarriedWhole)
{
    // 70000 is above 65535, so its length needs three bytes plus the leading BER byte, four in
    // all.
    Bytes value(70000);
    // The values repeat only every 256 bytes, so a lost or shifted piece of another length changes
    // the comparison.
    for (std::size_t i = 0; i < value.size(); ++i)
        value[i] = static_cast<unsigned char>(i * 7);
    const Bytes packet = klv(darkKey(0x05), value, 4);
    const Bytes preface = klv(Bytes(Metadata::Structural::StructuralMetadataKeys::preface().rawBuffer(),
                                    Metadata::Structural::StructuralMetadataKeys::preface().rawBuffer() + 16),
                              item(0x3c0a, Bytes(16, 1)));
    std::unique_ptr<PartitionMetadata> m =
        loadHeaderMetadata(emptyPrimer() + preface + packet, VelmoraDictionary::standardDictionary());
    ASSERT_EQ(1, m->darkEnd() - m->darkBegin());
    const DarkMetadataSet& dark = **m->darkBegin();
    EXPECT_EQ(16u + 4 + 70000, dark.serializedSize());
    EXPECT_EQ(packet, bytesOf(dark));
    const Bytes written = write(*m, true, 0, true);
    EXPECT_EQ(m->serializedSize(true, true), written.size());
    // Checked first because the next line steps back from the end by the packet's size.
    ASSERT_GE(written.size(), packet.size());
    // The dark packet comes last in the output, and leaving it out must shorten the output by
    // exactly its own size.
    EXPECT_EQ(packet, Bytes(written.end() - static_cast<long>(packet.size()), written.end()));
    EXPECT_EQ(written.size() - packet.size(), write(*m, false, 0, true).size());
}

TEST(DarkSets, BerLengthIsKeptOrWidened)
{
    // 4 bytes kept although 1 would do; an empty value; a value that outgrows
    // a 1-byte length widens it.
    const Bytes four = klv(darkKey(0x05), VelmoraTest::hex("01 02"), 4);
    // The smallest packet: a 16-byte key, one length byte and no value, 17 bytes in all.
    const Bytes none = klv(darkKey(0x05), Bytes(), 1);
    for (const Bytes& packet : {four, none}) {
        PacketOf p(packet);
        DarkMetadataSet dark(*p);
        EXPECT_EQ(packet, bytesOf(dark));
        EXPECT_EQ(packet.size(), dark.serializedSize());
    }
    PacketOf p(none);
    DarkMetadataSet dark(*p);
    // One BER byte reaches only to 127, so 200 is written as 81 c8.
    const Bytes bigger(200, 0x55);
    dark.value(Templates::auto_ptr<Types::Unknown>(new Types::Unknown(bigger.data(), 200)));
    EXPECT_EQ(klv(darkKey(0x05), bigger, 2), bytesOf(dark));
    EXPECT_EQ(16u + 2 + 200, dark.serializedSize());
    // The length width read from the packet is still reported as 1; the widening happens only in
    // what is written and in serializedSize.
    EXPECT_EQ(1, dark.berLength());
    // A dark set must have a value; an empty one is a zero-length object, not a null pointer.
    EXPECT_THROW(dark.value(Templates::auto_ptr<Types::Unknown>()), Exceptions::InvalidValue);
}

} // namespace
