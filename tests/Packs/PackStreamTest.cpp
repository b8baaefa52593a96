// A stream of every pack kind, read with the KLV reader, parsed and written
// back.
#include "PackTesting.h"

#include "IndexTables/IndexTableSegment.h"
#include "KLV/Key.h"
#include "Packs/PartitionPack.h"
#include "Packs/PrimerPack.h"
#include "Packs/RandomIndexPack.h"

using namespace Velmora;
using namespace PackTesting;

namespace {

// Tag and length take two bytes each, so the value must stay below 65536 bytes or its length would
// be cut to the low 16 bits.
Bytes item(unsigned short tag, const Bytes& value) { return be(tag, 2) + be(value.size(), 2) + value; }

// The two keys differ only in their second to last byte, 01 against 00. Both must be parsed as
// index table segments.
const Bytes SEGMENT_KEY = VelmoraTest::hex("06 0e 2b 34 02 53 01 01 0d 01 02 01 01 10 01 00");
const Bytes LEGACY_SEGMENT_KEY = VelmoraTest::hex("06 0e 2b 34 02 53 01 01 0d 01 02 01 01 10 00 00");

Bytes segmentValue()
{
    // A batch starts with its element count and element size, here 2 elements of 6 bytes: two
    // single bytes and a four-byte number. A change to the elements must keep this header in step.
    const Bytes deltas = be(2, 4) + be(6, 4) + Bytes{0, 0} + be(0, 4) + Bytes{0, 0} + be(0x80, 4);
    Bytes entries = be(3, 4) + be(11, 4);
    const unsigned char flags[3] = {0xc0, 0x22, 0x13};
    // Each entry has 11 bytes, three single ones and an eight-byte number, as the batch header
    // says. The second byte runs 0, 0xff, 0xfe, which is 0, -1, -2 when read as signed, so
    // negative values make the round trip as well.
    for (unsigned i = 0; i < 3; ++i)
        entries = entries + Bytes{static_cast<unsigned char>(i), static_cast<unsigned char>(0x100 - i), flags[i]} +
                  be(i * 0x500, 8);
    return item(0x3c0a, VelmoraTest::hex("a0 a1 a2 a3 a4 a5 a6 a7 a8 a9 aa ab ac ad ae af")) +
           item(0x3f0b, be(30000, 4) + be(1001, 4)) + item(0x3f0c, be(0, 8)) + item(0x3f0d, be(3, 8)) +
           item(0x3f06, be(2, 4)) + item(0x3f07, be(1, 4)) + item(0x3f09, deltas) + item(0x3f0a, entries);
}

} // namespace

// Reads five packets in a row from one source, picks the class by key, and serializes each parsed
// object straight away. The lengths are written in 4, 3, 4, 4 and 1 bytes, so identical output
// also shows that the primer and random index packs keep the length size they were read with.
TEST(PackStream, EveryPackComesBackByteIdentical)
{
    const Bytes partition =
        klv(VelmoraTest::hex("06 0e 2b 34 02 05 01 01 0d 01 02 01 01 02 04 00"),
            be(1, 2) + be(3, 2) + be(1, 4) + be(0, 8) + be(0, 8) + be(0x400, 8) + be(0x50, 8) + be(0, 8) + be(0, 4) +
                be(0, 8) + be(1, 4) + VelmoraTest::hex("06 0e 2b 34 04 01 01 01 0d 01 02 01 01 01 09 00") + be(1, 4) +
                be(16, 4) + VelmoraTest::hex("06 0e 2b 34 04 01 01 02 0d 01 03 01 02 04 60 01"));
    const Bytes primer = klv(VelmoraTest::hex("06 0e 2b 34 02 05 01 01 0d 01 02 01 01 05 01 00"),
                             be(2, 4) + be(18, 4) + be(0x3c0a, 2) +
                                 VelmoraTest::hex("06 0e 2b 34 01 01 01 01 01 01 15 02 00 00 00 00") + be(0x8000, 2) +
                                 VelmoraTest::hex("06 0e 2b 34 01 01 01 05 0e 09 06 07 01 01 01 03"),
                             3);
    const Bytes segment = klv(SEGMENT_KEY, segmentValue());
    const Bytes legacySegment = klv(LEGACY_SEGMENT_KEY, segmentValue());
    // The value ends with the size of the whole pack: 16 key bytes, 1 length byte and 12 + 12 + 4
    // value bytes make 45. Another length size or one more entry would change that number.
    const Bytes rip = klv(VelmoraTest::hex("06 0e 2b 34 02 05 01 01 0d 01 02 01 01 11 01 00"),
                          be(0, 4) + be(0, 8) + be(1, 4) + be(0x400, 8) + be(45, 4), 1);
    const Bytes stream = partition + primer + segment + legacySegment + rip;

    DataIO::Memory::MemoryDataSource source(stream.data(), stream.size());
    KLV::Reader reader(source);
    std::vector<Bytes> written;
    while (!source.endOfStream()) {
        unsigned long long skipped = 0;
        Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
        const KLV::Key& key = packet->key();
        if (Packs::isPartitionPack(key)) {
            EXPECT_EQ(4, packet->berLength());
            written.push_back(serialized(Packs::PartitionPack(*packet)));
        } else if (Packs::isPrimerPack(key)) {
            written.push_back(serialized(Packs::PrimerPack(*packet)));
        } else if (Packs::isRandomIndexPack(key)) {
            written.push_back(serialized(Packs::RandomIndexPack(*packet)));
        } else {
            // Both segment keys end up here, as would any key the three checks above do not
            // recognise.
            written.push_back(serialized(IndexTables::IndexTableSegment(*packet, nullptr)));
        }
        // Parsing has to use up the whole value; bytes left over would mean that a field was
        // missed.
        EXPECT_EQ(0u, packet->value().remaining());
    }
    // Stops the test here on a wrong count, since the lines below index into the vector.
    ASSERT_EQ(5u, written.size());
    EXPECT_EQ(partition, written[0]);
    EXPECT_EQ(primer, written[1]);
    EXPECT_EQ(segment, written[2]);
    EXPECT_EQ(segment, written[3]); // under the current key
    EXPECT_EQ(rip, written[4]);
}
