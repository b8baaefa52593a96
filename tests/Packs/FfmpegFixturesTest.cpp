// The packs and index segments of files written by another tool.
#include "PackTesting.h"

#include "IndexTables/IndexTable.h"
#include "KLV/Key.h"
#include "Packs/PartitionPack.h"
#include "Packs/PrimerPack.h"
#include "Packs/RandomIndexPack.h"
#include "Types/Integers.h"
#include "Types/Rational.h"

#include <map>
#include <memory>
#include <set>

using namespace Velmora;
using namespace PackTesting;

namespace {

const Bytes FILL_PREFIX = VelmoraTest::hex("06 0e 2b 34 01 01 01");

// Cuts one packet out of the file, from its key to the end of its value. The packet's offset is
// used directly as an index, which works because the vector holds the file from its first byte.
Bytes partOf(const Bytes& file, const KLV::Packet& packet)
{
    return Bytes(file.begin() + packet.keyAbsoluteOffset(),
                 file.begin() + packet.keyAbsoluteOffset() + packet.klvLength());
}

// One parse of bytes as T, with a fresh reader.
template <typename T>
Bytes reparsed(const Bytes& bytes)
{
    PacketOf packet(bytes);
    return serialized(T(*packet));
}

// Separate from the template because the segment's constructor also takes a listener, here null.
Bytes reparsedSegment(const Bytes& bytes)
{
    PacketOf packet(bytes);
    return serialized(IndexTables::IndexTableSegment(*packet, nullptr));
}

// What one walk collects. The offsets form a set so that they compare directly with those of the
// random index pack, while the body partitions keep file order. The segments are owned here
// because they outlive the packets they were read from.
struct Found {
    std::set<unsigned long long> partitionOffsets;
    std::vector<unsigned long long> bodyPartitions;
    unsigned primers = 0;
    std::vector<std::unique_ptr<IndexTables::IndexTableSegment>> segments;
    std::unique_ptr<Packs::RandomIndexPack> rip;
};

// Walks the whole file, checking every pack and segment on the way.
Found walk(const Bytes& file)
{
    Found found;
    DataIO::Memory::MemoryDataSource source(file.data(), file.size());
    KLV::Reader reader(source);
    while (!source.endOfStream()) {
        unsigned long long skipped = 0;
        Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
        const KLV::Key& key = packet->key();
        const unsigned long long offset = packet->keyAbsoluteOffset();
        SCOPED_TRACE(testing::Message() << "KLV at " << offset);
        if (Packs::isPartitionPack(key)) {
            const Bytes original = partOf(file, *packet);
            Packs::PartitionPack pack(*packet);
            // A partition pack has to come back byte for byte, both from the packet in the file
            // and from a fresh reader over the copied bytes.
            EXPECT_EQ(original, serialized(pack));
            EXPECT_EQ(original, reparsed<Packs::PartitionPack>(original));
            // The pack stores its own position, which has to match where the reader found its key.
            EXPECT_EQ(offset, pack.thisPartition());
            found.partitionOffsets.insert(offset);
            if (pack.partitionKind() == Packs::PartitionPack::BODY_PARTITION)
                found.bodyPartitions.push_back(offset);
        } else if (Packs::isPrimerPack(key)) {
            const Bytes original = partOf(file, *packet);
            Packs::PrimerPack primer(*packet);
            const Bytes written = serialized(primer);
            // A primer pack is held to the size it had in the file and not to its bytes. What was
            // written must then survive another parse unchanged.
            EXPECT_EQ(original.size(), written.size());
            EXPECT_EQ(written, reparsed<Packs::PrimerPack>(written));
            EXPECT_EQ(0u, primer.countDuplicates());
            ++found.primers;
        } else if (Packs::isRandomIndexPack(key)) {
            const Bytes original = partOf(file, *packet);
            found.rip.reset(new Packs::RandomIndexPack(*packet));
            EXPECT_EQ(original, serialized(*found.rip));
        } else if (key == IndexTables::IndexTableSegment::key()) {
            const Bytes original = partOf(file, *packet);
            found.segments.emplace_back(new IndexTables::IndexTableSegment(*packet, nullptr));
            const Bytes written = serialized(*found.segments.back());
            // Segments are compared with their own written form and not with the file, since
            // writing brings them into a canonical form.
            EXPECT_EQ(written, reparsedSegment(written));
            // No item of the segment may be left over as unknown.
            EXPECT_TRUE(found.segments.back()->unknownElements().empty());
        }
        // Skips what was not read of the value, essence for example, so that the next nextKLV
        // begins at a key.
        packet->value().discard();
    }
    return found;
}

} // namespace

class FfmpegFixture : public testing::TestWithParam<const char*> {};

TEST_P(FfmpegFixture, PacksAndSegmentsSurviveARoundTrip)
{
    const Bytes file = fileBytes(GetParam());
    ASSERT_FALSE(file.empty()) << GetParam();
    Found found = walk(file);
    // At least two partitions, and in each file exactly one primer pack.
    EXPECT_GE(found.partitionOffsets.size(), 2u);
    EXPECT_EQ(1u, found.primers);
    EXPECT_FALSE(found.segments.empty());
    // An assertion, because the loop below dereferences the pack.
    ASSERT_TRUE(found.rip);
    std::set<unsigned long long> ripOffsets;
    for (auto i = found.rip->offsetIndexedBegin(); i != found.rip->offsetIndexedEnd(); ++i)
        ripOffsets.insert(i->first);
    // Works in both directions: the pack may neither miss a partition that the walk met nor list
    // an offset where there is none.
    EXPECT_EQ(found.partitionOffsets, ripOffsets);
}

INSTANTIATE_TEST_SUITE_P(Files, FfmpegFixture,
                         testing::Values("op1a_mpeg2_pcm.mxf", "op1a_mpeg2_longgop_bodies.mxf", "d10_imx30.mxf",
                                         "opatom_pcm.mxf"));

TEST(FfmpegLongGop, SegmentsOfTheBodyPartitionsFormOneIndexTable)
{
    Found found = walk(fileBytes("op1a_mpeg2_longgop_bodies.mxf"));
    // Both counts are asserted because the segments are indexed as 0 and 1 below.
    ASSERT_EQ(2u, found.bodyPartitions.size());
    ASSERT_EQ(2u, found.segments.size());

    const IndexTables::IndexTableSegment& first = *found.segments[0];
    const unsigned int indexSID = first.indexSID() ? first.indexSID()->value() : 0;
    IndexTables::IndexTable table(indexSID, first.bodySID().value());
    long long total = 0;
    std::vector<const IndexTables::IndexTableSegment*> order;
    for (auto& segment : found.segments) {
        total += segment->indexDuration().value();
        // The raw pointer is noted before release empties the unique_ptr. It stays usable
        // afterwards because the table keeps the very same object, as the calls to find below
        // confirm.
        order.push_back(segment.get());
        EXPECT_EQ(25, segment->indexEditRate().numerator());
        // Each edit unit has an index entry of its own.
        EXPECT_EQ(static_cast<unsigned long long>(segment->indexDuration().value()), segment->indexEntryCount());
        table.add(Templates::auto_ptr<IndexTables::IndexTableSegment>(segment.release()), false);
    }
    // The two segments cover edit units 0 to 262, so 262 is the last one found and 263 gives null.
    EXPECT_EQ(263, total);
    EXPECT_EQ(order[0], table.find(0));
    EXPECT_EQ(order[1], table.find(order[1]->indexStartPosition().value()));
    EXPECT_EQ(order[1], table.find(262));
    EXPECT_EQ(nullptr, table.find(263));

    // Long GOP: the first entry is a random-access I-frame, later ones are not all.
    EXPECT_TRUE(order[0]->indexEntry(0).randomAccess());
    bool predicted = false;
    for (unsigned i = 0; i < order[0]->indexEntryCount(); ++i)
        predicted = predicted || !order[0]->indexEntry(i).randomAccess();
    EXPECT_TRUE(predicted);
}
