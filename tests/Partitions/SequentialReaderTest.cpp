// The forward-only parser over a source that delivers its bytes a few at a
// time calls its handlers in the order and number of a straight KLV walk.
#include "PartitionTesting.h"

#include "DataIO/DataSource.h"
#include "DataIO/Memory/MemoryDataSink.h"
#include "Exceptions/Exceptions.h"
#include "MXFIO/SequentialReader.h"
#include "Packs/PartitionPack.h"
#include "StandardDictionary.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace Velmora;
using namespace PartitionTesting;
using VelmoraTest::hex;
using VelmoraTest::N;

namespace {

// A pipe: no seeking, no length, bytes arriving 1 to 7 at a time. A read
// waits for as many arrivals as it needs.
class TrickleSource : public DataIO::DataSource {
public:
    explicit TrickleSource(const Bytes& bytes) : bytes_(bytes) {}
    unsigned long long absoluteOffset() const override { return position_; }
    // True as soon as the last byte has been delivered, without a short read first.
    bool endOfStream() const override { return position_ >= bytes_.size(); }
    // Returns less than howMuch only when the bytes run out. Arrivals cycle through 1 to 7 bytes,
    // so a first read of 16 is made of pieces of 1, 2, 3, 4, 5 and 1.
    unsigned long long read(unsigned char* buffer, unsigned long long howMuch) override
    {
        unsigned long long done = 0;
        while (done < howMuch && position_ < bytes_.size()) {
            // The smallest of what is still wanted, what arrives and what is left. The loop
            // condition keeps the first and last above zero, so each round makes progress.
            unsigned long long piece = std::min<unsigned long long>(
                {howMuch - done, 1 + arrivals_++ % 7, bytes_.size() - position_});
            std::memcpy(buffer + done, bytes_.data() + position_, piece);
            position_ += piece;
            done += piece;
        }
        return done;
    }
    // Uses up arrivals in the same cycle as read, since a pipe has to take in the bytes it skips.
    unsigned long long skip(unsigned long long howMuch) override
    {
        unsigned long long done = 0;
        while (done < howMuch && position_ < bytes_.size()) {
            unsigned long long piece =
                std::min<unsigned long long>({howMuch - done, 1 + arrivals_++ % 7, bytes_.size() - position_});
            position_ += piece;
            done += piece;
        }
        return done;
    }
    unsigned long long arrivals() const { return arrivals_; }

private:
    // A reference, not a copy: the vector given to the constructor must outlive the source.
    const Bytes& bytes_;
    unsigned long long position_ = 0;
    unsigned long long arrivals_ = 0;
};

// Writes down one letter for each handler call, so the order and number of calls can be compared
// as a string. partitions and setCounts grow together, one entry for each P.
struct Recording : MXFIO::SequentialReader {
    Recording(DataIO::DataSource& s) : SequentialReader(s, VelmoraDictionary::standardDictionary()) {}
    std::string kinds;
    std::vector<unsigned long long> partitions;
    std::vector<unsigned long long> setCounts;
    std::vector<unsigned long long> offsets;

private:
    void handlePartition(Templates::auto_ptr<Packs::PartitionPack> pack,
                         Templates::auto_ptr<Metadata::PartitionMetadata> metadata) override
    {
        kinds += 'P';
        partitions.push_back(pack->thisPartition());
        // Null metadata is recorded as 0, the same as metadata without sets, so the tests do not
        // tell the two apart.
        setCounts.push_back(metadata.get() == nullptr ? 0 : metadata->size());
    }
    void handleIndexTableSegment(Templates::auto_ptr<IndexTables::IndexTableSegment>) override { kinds += 'I'; }
    void handleEssence(Templates::auto_ptr<KLV::Packet> p) override
    {
        kinds += 'E';
        offsets.push_back(p->keyAbsoluteOffset());
        // Read a little of the value; the rest is skipped.
        unsigned char b[3];
        // Limited by the packet's length, so that a value of fewer than three bytes is not read
        // past its end. Leaving the rest unread checks that the parser finds the next key by
        // itself.
        p->value().read(b, std::min<unsigned long long>(3, p->length()));
    }
    void handleRIP(Templates::auto_ptr<Packs::RandomIndexPack>) override { kinds += 'R'; }
    void handleFillItem(Templates::auto_ptr<KLV::Packet> p) override
    {
        kinds += 'F';
        offsets.push_back(p->keyAbsoluteOffset());
    }
    void handleUnknown(Templates::auto_ptr<KLV::Packet> p) override
    {
        kinds += 'U';
        offsets.push_back(p->keyAbsoluteOffset());
    }
};

// prefix must spell out at least n bytes, as n alone decides how many are compared.
bool keyIs(const Bytes& key, const char* prefix, size_t n)
{
    return std::memcmp(key.data(), hex(prefix).data(), n) == 0;
}

// What the parser should report, from the straight walk.
std::string expectedKinds(const Layout& layout)
{
    std::string kinds;
    size_t part = 0;
    // Packets inside the header metadata get no letter, because the parser hands them over
    // together with their partition. With metadata at 512 and 1536 header bytes, everything before
    // 2048 is passed over, including fill between the pack and the metadata.
    unsigned long long skipUntil = 0;
    for (const Packet& p : layout.packets) {
        if (p.offset < skipUntil)
            continue;
        // The partitions are in file order, so one running index is enough to recognise the packs
        // by offset.
        if (part < layout.partitions.size() && p.offset == layout.partitions[part].offset) {
            kinds += 'P';
            if (layout.partitions[part].headerByteCount != 0)
                skipUntil = layout.metadataOffsets[part] + layout.partitions[part].headerByteCount;
            ++part;
        } else if (keyIs(p.key, "06 0e 2b 34 02 53 01 01 0d 01 02 01 01 10 01 00", 16)) {
            kinds += 'I';
        } else if (keyIs(p.key, "06 0e 2b 34 02 05 01 01 0d 01 02 01 01 11", 14)) {
            // Decided by the key alone, unlike in straightWalk, where the packet must also end the
            // file.
            kinds += 'R';
        } else if (keyIs(p.key, "06 0e 2b 34 01 01 01", 7) &&
                   std::memcmp(p.key.data() + 8, hex("03 01 02 10 01 00 00 00").data(), 8) == 0) {
            kinds += 'F';
        } else {
            // Stands for essence or unknown. Telling them apart here would mean repeating the
            // library's own rules.
            kinds += 'X';
        }
    }
    return kinds;
}

} // namespace

TEST(SequentialReader, HandlersFollowTheStraightWalk)
{
    for (const std::string& name : fixtures()) {
        SCOPED_TRACE(name);
        const Bytes file = fileBytes(name);
        const Layout layout = straightWalk(file);
        std::string expected = expectedKinds(layout);
        TrickleSource source(file);
        Recording r(source);
        // The argument is the number of bytes that may be skipped in search of a key. With 0, a
        // stray byte between packets would raise an exception.
        while (r.next(0)) {
        }
        // Essence and other keys are told apart by the library's predicates;
        // the walk here only separates the structural ones.
        ASSERT_EQ(r.kinds.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            if (expected[i] != 'X')
                EXPECT_EQ(r.kinds[i], expected[i]) << i;
            else
                EXPECT_TRUE(r.kinds[i] == 'E' || r.kinds[i] == 'U') << i;
        }
        std::vector<unsigned long long> packs;
        for (const PackRow& p : layout.partitions)
            packs.push_back(p.thisPartition);
        EXPECT_EQ(r.partitions, packs);
        // An arrival brings at most seven bytes, so 700 bytes take at least 100. This shows that
        // the parser went through the whole stream in small pieces.
        EXPECT_GT(source.arrivals(), file.size() / 7);

        // The same header metadata as the random-access reader loads.
        InMemory m(file);
        size_t i = 0;
        for (MXFIO::Partition* p = m.reader.headerPartition(); p != nullptr; p = m.reader.nextPartition(p), ++i) {
            Templates::SharedPtr<Metadata::PartitionMetadata> md = p->metadata();
            // i advances with the walk, so it picks the count recorded for the same partition.
            EXPECT_EQ(r.setCounts[i], md.get() == nullptr ? 0 : md->size()) << i;
        }
    }
}

TEST(SequentialReader, TruncatedAndDamagedStreams)
{
    for (const std::string& name : fixtures()) {
        SCOPED_TRACE(name);
        const Bytes file = fileBytes(name);
        const Layout layout = straightWalk(file);
        // Cut anywhere: next ends false, never throws for the missing end.
        for (unsigned long long cut : std::initializer_list<unsigned long long>{file.size() / 3, file.size() / 2, file.size() - 1,
                                       layout.metadataOffsets[0] + 50}) {
            Bytes shortened(file.begin(), file.begin() + static_cast<long>(cut));
            TrickleSource source(shortened);
            Recording r(source);
            size_t calls = 0;
            while (r.next(0))
                ASSERT_LT(++calls, shortened.size());
            // Once the end has been reached, further calls keep returning false.
            EXPECT_FALSE(r.next(0));
        }
        // HeaderByteCount below the primer's length: every later partition
        // is still reported.
        Bytes small = file;
        // The position is taken from file but is valid in small too, since both have the same
        // layout. Ten bytes are fewer than the 16 of the primer's key.
        put64(small, packValueOffset(file, layout.partitions[0].offset) + HEADER_BYTE_COUNT, 10);
        TrickleSource source(small);
        Recording r(source);
        while (true) {
            try {
                if (!r.next(0))
                    break;
            } catch (const Exceptions::BaseException&) {
                // Breaks out after the failure, so a parser that throws again and again cannot
                // keep the test running.
                ADD_FAILURE() << "unexpected exception";
                break;
            }
        }
        std::vector<unsigned long long> packs;
        for (const PackRow& p : layout.partitions)
            packs.push_back(p.thisPartition);
        EXPECT_EQ(r.partitions, packs);
    }
}

// Builds a stream by hand for cases that need exact byte counts: metadata that overruns its count,
// garbage between packets, and a missing primer.
TEST(SequentialReader, HandMadeStream)
{
    Packs::PrimerPack primerPack;
    DataIO::Memory::MemoryDataSink primerSink;
    // An empty primer pack serialized by the library supplies the bytes, so its size is taken from
    // the sink and not assumed.
    primerPack.serialize(primerSink);
    const Bytes primer(primerSink.rawBuffer(), primerSink.rawBuffer() + primerSink.serializedSize());
    // Uses a single length byte, so n must stay below 0x80. With n = 20, the result is 16 + 1 + 20
    // = 37 bytes.
    auto klv = [](const char* key, size_t n) {
        Bytes b = hex(key);
        b.push_back(static_cast<unsigned char>(n));
        b.resize(b.size() + n, 0x33);
        return b;
    };
    const Bytes set = klv("06 0e 2b 34 02 53 01 01 0d 7f 7f 7f 01 01 00 00", 20);
    const Bytes fill = klv("06 0e 2b 34 01 01 01 02 03 01 02 10 01 00 00 00", 3);
    const Bytes legacy = klv("06 0e 2b 34 02 53 01 01 0d 01 02 01 01 10 00 00", 5);
    const Bytes essence = klv("06 0e 2b 34 01 02 01 01 0d 01 03 01 15 01 05 01", 9);
    const Bytes garbage = {0, 1, 2, 3, 4};
    // The set and the garbage before it overrun the header byte count by
    // three bytes: the set is dropped and the metadata ends there.
    Packs::PartitionPack pack(Packs::buildPartitionPackKey(Packs::PartitionPack::HEADER_PARTITION,
                                                           Packs::PartitionPack::CLOSED_COMPLETE),
                              1, 0, 0, Types::UniversalLabel(hex("06 0e 2b 34 04 01 01 01 0d 01 02 01 01 01 09 00").data()),
                              Templates::auto_ptr<Types::Batch>());
    // The declared metadata ends 39 bytes after the primer: 37 for the set plus 2. The garbage
    // takes 5 bytes before the set, which therefore ends at 42.
    pack.headerByteCount(primer.size() + set.size() + 2);
    DataIO::Memory::MemoryDataSink packSink;
    pack.serialize(packSink);
    Bytes stream(packSink.rawBuffer(), packSink.rawBuffer() + packSink.serializedSize());
    // The fill ahead of the primer lies between pack and metadata, so it is not part of the header
    // byte count.
    for (const Bytes* b : std::initializer_list<const Bytes*>{&fill, &primer, &garbage, &set, &essence, &legacy,
                                                             &garbage, &essence, &fill})
        stream.insert(stream.end(), b->begin(), b->end());

    TrickleSource source(stream);
    Recording r(source);
    for (;;) {
        try {
            // Up to eight bytes may be skipped, which covers the five garbage bytes in both
            // places.
            if (!r.next(8))
                break;
        } catch (const Exceptions::BaseException& e) {
            ADD_FAILURE() << N(e.message());
            break;
        }
    }
    // P takes in the first fill, the primer and the dropped set. The essence gives E, the legacy
    // key U because it is not accepted as an index segment, and the last two packets E and F.
    // Skipped garbage calls no handler.
    EXPECT_EQ(r.kinds, "PEUEF");
    EXPECT_EQ(r.setCounts, std::vector<unsigned long long>{0});

    // Garbage beyond the maximum skip, here inside the header metadata.
    TrickleSource again(stream);
    Recording strict(again);
    // The very first call throws, since the metadata is read as part of handling the partition
    // pack.
    EXPECT_THROW(strict.next(0), Exceptions::KeyNotFound);

    // No primer after the pack.
    Bytes noPrimer(packSink.rawBuffer(), packSink.rawBuffer() + packSink.serializedSize());
    noPrimer.insert(noPrimer.end(), set.begin(), set.end());
    TrickleSource third(noPrimer);
    Recording none(third);
    try {
        none.next(0);
        // Reached only if next returns normally, which makes a missing exception a failure.
        ADD_FAILURE() << "no exception";
    } catch (const Exceptions::InvalidFormat& e) {
        // The whole message is compared, including the text of the condition, so a change to
        // either in the library has to be made here too.
        EXPECT_EQ(N(e.message()), "packet -> key () == PrimerPack::key (): This partition does not have a primer at "
                                  "the beginning of the metadata.");
    }
}
