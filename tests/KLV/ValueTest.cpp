/*
 * Checks how a Value acts as a bounded window on a data source and where it leaves that source.
 * Reading the window moves the source itself, and destroying the window skips whatever was not
 * read, so several tests use inner scopes to fix the moment of destruction and then look at the
 * source's offset. The packet tests add the key and length sizes around the value, and the last
 * test asks how many bytes a source or nested windows can really deliver.
 */
#include "DataIO/BoundedReading.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "KLV/Key.h"
#include "KLV/Packet.h"
#include "KLV/Value.h"

#include "KlvTesting.h"

using namespace Velmora;
using namespace Velmora::KLV;
using KlvTesting::Bytes;
using KlvTesting::messageOf;
using VelmoraTest::N;

namespace {

// A source of n bytes whose skip fails like a device that cannot seek.
class FailingSkipSource : public DataIO::DataSource {
public:
    explicit FailingSkipSource(unsigned long long n) : size_(n) {}
    unsigned long long absoluteOffset() const override { return position_; }
    bool endOfStream() const override { return position_ == size_; }
    unsigned long long read(unsigned char* buffer, unsigned long long howMuch) override
    {
        // Cuts the request down to what is left, so a read at the end returns 0.
        unsigned long long n = std::min(howMuch, size_ - position_);
        std::fill(buffer, buffer + n, 0x42);
        position_ += n;
        return n;
    }
    // Throws without touching position_, so the offset afterwards counts only the bytes that were
    // read.
    unsigned long long skip(unsigned long long) override { VELMORA_THROW(IOError, "Error seeking. "); }

private:
    unsigned long long size_;
    unsigned long long position_ = 0;
};

} // namespace

TEST(Value, WindowReadsStopAtItsEnd)
{
    Bytes bytes = KlvTesting::counting(20);
    DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
    source.skip(3);
    Value value(source, 4);
    EXPECT_EQ(value.totalLength(), 4u);
    // The offset is that of the underlying source, not one counted from the start of the window.
    EXPECT_EQ(value.absoluteOffset(), 3u);
    unsigned char buffer[10];
    EXPECT_EQ(value.read(buffer, 10), 4u);
    EXPECT_EQ(Bytes(buffer, buffer + 4), Bytes(bytes.begin() + 3, bytes.begin() + 7));
    EXPECT_EQ(value.remaining(), 0u);
    EXPECT_TRUE(value.endOfStream());
    // An exhausted window answers read and skip with 0 instead of throwing.
    EXPECT_EQ(value.read(buffer, 10), 0u);
    EXPECT_EQ(value.skip(10), 0u);
    // 3 + 4 = 7: asking for more than the window holds never moved the source past the window's
    // end.
    EXPECT_EQ(source.absoluteOffset(), 7u);
}

TEST(Value, ReadValueThrowsWithTheBytesItRead)
{
    Bytes bytes = KlvTesting::counting(5);
    DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
    Value value(source, 5);
    unsigned char buffer[8];
    try {
        // Unlike read, which may return a short count, readValue delivers the full amount or
        // throws. The exception carries the 5 bytes that were already taken from the source.
        value.readValue(buffer, 8);
        FAIL() << "read 8 of 5";
    } catch (const Exceptions::InvalidLength& e) {
        EXPECT_EQ(N(e.message()), "Invalid data size in Value");
        ASSERT_EQ(e.readDataLength(), 5u);
        EXPECT_EQ(Bytes(e.readData(), e.readData() + 5), bytes);
    }

    Value empty(source, 0);
    EXPECT_TRUE(empty.endOfStream());
    // Asking for nothing is fine even in an empty window, while one byte is already too many.
    EXPECT_NO_THROW(empty.readValue(buffer, 0));
    try {
        empty.readValue(buffer, 1);
        FAIL() << "read 1 of 0";
    } catch (const Exceptions::InvalidLength& e) {
        EXPECT_EQ(e.readDataLength(), 0u);
    }
}

TEST(Value, DestructionSkipsOnlyTheUnreadRest)
{
    Bytes bytes = KlvTesting::counting(100);
    DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
    unsigned char buffer[50];
    {
        // Only 20 of the 40 value bytes are read, so the destructor has to skip the other 20 to
        // reach offset 40.
        Packet packet(fillItemKey(), 4, 40, source, 0);
        ASSERT_EQ(packet.value().read(buffer, 20), 20u);
    }
    EXPECT_EQ(source.absoluteOffset(), 40u);
    {
        Packet packet(fillItemKey(), 1, 10, source, 40);
        // The value is read to its end here, so destruction must add nothing: 40 + 10 = 50.
        packet.value().readValue(buffer, 10);
    }
    EXPECT_EQ(source.absoluteOffset(), 50u);
    {
        // A window past the end of the source stops at the source's end.
        Value value(source, 1000);
        // remaining() reports the declared length, whereas availableBytes also respects the 50
        // bytes the source still has.
        EXPECT_EQ(value.remaining(), 1000u);
        EXPECT_EQ(DataIO::availableBytes(value), 50u);
    }
    EXPECT_EQ(source.absoluteOffset(), 100u);
}

TEST(Value, DestructorSwallowsAFailingSkip)
{
    FailingSkipSource source(10);
    {
        Value value(source, 8);
        unsigned char b[2];
        value.readValue(b, 2);
        // Called directly, discard lets the error through. The destructor meets the same failure
        // with 6 bytes unread and must keep it in, since an exception leaving a destructor would
        // end the program.
        EXPECT_THROW(value.discard(), Exceptions::IOError);
    } // must not terminate
    EXPECT_EQ(source.absoluteOffset(), 2u);
}

TEST(Packet, SizesOffsetsAndKeyReplacement)
{
    Bytes bytes(200);
    DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
    source.skip(20);
    Packet packet(fillItemKey(), 4, 100, source, 0);
    // 16 key bytes, 4 length bytes and 100 value bytes. The source stands at 20, just where the
    // value begins.
    EXPECT_EQ(packet.klvLength(), 120u);
    EXPECT_EQ(packet.length(), 100u);
    EXPECT_EQ(packet.berLength(), 4);
    EXPECT_EQ(packet.value().totalLength(), 100u);
    EXPECT_EQ(packet.keyAbsoluteOffset(), 0u);

    Bytes other(16, 0x11);
    // Replacing the key changes neither the sizes nor the recorded offset.
    packet.key(Key(other.data()));
    EXPECT_EQ(packet.key()[0], 0x11);
    EXPECT_EQ(packet.klvLength(), 120u);
    EXPECT_EQ(packet.keyAbsoluteOffset(), 0u);
}

TEST(Packet, LengthsWhoseEndDoesNotFitAreRefused)
{
    Bytes bytes(64);
    DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
    source.skip(25);
    const unsigned long long max = ~0ull;
    // The value would end past the largest offset.
    EXPECT_THROW(Value(source, max - 24), Exceptions::InvalidLength);
    // From offset 25 this length ends exactly at the largest offset; one more would wrap to 0. The
    // temporary dies at once and skips the source to its end, so the packets below start from
    // offset 64.
    EXPECT_NO_THROW(Value(source, max - 25));
    EXPECT_THROW(Packet(fillItemKey(), 9, max, source, 0), Exceptions::InvalidLength);
    EXPECT_THROW(Packet(fillItemKey(), 9, max - 24, source, 0), Exceptions::InvalidLength);
    EXPECT_EQ(source.absoluteOffset(), 64u) << "the accepted window skipped to the end";
}

TEST(BoundedReading, RequireAvailableNamesWhatWasAsked)
{
    Bytes bytes(30);
    DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
    source.skip(10);
    EXPECT_EQ(DataIO::availableBytes(source), 20u);
    EXPECT_NO_THROW(DataIO::requireAvailable(source, 20, "index entries"));
    // Offset 10 appears as 0xa in the message.
    EXPECT_EQ(messageOf<Exceptions::InvalidLength>([&] { DataIO::requireAvailable(source, 21, "index entries"); }),
              "index entries: 21 bytes needed at offset 0xa, only 20 available");

    Value outer(source, 15);
    // The inner window claims 100 bytes, but the outer one allows 15 and the source has 20, so the
    // smallest limit in the chain counts. Being declared last, inner is destroyed before the
    // window it reads from.
    Value inner(outer, 100);
    EXPECT_EQ(DataIO::availableBytes(outer), 15u);
    EXPECT_EQ(DataIO::availableBytes(inner), 15u);
    EXPECT_THROW(DataIO::requireAvailable(inner, 16, "a batch"), Exceptions::InvalidLength);

    FailingSkipSource unbounded(4);
    // The largest value stands for a source with no known limit.
    EXPECT_EQ(DataIO::availableBytes(unbounded), ~0ull);
}
