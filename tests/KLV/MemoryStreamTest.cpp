/*
 * Checks that the memory sink gathers written bytes in one contiguous buffer and that the memory
 * source serves them from a private copy. The sink tests cover the empty state, the size limit and
 * growth over many writes; the source test covers reading, seeking and the end of the data.
 */
#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"

#include "KlvTesting.h"

using namespace Velmora;
using namespace Velmora::DataIO::Memory;
using KlvTesting::Bytes;
using KlvTesting::messageOf;

TEST(MemoryStreams, SinkStartsEmptyWithOrWithoutReservation)
{
    MemoryDataSink plain;
    // A reservation must not show: size, offset and buffer pointer are those of an empty sink.
    MemoryDataSink reserved(1024);
    for (MemoryDataSink* sink : {&plain, &reserved}) {
        EXPECT_EQ(sink->serializedSize(), 0u);
        EXPECT_EQ(sink->absoluteOffset(), 0u);
        EXPECT_EQ(sink->rawBuffer(), nullptr);
        // A null pointer is acceptable with length 0, and such a write creates no buffer.
        sink->write(nullptr, 0);
        EXPECT_EQ(sink->rawBuffer(), nullptr);
    }
    const Bytes three = {1, 2, 3}, five = {4, 5, 6, 7, 8};
    plain.write(three.data(), 3);
    plain.write(five.data(), 5);
    EXPECT_EQ(plain.serializedSize(), 8u);
    EXPECT_EQ(Bytes(plain.rawBuffer(), plain.rawBuffer() + 8), Bytes({1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(MemoryStreams, SinkHoldsAtMostFourGibibytes)
{
    EXPECT_EQ(messageOf<Exceptions::IOError>([] { MemoryDataSink sink(4294967296ull); }), "Type size exceeded");

    MemoryDataSink sink;
    const Bytes some = {9, 9};
    sink.write(some.data(), 2);
    // The size check comes before any byte is read from the buffer.
    for (unsigned long long howMuch : {4294967294ull, ~0ull, 1ull << 32}) {
        // With 2 bytes stored, 4294967294 more makes exactly 2^32, which is already refused.
        // Adding ~0ull would wrap to 1 in 64 bits, and 2^32 becomes 0 when cut to 32 bits, so a
        // careless check would let either pass.
        SCOPED_TRACE(howMuch);
        EXPECT_EQ(messageOf<Exceptions::IOError>([&] { sink.write(some.data(), howMuch); }), "Type size exceeded");
        EXPECT_EQ(sink.serializedSize(), 2u);
        EXPECT_EQ(Bytes(sink.rawBuffer(), sink.rawBuffer() + 2), some);
    }
}

TEST(MemoryStreams, SinkOfManySmallWritesKeepsEveryByte)
{
    MemoryDataSink sink;
    Bytes expected;
    for (int i = 0; i < 100000; ++i) {
        // The counter is spread over two bytes, so a piece lost, repeated or moved while the
        // buffer grows shows up in the comparison.
        unsigned char b[3] = {static_cast<unsigned char>(i), static_cast<unsigned char>(i >> 8), 0x5a};
        sink.write(b, 3);
        expected.insert(expected.end(), b, b + 3);
    }
    ASSERT_EQ(sink.serializedSize(), expected.size());
    EXPECT_EQ(Bytes(sink.rawBuffer(), sink.rawBuffer() + expected.size()), expected);
}

TEST(MemoryStreams, SourceKeepsItsOwnCopy)
{
    Bytes caller = KlvTesting::counting(10);
    MemoryDataSource source(caller.data(), caller.size());
    Bytes original = caller;
    // Wipes the caller's array; the reads below must still see the original bytes.
    std::fill(caller.begin(), caller.end(), 0);
    unsigned char buffer[4];
    EXPECT_EQ(source.read(buffer, 4), 4u);
    EXPECT_EQ(source.absoluteOffset(), 4u);
    EXPECT_EQ(Bytes(buffer, buffer + 4), Bytes(original.begin(), original.begin() + 4));
    // Seeking past the end stops at 10, where a read returns 0 instead of throwing.
    EXPECT_EQ(source.seek(20), 10u);
    EXPECT_EQ(source.read(buffer, 4), 0u);
    EXPECT_TRUE(source.endOfStream());
    EXPECT_EQ(source.seek(2), 2u);
    unsigned char rest[100];
    // From offset 2 of 10 only 8 bytes are left, whatever the request.
    ASSERT_EQ(source.read(rest, 100), 8u);
    EXPECT_EQ(Bytes(rest, rest + 8), Bytes(original.begin() + 2, original.end()));

    MemoryDataSource empty(nullptr, 0);
    EXPECT_TRUE(empty.endOfStream());
    EXPECT_EQ(empty.seek(5), 0u);
}
