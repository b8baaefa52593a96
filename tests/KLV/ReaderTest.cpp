/*
 * Drives Reader over hand-built and real streams of key, length and value, and compares offsets,
 * lengths and skip counts with figures worked out from the layout. Small helpers assemble streams
 * as byte vectors, and MemoryReader pairs one with a reader. nextKLV searches for a key within
 * maxSkip bytes and returns a packet whose value is read from the shared source; peekNextKey finds
 * the key first and keeps it for the next call. A peeked key belongs to one reader and one thread
 * and holds only while the source stays where the peek left it.
 */
#include "ByteCoders/BER.h"
#include "DataIO/File/FileDataSink.h"
#include "DataIO/File/FileDataSource.h"
#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "KLV/Reader.h"

#include "KlvTesting.h"

#include <thread>

using namespace Velmora;
using namespace Velmora::KLV;
using KlvTesting::Bytes;
using KlvTesting::messageOf;
using Templates::auto_ptr;
using VelmoraTest::hex;
using VelmoraTest::N;
using VelmoraTest::W;

namespace {

// As maxSkip, this puts no practical limit on the search.
const unsigned long long unbounded = ~0ull;
const char* headerPartitionKey = "06 0e 2b 34 02 05 01 01 0d 01 02 01 01 02 04 00";
const char* prefaceKey = "06 0e 2b 34 02 53 01 01 0d 01 01 01 01 01 2f 00";
const char* pictureKey = "06 0e 2b 34 01 02 01 01 0d 01 03 01 15 01 05 01";
const char* labelBytes = "06 0e 2b 34 04 01 01 01 0d 01 03 01 02 01 00 00";

// Takes the left side by value, so a chain of + can build a stream without changing its parts.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Size is the whole width of the length field, including its first byte. ber(88, 1) is the single
// byte 58, while ber(24, 4) is 83 00 00 18. One byte can express at most 127.
Bytes ber(unsigned long long value, unsigned char size)
{
    Bytes out(size);
    ByteCoders::codeBER(value, size, out.data());
    return out;
}

// Occupies 16 + berSize + length bytes, which is the sum behind the offsets used in the tests.
Bytes triplet(const char* key, unsigned long long length, unsigned char berSize, unsigned char fillByte)
{
    return hex(key) + ber(length, berSize) + Bytes(length, fillByte);
}

struct MemoryReader {
    explicit MemoryReader(const Bytes& bytes) : source(bytes.data(), bytes.size()), reader(source) {}
    // Must stay declared before reader: members are initialized in declaration order, and reader
    // is constructed from source.
    DataIO::Memory::MemoryDataSource source;
    Reader reader;
};

// The stream of the walk tests: a run-in, a fill item and three triplets.
struct Expected {
    const char* dotted;
    // Width of the length field with its first byte, so the value starts at keyOffset + 16 +
    // berLength.
    unsigned char berLength;
    unsigned long long length;
    unsigned long long keyOffset;
    // Bytes passed over before this key was found; the run-in accounts for the 20 of the first
    // entry.
    unsigned long long skipped;
    bool fill, localSet, fixedPack, essence;
};

// Key offsets add up from the 20-byte run-in: 20 + 16 + 4 + 24 = 64, then 64 + 16 + 1 + 88 = 169,
// then 169 + 16 + 9 + 300 = 494. The stream ends at 494 + 16 + 3 + 2000 = 2513. A change in
// writeWalkStream has to be carried over here.
const Expected walk[] = {
    {"06.0e.2b.34.01.01.01.01.03.01.02.10.01.00.00.00", 4, 24, 20, 20, true, false, false, false},
    {"06.0e.2b.34.02.05.01.01.0d.01.02.01.01.02.04.00", 1, 88, 64, 0, false, false, true, false},
    {"06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.2f.00", 9, 300, 169, 0, false, true, false, false},
    {"06.0e.2b.34.01.02.01.01.0d.01.03.01.15.01.05.01", 3, 2000, 494, 0, false, false, false, true},
};

void writeWalkStream(DataIO::DataSink& sink)
{
    const Bytes runIn(20, 'R');
    sink.write(runIn.data(), runIn.size());
    // Uses the shared fill key, so the first entry of walk matches only while its version byte is
    // 01.
    const Key& fill = fillItemKey();
    sink.write(fill.rawBuffer(), 16);
    Bytes fillLength = ber(24, 4);
    sink.write(fillLength.data(), 4);
    Bytes zeros(24, 0);
    sink.write(zeros.data(), zeros.size());
    for (Bytes t : {triplet(headerPartitionKey, 88, 1, 0x01), triplet(prefaceKey, 300, 9, 0x02),
                    triplet(pictureKey, 2000, 3, 0x03)})
        sink.write(t.data(), t.size());
}

// Reads packets until the source ends or throws; returns how many it got.
template <typename E>
size_t walkUntil(Reader& reader, unsigned long long maxSkip)
{
    size_t packets = 0;
    unsigned long long skipped = 0;
    try {
        for (;;) {
            auto_ptr<Packet> packet = reader.nextKLV(skipped, maxSkip);
            // Counted before the value is read, so a packet whose value is cut short still counts.
            ++packets;
            Bytes value(1000);
            // Drains the value in pieces of up to 1000 bytes until a read returns 0.
            while (packet->value().read(value.data(), value.size()) != 0) {
            }
        }
    } catch (const E&) {
        // Only an exception of type E ends the walk normally; another type passes through and
        // fails the test.
        return packets;
    }
}

} // namespace

TEST(Reader, WalksAFileWrittenWithTheCodersAndKeys)
{
    VelmoraTest::TempDir dir;
    std::string path = dir.file("walk.klv");
    {
        // The scope closes the file before the source opens it.
        DataIO::File::FileDataSink sink(W(path.c_str()).c_str(), false, 512);
        writeWalkStream(sink);
        sink.flush();
    }
    DataIO::File::FileDataSource source(W(path.c_str()).c_str(), -1);
    Reader reader(source);
    for (const Expected& e : walk) {
        SCOPED_TRACE(e.dotted);
        // Starts from a wrong number, to show that nextKLV sets the count even when it skips
        // nothing.
        unsigned long long skipped = 99;
        auto_ptr<Packet> packet = reader.nextKLV(skipped, 64);
        EXPECT_EQ(N(packet->key().toString(Types::DOTTED_HEX)), e.dotted);
        EXPECT_EQ(packet->berLength(), e.berLength);
        EXPECT_EQ(packet->length(), e.length);
        EXPECT_EQ(packet->keyAbsoluteOffset(), e.keyOffset);
        EXPECT_EQ(packet->klvLength(), 16 + e.berLength + e.length);
        // The value is positioned right behind the length field, in offsets of the whole stream.
        EXPECT_EQ(packet->value().absoluteOffset(), e.keyOffset + 16 + e.berLength);
        EXPECT_EQ(skipped, e.skipped);
        EXPECT_EQ(isFillItem(packet->key()), e.fill);
        EXPECT_EQ(isLocalSet(packet->key()), e.localSet);
        EXPECT_EQ(isFixedPack(packet->key()), e.fixedPack);
        EXPECT_EQ(isEssence(packet->key()), e.essence);
        // Just the last value is read. The earlier ones are left untouched, and the next call
        // still finds its key with 0 bytes skipped, so an unread value does not count as skipped
        // data.
        if (e.essence) {
            Bytes value(e.length);
            packet->value().readValue(value.data(), value.size());
            EXPECT_EQ(value, Bytes(e.length, 0x03));
        }
    }
    // The last value was read to its end, so the source is exhausted and one more call has no data
    // for a key.
    EXPECT_TRUE(source.endOfStream());
    unsigned long long skipped = 0;
    EXPECT_EQ(messageOf<Exceptions::NotEnoughData>([&] { reader.nextKLV(skipped, 64); }), "Not enough data");
}

TEST(Reader, TruncatedStreamsEndInNotEnoughData)
{
    DataIO::Memory::MemoryDataSink memory;
    writeWalkStream(memory);
    const Bytes full(memory.rawBuffer(), memory.rawBuffer() + memory.serializedSize());
    // Guards the layout: the cut positions below are written with the offsets 169 and 494.
    ASSERT_EQ(full.size(), 494u + 16 + 3 + 2000);

    // Packets is the number obtained before the data runs out. 169 + 20 leaves the third key whole
    // but just 4 of its 9 length bytes, so two packets count. With 1000 bytes missing from the
    // last value its packet has already been handed out, so the count is 4, the same as for the
    // complete stream.
    struct Case {
        const char* name;
        size_t size;
        size_t packets;
    } cases[] = {
        {"inside the run-in", 10, 0},          {"inside the fill key", 30, 0},
        {"inside a 9-byte length", 169 + 20, 2}, {"inside the last key", 494 + 8, 3},
        {"inside the last value", full.size() - 1000, 4}, {"complete", full.size(), 4},
    };
    VelmoraTest::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file("truncated.klv");
        KlvTesting::writeFile(path, Bytes(full.begin(), full.begin() + c.size));
        DataIO::File::FileDataSource source(W(path.c_str()).c_str(), 0);
        Reader reader(source);
        EXPECT_EQ(walkUntil<Exceptions::NotEnoughData>(reader, 64), c.packets);
        // The failing call has used up the remaining bytes and does not step back to the start of
        // the broken triplet.
        EXPECT_TRUE(source.endOfStream());
    }
}

TEST(Reader, BadLengthBytesAreRefusedAndTheReaderGoesOn)
{
    const Bytes good = triplet(prefaceKey, 5, 1, 0x77);
    // In 8a the low seven bits announce 10 further bytes, which makes a field of 11 and exceeds
    // the limit of 9; fe announces 126. 80 and ff are refused with a message of their own.
    struct Case {
        const char* length;
        const char* message;
    } cases[] = {
        {"8a", "berLength <= 9: Invalid BER length. Please refer to S377M, heading 5.3.4 for more details."},
        {"fe", "berLength <= 9: Invalid BER length. Please refer to S377M, heading 5.3.4 for more details."},
        {"80", "Invalid BER size: 0x80"},
        {"ff", "Invalid BER size: 0xff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        MemoryReader m(hex(pictureKey) + hex(c.length) + hex("00 00 00") + good);
        unsigned long long skipped = 0;
        EXPECT_EQ(messageOf<Exceptions::InvalidFormat>([&] { m.reader.nextKLV(skipped, 0); }), c.message);
        // The source stands behind the 16 key bytes and the one bad length byte. The next search
        // starts there, passes the three zeros and finds the good key at 20.
        EXPECT_EQ(m.source.absoluteOffset(), 17u);
        auto_ptr<Packet> packet = m.reader.nextKLV(skipped, 16);
        EXPECT_EQ(skipped, 3u);
        EXPECT_EQ(packet->keyAbsoluteOffset(), 20u);
        EXPECT_EQ(packet->length(), 5u);
    }

    // A length may have leading zeros: 83 announces three bytes, 00 01 00 is 256, and the field is
    // 4 bytes wide.
    MemoryReader m(hex(pictureKey) + hex("83 00 01 00") + Bytes(256, 1));
    unsigned long long skipped = 0;
    auto_ptr<Packet> packet = m.reader.nextKLV(skipped, 0);
    EXPECT_EQ(packet->length(), 256u);
    EXPECT_EQ(packet->berLength(), 4);
}

TEST(Reader, SkipsAtMostMaxSkipBytesBeforeAKey)
{
    // The key starts at offset 3, so a limit of 2 is one too small and a limit of 3 just enough.
    const Bytes stream = hex("01 02 03") + triplet(prefaceKey, 2, 1, 0);
    {
        MemoryReader m(stream);
        unsigned long long skipped = 0;
        EXPECT_EQ(messageOf<Exceptions::KeyNotFound>([&] { m.reader.nextKLV(skipped, 2); }),
                  "Exceeded maximum bytes to skip before finding a key. Started to search at 0x0 Skipped 0x3 "
                  "current position: 0x8");
        // The failed search consumed maxSkip + 6 bytes; a seekable source can go back.
        m.source.seek(0);
        auto_ptr<Packet> packet = m.reader.nextKLV(skipped, 3);
        EXPECT_EQ(skipped, 3u);
        EXPECT_EQ(packet->keyAbsoluteOffset(), 3u);
    }
    {
        MemoryReader m(triplet(prefaceKey, 2, 1, 0));
        // The old 5 must be overwritten with 0. A maxSkip of 0 still accepts a key at the current
        // position.
        unsigned long long skipped = 5;
        auto_ptr<Packet> packet = m.reader.nextKLV(skipped, 0);
        EXPECT_EQ(skipped, 0u);
        EXPECT_EQ(packet->keyAbsoluteOffset(), 0u);
    }
    {
        // Labels are not triplet keys: nextKLV passes over one byte by byte.
        MemoryReader m(hex(labelBytes) + triplet(prefaceKey, 2, 1, 0));
        unsigned long long skipped = 0;
        auto_ptr<Packet> packet = m.reader.nextKLV(skipped, unbounded);
        // The label begins with the same four bytes as a triplet key but has 04 in byte 4, so its
        // full 16 bytes count as skipped.
        EXPECT_EQ(skipped, 16u);
        EXPECT_TRUE(isStructuralMetadataSet(packet->key()));
    }
    {
        // A good beginning of a key, cut after 7 bytes. Without a skip limit in the way, the end
        // of the data decides which exception comes.
        MemoryReader m(hex("06 0e 2b 34 02 53 01"));
        unsigned long long skipped = 0;
        EXPECT_EQ(messageOf<Exceptions::NotEnoughData>([&] { m.reader.nextKLV(skipped, unbounded); }),
                  "Not enough data");
    }
}

TEST(Reader, PeekedKeyIsHandedToTheNextPacket)
{
    // The label is at 0, the preface key at 16 and the picture key at 35. The eight zeros at the
    // end give the last search enough bytes to exceed its limit instead of running out of data.
    MemoryReader m(hex(labelBytes) + triplet(prefaceKey, 2, 1, 0) + triplet(pictureKey, 3, 1, 0) + Bytes(8, 0));
    unsigned long long skipped = 9;
    // ANY_KEY makes the search accept the label, which the default kind would pass over.
    EXPECT_EQ(N(m.reader.peekNextKey(skipped, Reader::ANY_KEY, 0).toString(Types::DOTTED_HEX)),
              "06.0e.2b.34.04.01.01.01.0d.01.03.01.02.01.00.00");
    EXPECT_EQ(skipped, 0u);
    EXPECT_EQ(m.source.absoluteOffset(), 16u);
    // A peeked key is used whatever kind found it.
    auto_ptr<Packet> label = m.reader.nextKLV(skipped, 0);
    EXPECT_EQ(label->key()[4], 0x04);
    // The byte after the label is the 06 that opens the next key.
    EXPECT_EQ(label->length(), 0x06u) << "the label's next bytes read as its length";
    // The packet's value reads from the same source, so it is released before the source is moved.
    label.reset();

    m.source.seek(16);
    Key first = m.reader.peekNextKey(skipped, unbounded);
    EXPECT_TRUE(isStructuralMetadataSet(first));
    unsigned long long offset = m.source.absoluteOffset();
    // Returned from the stored key: the source already stands behind it, and a new search with
    // maxSkip 0 would fail there.
    Key again = m.reader.peekNextKey(skipped, 0);
    EXPECT_TRUE(again == first);
    EXPECT_EQ(skipped, 0u);
    EXPECT_EQ(m.source.absoluteOffset(), offset) << "the second peek reads nothing";
    auto_ptr<Packet> packet = m.reader.nextKLV(skipped, 0);
    EXPECT_TRUE(packet->key() == first);
    EXPECT_EQ(skipped, 0u);
    // The offset is where the peeked key began, not 32, where the source stood when nextKLV was
    // called.
    EXPECT_EQ(packet->keyAbsoluteOffset(), 16u);
    // Two value bytes are still unread. Once the packet is gone, the next peek succeeds with
    // maxSkip 0, so they are passed over without being counted.
    packet.reset();

    // Reading from the source in between makes the peeked key stale.
    Key picture = m.reader.peekNextKey(skipped, 0);
    EXPECT_TRUE(isEssence(picture));
    unsigned char byte;
    // Moves the source from 51 to 52. The stored key no longer fits the position, so nextKLV
    // searches anew from there and finds no key.
    m.source.read(&byte, 1);
    EXPECT_THROW(m.reader.nextKLV(skipped, 0), Exceptions::KeyNotFound);
}

TEST(Reader, EachThreadHasItsOwnPeekedKey)
{
    const Bytes picture = triplet(pictureKey, 3, 1, 0xab);
    // Keys start at 0, 19 and 39. After the peek the source stands at 16.
    MemoryReader m(triplet(prefaceKey, 2, 1, 0) + picture + picture);
    unsigned long long skipped = 0;
    Key peeked = m.reader.peekNextKey(skipped, 0);
    EXPECT_TRUE(isStructuralMetadataSet(peeked));
    // Another thread finds no peeked key of its own and searches from the
    // current position: after the peeked key, so within 3 bytes it fails.
    std::thread other([&] {
        unsigned long long s = 0;
        // From 16 the next key is 3 bytes away, one more than allowed. The failed search consumes
        // 2 + 6 bytes and leaves the source at 24.
        EXPECT_THROW(m.reader.nextKLV(s, 2), Exceptions::KeyNotFound);
    });
    // The threads share one source without a lock, so this one waits before it touches the source
    // again.
    other.join();
    EXPECT_EQ(m.source.absoluteOffset(), 24u);
    // The bytes the other thread read make this thread's peek stale too:
    // the search starts at 24, past the first picture key at 19.
    auto_ptr<Packet> packet = m.reader.nextKLV(skipped, unbounded);
    EXPECT_TRUE(isEssence(packet->key()));
    // 39 - 24 gives the 15 bytes skipped.
    EXPECT_EQ(packet->keyAbsoluteOffset(), 39u);
    EXPECT_EQ(skipped, 15u);
}

// One thread going from reader to reader, and readers made after others are
// gone: each sees only the keys it peeked itself.
TEST(Reader, ReadersInTurnKeepTheirOwnPeekedKeys)
{
    // The two streams open with keys of different kinds, so a key handed to the wrong reader is
    // noticed.
    const Bytes first = triplet(prefaceKey, 2, 1, 0) + triplet(pictureKey, 3, 1, 0xab);
    const Bytes second = triplet(pictureKey, 3, 1, 0xab);
    MemoryReader a(first), b(second);
    unsigned long long skipped = 0;
    // Held by reference on purpose, to show that a peek through another reader does not overwrite
    // it.
    const Key& fromA = a.reader.peekNextKey(skipped, 0);
    EXPECT_TRUE(isStructuralMetadataSet(fromA));
    EXPECT_TRUE(isEssence(b.reader.peekNextKey(skipped, 0)));
    // The reference still names a's key after b's peek.
    EXPECT_TRUE(isStructuralMetadataSet(fromA));
    auto_ptr<Packet> packet = a.reader.nextKLV(skipped, 0);
    EXPECT_TRUE(isStructuralMetadataSet(packet->key()));
    // 16 key bytes were taken by the peek and one length byte by nextKLV.
    EXPECT_EQ(a.source.absoluteOffset(), 17u);
    packet = b.reader.nextKLV(skipped, 0);
    EXPECT_TRUE(isEssence(packet->key()));
    packet.reset();
    for (int round = 0; round < 3; ++round) {
        auto_ptr<MemoryReader> gone(new MemoryReader(first));
        // Leaves a preface key peeked but unused when the reader is destroyed. If it survived, the
        // new reader would return it instead of the picture key.
        gone->reader.peekNextKey(skipped, 0);
        gone.reset();
        MemoryReader fresh(second);
        EXPECT_EQ(fresh.source.absoluteOffset(), 0u);
        packet = fresh.reader.nextKLV(skipped, 0);
        EXPECT_TRUE(isEssence(packet->key()));
        EXPECT_EQ(packet->keyAbsoluteOffset(), 0u);
        // The packet is declared outside the loop and would outlive fresh, whose source its value
        // reads from, so it has to go first.
        packet.reset();
    }
}

namespace {

struct Fixture {
    const char* file;
    // A lower bound, so the test does not depend on the exact number of packets in the file.
    size_t minimumPackets;
};

// GoogleTest finds this function through the namespace of Fixture, so it must stay beside the
// type; failures then show the file name instead of raw bytes.
void PrintTo(const Fixture& fixture, std::ostream* os)
{
    *os << fixture.file;
}

class MXFWalk : public testing::TestWithParam<Fixture> {
};

// Compares the first 13 bytes and then byte 13 with kind: 02 for the header partition, 11 for the
// random index pack. The last two bytes are ignored.
bool isPartitionPack(const Key& k, unsigned char kind)
{
    const Bytes prefix = hex("06 0e 2b 34 02 05 01 01 0d 01 02 01 01");
    return std::equal(prefix.begin(), prefix.end(), k.rawBuffer()) && k[13] == kind;
}

} // namespace

TEST_P(MXFWalk, FromHeaderPartitionToRandomIndexPack)
{
    std::string path = std::string(VELMORA_TEST_DATA) + "/" + GetParam().file;
    // A second copy of the file in memory, against which the keys from the reader are compared.
    const Bytes bytes = KlvTesting::readFile(path);
    ASSERT_FALSE(bytes.empty()) << path;
    DataIO::File::FileDataSource source(W(path.c_str()).c_str(), -1);
    Reader reader(source);

    unsigned long long skipped = 0;
    unsigned long long expectedOffset = 0;
    size_t packets = 0, essence = 0, fill = 0;
    bool headerFirst = false;
    // Only a starting value; the first packet replaces it.
    Key last(bytes.data());
    while (!source.endOfStream()) {
        // The first call may search up to 64 KiB for a key. After that the limit is 0, so each
        // triplet must begin exactly where the one before it ended.
        auto_ptr<Packet> packet = reader.nextKLV(skipped, packets == 0 ? 65536 : 0);
        if (packets == 0)
            headerFirst = isPartitionPack(packet->key(), 0x02);
        ASSERT_EQ(packet->keyAbsoluteOffset(), expectedOffset) << "packet " << packets;
        ASSERT_EQ(skipped, 0u);
        // The key read is the key on disk.
        ASSERT_TRUE(std::equal(packet->key().rawBuffer(), packet->key().rawBuffer() + 16,
                               bytes.begin() + expectedOffset));
        // klvLength covers key, length field and value, so the sum is the offset of the next key.
        expectedOffset += packet->klvLength();
        // A bool adds 0 or 1, which makes this a count.
        essence += isEssence(packet->key());
        fill += isFillItem(packet->key());
        last = packet->key();
        ++packets;
    }
    EXPECT_TRUE(headerFirst);
    // The triplets cover the file from first to last byte, with no gap between them and nothing
    // left over.
    EXPECT_EQ(expectedOffset, bytes.size());
    EXPECT_TRUE(isPartitionPack(last, 0x11)) << N(last.toString(Types::DOTTED_HEX));
    EXPECT_GE(packets, GetParam().minimumPackets);
    EXPECT_GT(essence, 0u);
    EXPECT_GT(fill, 0u);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MXFWalk,
                         testing::Values(Fixture{"op1a_mpeg2_pcm.mxf", 20}, Fixture{"opatom_pcm.mxf", 10},
                                         Fixture{"d10_imx30.mxf", 10}),
                         [](const testing::TestParamInfo<Fixture>& info) {
                             // Test names may not contain a dot and must be unique, so the part
                             // before the first underscore is used: op1a, opatom and d10. A new
                             // fixture needs a different prefix.
                             std::string name = info.param.file;
                             return name.substr(0, name.find('_'));
                         });
