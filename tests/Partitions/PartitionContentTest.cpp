// Header metadata, index segments and body packets of each partition agree
// with a straight KLV walk; a small hand-made file shows the edge cases.
#include "PartitionTesting.h"

#include "DataIO/Memory/MemoryDataSink.h"
#include "Exceptions/Exceptions.h"
#include "IndexTables/IndexTableSegment.h"
#include "MXFIO/PartitionListener.h"
#include "Packs/PartitionPack.h"
#include "Metadata/PartitionDictionary.h"
#include "Metadata/PartitionMetadataListener.h"
#include "Packs/PrimerPack.h"
#include "StandardDictionary.h"
#include "TestSupport.h"
#include "Types/LocalTag.h"
#include "Types/UniversalLabel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

using namespace Velmora;
using namespace PartitionTesting;
using VelmoraTest::hex;
using VelmoraTest::N;

namespace {

// Looks at the first five bytes only, the fifth being what tells sets from other packets here. The
// key must hold at least five bytes.
bool category2(const Bytes& key)
{
    static const unsigned char prefix[5] = {0x06, 0x0e, 0x2b, 0x34, 0x02};
    return std::memcmp(key.data(), prefix, 5) == 0;
}

// Counts the callbacks made while header metadata loads. It stores the offset of each packet
// passed to headerMetadataKLV, so nothing refers to a packet after the callback has returned.
struct Recorder : MXFIO::PartitionListener {
    int primers = 0;
    int created = 0;
    std::vector<unsigned long long> others;
    void primerPackLoaded(Packs::PrimerPack*) override { ++primers; }
    void partitionMetadataCreated(Metadata::PartitionMetadata* m) override
    {
        // The metadata object must be announced while it is still empty, since a host that adds
        // its own listener at this point would otherwise miss the first sets.
        EXPECT_EQ(m->size(), 0u);
        ++created;
    }
    void headerMetadataKLV(KLV::Packet& packet) override { others.push_back(packet.keyAbsoluteOffset()); }
};

// Walking to the end loads every partition of the reader, so tests that depend on what has been
// loaded so far must not call it.
std::vector<MXFIO::Partition*> allPartitions(MXFIO::Reader& reader)
{
    std::vector<MXFIO::Partition*> all;
    for (MXFIO::Partition* p = reader.headerPartition(); p != nullptr; p = reader.nextPartition(p))
        all.push_back(p);
    return all;
}

} // namespace

TEST(PartitionContent, HeaderMetadataOfEveryPartition)
{
    for (const std::string& name : fixtures()) {
        for (unsigned long long runIn : {0ull, 555ull}) {
            SCOPED_TRACE(name + " run-in " + std::to_string(runIn));
            const Bytes file = runIn ? garbageRunIn(fileBytes(name), runIn) : fileBytes(name);
            const Layout layout = straightWalk(file, runIn);
            InMemory m(file);
            std::vector<MXFIO::Partition*> all = allPartitions(m.reader);
            ASSERT_EQ(all.size(), layout.partitions.size());
            for (size_t i = 0; i < all.size(); ++i) {
                SCOPED_TRACE(i);
                // The header metadata is the half-open range from start to end, so a packet that
                // begins exactly at end belongs to the index area or the body.
                const unsigned long long start = layout.metadataOffsets[i];
                const unsigned long long end = start + layout.partitions[i].headerByteCount;
                unsigned long long sets = 0;
                std::vector<unsigned long long> others;
                // The first packet in the range is the primer pack. It is counted neither as a set
                // nor among the others, because the recorder sees it through its own callback.
                bool first = true;
                for (const Packet& p : layout.packets) {
                    if (p.offset < start || p.offset >= end)
                        continue;
                    if (first)
                        first = false;
                    else if (category2(p.key))
                        ++sets;
                    else
                        others.push_back(p.offset);
                }
                Templates::SharedPtr<Recorder> recorder(new Recorder, true);
                all[i]->setPartitionListener(recorder);
                Templates::SharedPtr<Metadata::PartitionMetadata> md = all[i]->metadata();
                // With a HeaderByteCount of 0 there is nothing to load: the result is null and no
                // metadata object is announced.
                if (layout.partitions[i].headerByteCount == 0) {
                    EXPECT_EQ(md.get(), nullptr);
                    EXPECT_EQ(recorder->created, 0);
                    continue;
                }
                ASSERT_NE(md.get(), nullptr);
                EXPECT_GT(md->size(), 0u);
                // Sets the dictionary doesn't know are kept apart as dark sets, so only both
                // counts together match the category-2 packets of the walk. A set lost on either
                // side would break the sum.
                EXPECT_EQ(md->size() + static_cast<unsigned long long>(md->darkEnd() - md->darkBegin()), sets);
                EXPECT_EQ(recorder->primers, 1);
                EXPECT_EQ(recorder->created, 1);
                EXPECT_EQ(recorder->others, others);
                // A second call must return the same object without loading again, which the
                // unchanged creation count confirms.
                EXPECT_EQ(all[i]->metadata().get(), md.get());
                EXPECT_EQ(recorder->created, 1);
            }
        }
    }
}

// For each partition the index area is read to its end, rewound and touched once more before the
// body is read. The body must therefore begin at its own start although the index area has been
// left half read.
TEST(PartitionContent, IndexSegmentsAndBodyPackets)
{
    for (const std::string& name : fixtures()) {
        SCOPED_TRACE(name);
        const Bytes file = fileBytes(name);
        const Layout layout = straightWalk(file);
        InMemory m(file);
        std::vector<MXFIO::Partition*> all = allPartitions(m.reader);
        ASSERT_EQ(all.size(), layout.partitions.size());
        // Interleaved on purpose: each call positions the source itself.
        for (size_t i = 0; i < all.size(); ++i) {
            SCOPED_TRACE(i);
            std::vector<unsigned long long> segments;
            for (;;) {
                Templates::auto_ptr<KLV::Packet> p = all[i]->nextIndexTableSegmentsKLV();
                if (p.get() == nullptr)
                    break;
                segments.push_back(p->keyAbsoluteOffset());
                // Building the segment parses the packet's value, so a segment that can't be read
                // fails the test, and the source has moved on before the next call.
                IndexTables::IndexTableSegment segment(*p, nullptr);
                // Stops the loop as soon as there are more packets than the walk found, so a
                // reader that never ends can't hang the test. The body loop below has the same
                // guard.
                ASSERT_LE(segments.size(), layout.indexSegments[i].size());
            }
            EXPECT_EQ(segments, layout.indexSegments[i]);
            // Once ended, the index area stays ended.
            EXPECT_EQ(all[i]->nextIndexTableSegmentsKLV().get(), nullptr);
            all[i]->rewind();
            if (!segments.empty()) {
                Templates::auto_ptr<KLV::Packet> again = all[i]->nextIndexTableSegmentsKLV();
                ASSERT_NE(again.get(), nullptr);
                EXPECT_EQ(again->keyAbsoluteOffset(), segments.front());
            }

            std::vector<unsigned long long> body;
            for (;;) {
                // A packet is released before the next one is read.
                Templates::auto_ptr<KLV::Packet> p = all[i]->nextBodyKLV(0);
                if (p.get() == nullptr)
                    break;
                body.push_back(p->keyAbsoluteOffset());
                ASSERT_LE(body.size(), layout.bodyPackets[i].size());
            }
            EXPECT_EQ(body, layout.bodyPackets[i]);
            // A partition counts as ended only if it carries a body. With a body SID of 0 the body
            // call returns null at once and partitionEnded stays false.
            EXPECT_EQ(all[i]->partitionEnded(), all[i]->partitionPack().bodySID() != 0);
            EXPECT_EQ(all[i]->nextBodyKLV(0).get(), nullptr);
        }
    }
}

TEST(PartitionContent, BodyEndPreloadsTheNextPartitionOnlyUnderReader2)
{
    for (const std::string& name : fixtures()) {
        SCOPED_TRACE(name);
        const Bytes file = fileBytes(name);
        const Layout layout = straightWalk(file);
        // Looks for the first partition that has body packets and also a successor, since
        // otherwise there is nothing to preload. A fixture without such a partition is skipped.
        size_t i = 0;
        while (i + 1 < layout.partitions.size() && layout.bodyPackets[i].empty())
            ++i;
        if (i + 1 >= layout.partitions.size())
            continue;
        // Reach partition i without caching partition i + 1.
        InMemory m(file);
        MXFIO::Partition* p = m.reader.headerPartition();
        for (size_t j = 0; j < i; ++j)
            p = m.reader.nextPartition(p);
        ASSERT_EQ(m.reader.lastLoadedPartition(), p);
        // The packet is a temporary that goes away before the next round. The last call, the one
        // that returns null, is what makes the reader load the following partition.
        while (p->nextBodyKLV(0).get() != nullptr) {
        }
        MXFIO::Partition* next = m.reader.lastLoadedPartition();
        ASSERT_NE(next, p);
        EXPECT_EQ(next->partitionAbsoluteOffset(), layout.partitions[i + 1].offset);
        // nextPartition must hand back the partition already loaded, not a second object for the
        // same pack.
        EXPECT_EQ(m.reader.nextPartition(p), next);

        // The same walk with a plain Reader: the body ends in the same way, but the last loaded
        // partition remains q. The source is given the buffer of file, which has to outlive it.
        DataIO::Memory::MemoryDataSource source(file.data(), file.size());
        MXFIO::Reader plain(source, VelmoraDictionary::standardDictionary(), 0);
        MXFIO::Partition* q = plain.headerPartition();
        for (size_t j = 0; j < i; ++j)
            q = plain.nextPartition(q);
        while (q->nextBodyKLV(0).get() != nullptr) {
        }
        EXPECT_EQ(plain.lastLoadedPartition(), q);
        EXPECT_TRUE(q->partitionEnded());
    }
}

namespace {

Bytes sinkBytes(const DataIO::Memory::MemoryDataSink& sink)
{
    return Bytes(sink.rawBuffer(), sink.rawBuffer() + sink.serializedSize());
}

// Builds a packet with a filler value. The length takes four bytes, 0x83 and three more with the
// highest fixed at 0, so valueLength must stay below 65536. A length of 30 is written as 83 00 00
// 1e and gives 16 + 4 + 30 = 50 bytes.
Bytes klv(const char* key, size_t valueLength)
{
    Bytes b = hex(key);
    b.push_back(0x83);
    b.push_back(0);
    b.push_back(static_cast<unsigned char>(valueLength >> 8));
    b.push_back(static_cast<unsigned char>(valueLength));
    b.resize(b.size() + valueLength, 0x5a);
    return b;
}

const char* FILL = "06 0e 2b 34 01 01 01 02 03 01 02 10 01 00 00 00";
// The two segment keys differ only in their 15th byte, and the reader must accept both as index
// table segments.
const char* LEGACY_SEGMENT = "06 0e 2b 34 02 53 01 01 0d 01 02 01 01 10 00 00";
const char* SEGMENT = "06 0e 2b 34 02 53 01 01 0d 01 02 01 01 10 01 00";
// DARK_SET and OTHER differ in the fifth byte, 02 against 01, and that alone sends the first to
// the header metadata and the second to the listener.
const char* DARK_SET = "06 0e 2b 34 02 53 01 01 0d 7f 7f 7f 01 01 00 00";
const char* OTHER = "06 0e 2b 34 01 02 01 01 0d 7f 7f 7f 01 01 00 00";
const char* ESSENCE = "06 0e 2b 34 01 02 01 01 0d 01 03 01 15 01 05 01";

// Serializes a closed and complete partition pack. The index SID comes before the body SID in the
// parameters, which is easy to swap in a call. FooterPartition is not set here.
Bytes pack(Packs::PartitionPack::PartitionKind kind, unsigned long long thisPartition, unsigned long long previous,
           unsigned long long hbc, unsigned long long ibc, unsigned int indexSID, unsigned int bodySID,
           unsigned long long bodyOffset)
{
    Packs::PartitionPack p(Packs::buildPartitionPackKey(kind, Packs::PartitionPack::CLOSED_COMPLETE), 1,
                           thisPartition, bodyOffset, Types::UniversalLabel(hex("06 0e 2b 34 04 01 01 01 0d 01 02 01 01 01 09 00").data()),
                           Templates::auto_ptr<Types::Batch>());
    p.previousPartition(previous);
    p.headerByteCount(hbc);
    p.indexByteCount(ibc);
    p.indexSID(indexSID);
    p.bodySID(bodySID);
    DataIO::Memory::MemoryDataSink sink;
    p.serialize(sink);
    return sinkBytes(sink);
}

} // namespace

// Lays out pack, fill, primer, dark set, other packet, fill, two index segments with a fill
// between them, two essence packets and a footer. All expected offsets are sums of these sizes, so
// a change to the list of parts must be repeated in hbc, ibc and footerAt.
TEST(PartitionContent, HandMadePartition)
{
    using K = Packs::PartitionPack;
    DataIO::Memory::MemoryDataSink primerSink;
    Packs::PrimerPack().serialize(primerSink);
    const Bytes primer = sinkBytes(primerSink);
    // Unlike the packets from klv, this one holds a readable local set: its length 0x14 is 20
    // bytes, made of a two-byte tag, a two-byte length of 0x10 and 16 bytes of value.
    Bytes dark = hex(DARK_SET);
    for (unsigned char b : hex("83 00 00 14 3c 0a 00 10 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10"))
        dark.push_back(b);
    const Bytes other = klv(OTHER, 3);
    const Bytes fill = klv(FILL, 7);
    const Bytes legacy = klv(LEGACY_SEGMENT, 10);
    const Bytes segment = klv(SEGMENT, 12);
    const Bytes essence = klv(ESSENCE, 30);
    // The fill right after the pack is left out of the header byte count, while the one behind the
    // other packet is included. The index count is 30 + 27 + 32 = 89 bytes.
    const unsigned long long hbc = primer.size() + dark.size() + other.size() + fill.size();
    const unsigned long long ibc = legacy.size() + fill.size() + segment.size();
    // The pack is built once just for its size. That works because its fields have fixed widths,
    // so the size is the same whatever numbers are put in later.
    const size_t packSize = pack(K::HEADER_PARTITION, 0, 0, hbc, ibc, 1, 1, 100).size();
    const unsigned long long footerAt = packSize + fill.size() + hbc + ibc + 2 * essence.size();
    Bytes file = pack(K::HEADER_PARTITION, 0, 0, hbc, ibc, 1, 1, 100);
    for (const Bytes* b : std::initializer_list<const Bytes*>{&fill, &primer, &dark, &other, &fill, &legacy, &fill, &segment, &essence, &essence})
        file.insert(file.end(), b->begin(), b->end());
    const Bytes footer = pack(K::FOOTER_PARTITION, footerAt, 0, 0, 0, 0, 0, 0);
    file.insert(file.end(), footer.begin(), footer.end());

    InMemory m(file);
    MXFIO::Partition* header = m.reader.headerPartition();
    ASSERT_NE(header, nullptr);
    // One fill item behind the pack is skipped when the start of the metadata is worked out; the
    // index area and the body then follow from the two byte counts.
    EXPECT_EQ(header->metadataAbsoluteOffset(), packSize + fill.size());
    EXPECT_EQ(header->indexTableAbsoluteOffset(), packSize + fill.size() + hbc);
    EXPECT_EQ(header->bodyAbsoluteOffset(), packSize + fill.size() + hbc + ibc);

    Templates::SharedPtr<Recorder> recorder(new Recorder, true);
    header->setPartitionListener(recorder);
    Templates::SharedPtr<Metadata::PartitionMetadata> md = header->metadata();
    ASSERT_NE(md.get(), nullptr);
    // The category-2 packet went to the header metadata, which kept it dark;
    // the other packet and the fill went to the listener.
    EXPECT_EQ(md->size() + static_cast<unsigned long long>(md->darkEnd() - md->darkBegin()), 1u);
    const unsigned long long otherAt = packSize + fill.size() + primer.size() + dark.size();
    EXPECT_EQ(recorder->others, (std::vector<unsigned long long>{otherAt, otherAt + other.size()}));

    std::vector<Bytes> keys;
    for (;;) {
        Templates::auto_ptr<KLV::Packet> p = header->nextIndexTableSegmentsKLV();
        if (p.get() == nullptr)
            break;
        // The key is copied out because the packet is released at the end of each round. The fill
        // between the segments must not appear in the list.
        keys.push_back(Bytes(p->key().rawBuffer(), p->key().rawBuffer() + 16));
    }
    EXPECT_EQ(keys, (std::vector<Bytes>{hex(LEGACY_SEGMENT), hex(SEGMENT)}));

    int bodyPackets = 0;
    while (header->nextBodyKLV(0).get() != nullptr)
        ++bodyPackets;
    EXPECT_EQ(bodyPackets, 2);
    EXPECT_TRUE(header->partitionEnded());
    // Reading the body to its end has loaded the partition behind it, here the footer, and
    // footerPartition has to return that same object.
    MXFIO::Partition* last = m.reader.lastLoadedPartition();
    EXPECT_EQ(last->partitionAbsoluteOffset(), footerAt);
    EXPECT_EQ(m.reader.footerPartition(), last);

    // Positions count in the essence stream, which starts at the pack's body offset of 100 in this
    // partition. So 100 is the first byte of the body, 130 lies 30 bytes further and 99 belongs
    // before it. Seeking also revives a body that had ended, as the next read shows.
    header->gotoBodyRelativePosition(100);
    EXPECT_EQ(m.reader.source().absoluteOffset(), header->bodyAbsoluteOffset());
    Templates::auto_ptr<KLV::Packet> first = header->nextBodyKLV(0);
    ASSERT_NE(first.get(), nullptr);
    EXPECT_EQ(first->keyAbsoluteOffset(), header->bodyAbsoluteOffset());
    // The packet is let go before the source is moved under it.
    first.reset();
    header->gotoBodyRelativePosition(130);
    EXPECT_EQ(m.reader.source().absoluteOffset(), header->bodyAbsoluteOffset() + 30);
    try {
        header->gotoBodyRelativePosition(99);
        ADD_FAILURE() << "no exception";
    } catch (const Exceptions::InvalidPosition& e) {
        // 99 is 0x63 and the start of 100 is printed as 64, in hex but without the prefix.
        EXPECT_EQ(N(e.message()), "Trying to seek to 0x63 but partition (0x0) body starts at 64");
    }

    // Two fill items after the pack: the metadata starts at the second one,
    // which is no primer pack.
    Bytes twoFills = pack(K::HEADER_PARTITION, 0, 0, 64, 0, 0, 0, 0);
    for (const Bytes* b : std::initializer_list<const Bytes*>{&fill, &fill, &primer})
        twoFills.insert(twoFills.end(), b->begin(), b->end());
    // The run-in of 16 bytes makes the partition's offset 0x10, which shows that the message and
    // the metadata offset are absolute and include the run-in.
    InMemory two(garbageRunIn(twoFills, 16));
    MXFIO::Partition* p = two.reader.headerPartition();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->metadataAbsoluteOffset(), 16 + packSize + fill.size());
    // The second attempt must fail in the same way: a failed load leaves no half-built metadata
    // behind that a later call would return.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            p->metadata();
            ADD_FAILURE() << "no exception";
        } catch (const Exceptions::InvalidFormat& e) {
            EXPECT_EQ(N(e.message()),
                      "This partition (0x10) does not have a primer pack at the beginning of the metadata.");
        }
    }

    // Header metadata cut short.
    Bytes cut = pack(K::HEADER_PARTITION, 0, 0, hbc + 1000, 0, 0, 0, 0);
    cut.insert(cut.end(), primer.begin(), primer.end());
    cut.insert(cut.end(), dark.begin(), dark.end());
    InMemory shortened(cut);
    try {
        shortened.reader.headerPartition()->metadata();
        ADD_FAILURE() << "no exception";
    } catch (const Exceptions::InvalidFormat& e) {
        EXPECT_EQ(N(e.message()), "Expected Primer Pack");
    }
}

// An IndexByteCount that ends inside the key after the last segment: the
// index reading peeks that key, and the body does not hand it out.
TEST(PartitionContent, BodyNeverStartsBeforeItsStart)
{
    using K = Packs::PartitionPack;
    DataIO::Memory::MemoryDataSink primerSink;
    Packs::PrimerPack().serialize(primerSink);
    const Bytes primer = sinkBytes(primerSink);
    const Bytes segment = klv(SEGMENT, 12);
    const Bytes essence = klv(ESSENCE, 30);
    // With 5 the index area ends within the 16-byte key of the first essence packet, with 16
    // exactly behind it. The index byte counts are thus 32 + 5 = 37 and 32 + 16 = 48.
    for (unsigned long long into : {5ull, 16ull}) {
        SCOPED_TRACE(into);
        const unsigned long long ibc = segment.size() + into;
        Bytes file = pack(K::HEADER_PARTITION, 0, 0, primer.size(), ibc, 1, 1, 0);
        const unsigned long long packSize = file.size();
        for (const Bytes* b : std::initializer_list<const Bytes*>{&primer, &segment, &essence, &essence})
            file.insert(file.end(), b->begin(), b->end());
        InMemory m(file);
        MXFIO::Partition* header = m.reader.headerPartition();
        ASSERT_NE(header, nullptr);
        ASSERT_NE(header->nextIndexTableSegmentsKLV().get(), nullptr);
        // To learn that no segment follows, this call has to look at the essence key, which starts
        // inside the index area. The source is then involved with a packet that begins before the
        // declared body.
        EXPECT_EQ(header->nextIndexTableSegmentsKLV().get(), nullptr);
        const unsigned long long essenceAt = packSize + primer.size() + segment.size();
        char message[200];
        std::snprintf(message, sizeof message,
                      "The packet at 0x%llx begins before the body of partition (0x0), which starts at 0x%llx.",
                      essenceAt, essenceAt + into);
        // Two attempts, because the error must persist: the first failure may not move the source
        // on so that the second call delivers a packet.
        for (int attempt = 0; attempt < 2; ++attempt)
            EXPECT_THROW_MESSAGE(header->nextBodyKLV(0), Exceptions::InvalidFormat, message);
    }
}

TEST(PartitionContent, BodyPacketsAgreeWithFfprobe)
{
    int checked = 0;
    for (const std::string& name : fixtures()) {
        // Drops the four characters of the extension to get the name of the packet list.
        const std::string base = name.substr(0, name.size() - 4);
        std::ifstream csv(std::string(VELMORA_TEST_DATA) + "/" + base + ".packets.csv");
        if (!csv || base == "op1a_mpeg2_longgop_bodies")
            continue;
        SCOPED_TRACE(name);
        // stream_index,size,pos: pos is the key offset of the element.
        std::map<unsigned long long, unsigned long long> probed;
        std::string line;
        while (std::getline(csv, line)) {
            std::istringstream fields(line);
            std::string stream, size, pos;
            std::getline(fields, stream, ',');
            std::getline(fields, size, ',');
            std::getline(fields, pos, ',');
            probed[std::stoull(pos)] = std::stoull(size);
        }
        ASSERT_FALSE(probed.empty());
        InMemory m(fileBytes(name));
        std::map<unsigned long long, unsigned long long> essence;
        for (MXFIO::Partition* p = m.reader.headerPartition(); p != nullptr; p = m.reader.nextPartition(p)) {
            for (;;) {
                Templates::auto_ptr<KLV::Packet> k = p->nextBodyKLV(0);
                if (k.get() == nullptr)
                    break;
                // Picture and sound elements; ffprobe reports no system items.
                if (KLV::isEssence(k->key()) && k->key()[12] != 0x04)
                    essence[k->keyAbsoluteOffset()] = k->length();
            }
        }
        EXPECT_EQ(essence, probed);
        ++checked;
    }
    // Fixtures without a packet list are passed over, so this lower bound keeps the test from
    // succeeding with nothing compared.
    EXPECT_GE(checked, 3);
}

namespace {

// Has no base class, so a handler for the library's exceptions can't catch it by type. It shows
// that a foreign exception gets out of metadata() unchanged.
struct HostError {
};

// Watches the header metadata for the host and gives up on the first set.
struct FailingSetWatcher : Metadata::PartitionMetadataListener {
    void metadataSetKey(KLV::Key&) override {}
    // Throws from deep within loading, at a moment when the metadata object exists but its sets
    // are still being added.
    void createdMetadataSet(Metadata::MetadataSet*) override { throw HostError(); }
    void removedMetadataSet(Metadata::MetadataSet*) override {}
    void addedElement(Metadata::MetadataSet&, const MetaMetadata::MetaElement*, Metadata::Element&,
                      const Types::BaseType&) override
    {
    }
    void updatedElement(Metadata::MetadataSet&, const MetaMetadata::MetaElement*, Metadata::Element&,
                        const Types::Collection&, const Types::Collection&) override
    {
    }
    void updatedElement(Metadata::MetadataSet&, const MetaMetadata::MetaElement*, Metadata::Element&,
                        const Types::SimpleDataType&, const Types::SimpleDataType&) override
    {
    }
    void updatedElementCollection(Metadata::MetadataSet&, const MetaMetadata::MetaElement*, Metadata::Element&,
                                  const Types::Collection&, unsigned int, const Types::BaseType*) override
    {
    }
    void removedElement(Metadata::MetadataSet&, const MetaMetadata::MetaElement*, Metadata::Element&,
                        const Types::BaseType&) override
    {
    }
};

// Offers two places to fail: with failOnOther false it hangs the watcher on the new metadata
// object, with true it throws itself when a packet other than a set arrives.
struct Installer : MXFIO::PartitionListener {
    bool failOnOther = false;
    void primerPackLoaded(Packs::PrimerPack*) override {}
    void partitionMetadataCreated(Metadata::PartitionMetadata* m) override
    {
        // The watcher has to be added in this callback, while the metadata is still empty, or the
        // creation of the first set would go unnoticed.
        if (!failOnOther)
            m->addMetadataListener(Templates::SharedPtr<Metadata::PartitionMetadataListener>(new FailingSetWatcher, true),
                                   false);
    }
    void headerMetadataKLV(KLV::Packet&) override
    {
        if (failOnOther)
            VELMORA_THROW(InvalidState, "host refuses");
    }
};

} // namespace

// The fixture needs at least one packet in its header metadata that is neither primer pack nor
// set, such as a fill item; otherwise the partition listener is never asked and the first
// expectation can't be met.
TEST(PartitionContent, HostListenerFailuresStopLoading)
{
    const std::string name = "op1a_mpeg2_pcm.mxf";
    for (bool failOnOther : {false, true}) {
        SCOPED_TRACE(failOnOther ? "partition listener" : "header metadata listener");
        InMemory m(fileBytes(name));
        MXFIO::Partition* header = m.reader.headerPartition();
        // The plain pointer is kept only to set the flag before the shared pointer takes the
        // listener over.
        Installer* installer = new Installer;
        installer->failOnOther = failOnOther;
        header->setPartitionListener(Templates::SharedPtr<MXFIO::PartitionListener>(installer, true));
        if (failOnOther)
            EXPECT_THROW(header->metadata(), Exceptions::InvalidState);
        else
            EXPECT_THROW(header->metadata(), HostError);
        // Nothing was kept; without the listener a later call loads.
        header->setPartitionListener(Templates::SharedPtr<MXFIO::PartitionListener>());
        ASSERT_NE(header->metadata().get(), nullptr);
        EXPECT_GT(header->metadata()->size(), 0u);
    }
}
