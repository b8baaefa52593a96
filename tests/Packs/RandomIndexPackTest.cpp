/*
 * Exercises a pack of SID and offset pairs that ends in a four-byte overall length, counted from
 * the first key byte through that field itself. An offset can occur once, a SID many times;
 * entries are written by ascending offset and looked up by SID. The tests fill packs by add or
 * from crafted packets and compare the serialized bytes, with the overall length worked out anew
 * on each writing.
 */
#include "PackTesting.h"

#include "KLV/Key.h"
#include "Packs/RandomIndexPack.h"

using namespace Velmora;
using namespace PackTesting;
using Packs::RandomIndexPack;

namespace {

const Bytes KEY = VelmoraTest::hex("06 0e 2b 34 02 05 01 01 0d 01 02 01 01 11 01 00");

// Four bytes of SID and eight of offset: 12 bytes an entry.
Bytes entry(unsigned sid, unsigned long long offset) { return be(sid, 4) + be(offset, 8); }

} // namespace

TEST(RandomIndexPack, EmptyPackIs24Bytes)
{
    RandomIndexPack rip;
    // 16 key bytes, 4 length bytes and the 4-byte overall length, which therefore holds 0x18.
    EXPECT_EQ(24u, rip.serializedSize());
    EXPECT_EQ(KEY + VelmoraTest::hex("83 00 00 04 00 00 00 18"), serialized(rip));
}

TEST(RandomIndexPack, WritesEntriesByOffsetAndFindsThemBySid)
{
    RandomIndexPack rip;
    rip.add(1, 1000);
    rip.add(0, 0);
    rip.add(1, 500);
    rip.add(2, 500); // offset known: ignored
    EXPECT_EQ(3u, rip.size());
    // 3 * 12 + 4 = 40, or 0x28. Key and length field bring the overall length to 60.
    EXPECT_EQ(40u, rip.valueLength());
    EXPECT_EQ(KEY + VelmoraTest::hex("83 00 00 28") + entry(0, 0) + entry(1, 500) + entry(1, 1000) + be(60, 4),
              serialized(rip));
    // Offsets come back ascending although 1000 was added before 500.
    EXPECT_EQ((Templates::vector<unsigned long long>{500, 1000}), rip.find(1));
    // The one add for SID 2 was dropped because SID 1 already held offset 500, so the SID is
    // unknown here.
    EXPECT_THROW_MESSAGE(rip.find(2), Exceptions::NotFound, "BodySid not found: 2");

    // This range goes by SID but keeps the order of adding within a SID, 1000 before 500, unlike
    // find.
    std::vector<std::pair<unsigned int, unsigned long long>> bySid(rip.sidIndexedBegin(), rip.sidIndexedEnd());
    EXPECT_EQ((std::vector<std::pair<unsigned int, unsigned long long>>{{0, 0}, {1, 1000}, {1, 500}}), bySid);
    EXPECT_EQ(3u, rip.offsetIndexedMap().size());
}

TEST(RandomIndexPack, ParsesAndRecomputesTheOverallLength)
{
    // Stored overall length is wrong, key bytes 14 and 15 differ, one-byte BER length.
    Bytes key = KEY;
    key[14] = 0x7f;
    key[15] = 0x01;
    PacketOf packet(klv(key, entry(1, 0) + entry(1, 0x2000) + be(0xdead, 4), 1));
    RandomIndexPack rip(*packet);
    // The constructor accepts this key although isRandomIndexPack refuses it, so the two checks
    // are not interchangeable. Writing puts the usual key back.
    EXPECT_FALSE(Packs::isRandomIndexPack(KLV::Key(key.data())));
    EXPECT_EQ(2u, rip.size());
    EXPECT_EQ(1, rip.berLength());
    EXPECT_EQ(klv(KEY, entry(1, 0) + entry(1, 0x2000) + be(16 + 1 + 28, 4), 1), serialized(rip));

    PacketOf empty(klv(KEY, be(24, 4)));
    EXPECT_EQ(0u, RandomIndexPack(*empty).size());
}

TEST(RandomIndexPack, ReportsDamagedValues)
{
    // Entries are read while more than the closing four bytes remain. After one entry, 3 left
    // bytes are too few for the overall length, whereas 7 are taken for an entry that is cut
    // short, hence the different messages.
    struct Case {
        const char* name;
        Bytes key;
        Bytes value;
        int code;
        const char* message;
    } cases[] = {
        {"key byte 13", VelmoraTest::hex("06 0e 2b 34 02 05 01 01 0d 01 02 01 01 12 01 00"), be(24, 4),
         Exceptions::InvalidKey::CODE, "Trying to create a RIP from a KLV with a invalid RIP Key."},
        {"no overall length", KEY, Bytes{0, 0, 0}, Exceptions::InvalidLength::CODE, "Not enough data to read Pack"},
        {"entry then 3 bytes", KEY, entry(1, 0) + Bytes{0, 0, 0}, Exceptions::InvalidLength::CODE,
         "Not enough data to read Pack"},
        {"cut entry", KEY, entry(1, 0) + Bytes(7, 0), Exceptions::InvalidLength::CODE, "Invalid data size in Value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            PacketOf packet(klv(c.key, c.value));
            RandomIndexPack rip(*packet);
            ADD_FAILURE() << "accepted";
        } catch (const Exceptions::BaseException& e) {
            EXPECT_EQ(c.code, e.errorCode());
            EXPECT_EQ(c.message, messageOf(e));
        }
    }
}

TEST(RandomIndexPack, RefusesALengthItsBerSizeCannotHoldBeforeWriting)
{
    RandomIndexPack rip;
    rip.berLength(1);
    // The offsets must differ, since a repeated one would be ignored and the value would stay
    // below the limit.
    for (unsigned i = 0; i < 11; ++i) // 11 * 12 + 4 = 136 > 127
        rip.add(1, i * 100);
    DataIO::Memory::MemoryDataSink sink;
    EXPECT_THROW(rip.serialize(sink), Exceptions::InvalidLength);
    EXPECT_EQ(0u, sink.serializedSize());
    rip.berLength(2);
    const Bytes written = serialized(rip);
    EXPECT_EQ(rip.serializedSize(), written.size());
    // The value of 136 bytes now gives 16 + 2 + 136 = 154, and the last four bytes must state that
    // total with the two-byte length field counted.
    EXPECT_EQ(be(written.size(), 4), Bytes(written.end() - 4, written.end()));
}
