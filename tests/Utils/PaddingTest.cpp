/*
 * Tests the KLV fill writer and the alignment arithmetic behind it. writeFillKLV is checked by
 * exact bytes, by write size and for refusals, alignBytes by plain numbers, and kagAlign by how
 * far it moves a sink. The last test joins them: kagAlign pads after each item and KLV::Reader
 * walks the result to confirm that items start on the grid. A fill's length counts the whole
 * triplet: 16 key bytes, the BER field and the zero value.
 */
#include "Utils/Padding.h"

#include "DataIO/DataSink.h"
#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Key.h"
#include "KLV/Reader.h"

#include "TestSupport.h"

#include <Ostrand/Framework/Framework.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Velmora;
using DataIO::Memory::MemoryDataSink;
using VelmoraTest::hex;
using VelmoraTest::N;

namespace {

typedef std::vector<unsigned char> Bytes;

Bytes bytesOf(const MemoryDataSink& sink)
{
    const unsigned char* p = sink.rawBuffer();
    return p ? Bytes(p, p + sink.serializedSize()) : Bytes();
}

Bytes fillKeyBytes()
{
    const unsigned char* k = KLV::fillItemKey().rawBuffer();
    return Bytes(k, k + 16);
}

// Counts bytes and records the largest single write; keeps nothing.
class CountingSink : public DataIO::DataSink {
public:
    void write(const unsigned char* buffer, unsigned long long howMuch) override
    {
        // A byte's position is offset_ + i, so this loop must run before offset_ grows. Bytes
        // below headerSize are exempt because key and length bytes may be nonzero.
        for (unsigned long long i = 0; i < howMuch; ++i)
            if (offset_ + i >= headerSize && buffer[i] != 0)
                nonZero_ = true;
        offset_ += howMuch;
        largestWrite_ = howMuch > largestWrite_ ? howMuch : largestWrite_;
    }
    unsigned long long absoluteOffset() const override { return offset_; }

    unsigned long long headerSize = 0; // bytes before the zero value
    unsigned long long offset_ = 0;
    unsigned long long largestWrite_ = 0;
    bool nonZero_ = false;
};

// A non-fill triplet of the given value length, written with a 4-byte length.
void writeItem(DataIO::DataSink& sink, unsigned long long valueLength)
{
    // The 16 key bytes and 0x83 are followed by three big-endian length bytes, so an item is 20
    // bytes plus its value. The value length must stay below 2^24, since higher bits are not
    // written.
    Bytes item = hex("06 0e 2b 34 01 02 01 01 0d 01 03 01 15 01 05 00 83");
    item.push_back(static_cast<unsigned char>(valueLength >> 16));
    item.push_back(static_cast<unsigned char>(valueLength >> 8));
    item.push_back(static_cast<unsigned char>(valueLength));
    item.resize(item.size() + valueLength, 0xab);
    sink.write(item.data(), item.size());
}

} // namespace

TEST(Padding, FillItemBytes)
{
    // For the last row, 65536 + 20 + 100 minus 16 key and 4 length bytes leaves 65636, which is
    // 0x010064 and gives 83 01 00 64. The 17-byte row is the smallest fill, with no value at all.
    struct Case {
        unsigned long long length;
        unsigned char berSize;
        const char* lengthField;
    } cases[] = {
        {17, 1, "00"},
        {20, 4, "83 00 00 00"},
        {16 + 1 + 127, 1, "7f"},
        {16 + 2 + 255, 2, "81 ff"},
        {16 + 9 + 5, 9, "88 00 00 00 00 00 00 00 05"},
        {65536 + 20 + 100, 4, "83 01 00 64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " bytes, BER size " + std::to_string(c.berSize));
        MemoryDataSink sink;
        Utils::writeFillKLV(sink, c.length, c.berSize);
        const Bytes out = bytesOf(sink);
        ASSERT_EQ(out.size(), c.length);
        Bytes expected = fillKeyBytes();
        const Bytes field = hex(c.lengthField);
        expected.insert(expected.end(), field.begin(), field.end());
        expected.resize(c.length, 0);
        EXPECT_EQ(out, expected);
    }
}

TEST(Padding, LargeFillIsWrittenInBoundedPiecesWithoutAllocating)
{
    CountingSink sink;
    sink.headerSize = 16 + 8;
    Utils::writeFillKLV(sink, 1000, 8); // first use may set up shared state

    CountingSink big;
    big.headerSize = 16 + 8;
    // The sink stores nothing, so allocations counted below come from the writer. The extra 3
    // bytes keep the length from being a multiple of 65536, so the pieces cannot all be of that
    // size.
    const unsigned long long length = 10 * 1024 * 1024 + 3;
    const unsigned long long before = Ostrand::Framework::Testing::allocationCount();
    Utils::writeFillKLV(big, length, 8);
    EXPECT_EQ(Ostrand::Framework::Testing::allocationCount(), before);
    EXPECT_EQ(big.offset_, length);
    EXPECT_LE(big.largestWrite_, 65536u);
    EXPECT_FALSE(big.nonZero_);
}

TEST(Padding, RefusedFillWritesNothing)
{
    // The smallest length is 16 + berSize, so 19 fails with a 4-byte field, which needs 20. Too
    // short a length, or a BER size of 0, gives InvalidValue; a sufficient length that the field
    // cannot code gives InvalidFormat, as with 40 bytes and a 10-byte field.
    struct Case {
        unsigned long long length;
        unsigned char berSize;
        bool berFault; // InvalidFormat from the BER coding, else InvalidValue
    } cases[] = {
        {19, 4, false},
        {16, 1, false},
        {100, 0, false},
        {0, 0, false},
        {16 + 1 + 128, 1, true},       // 128 needs the long form
        {16 + 2 + 256, 2, true},       // 256 needs two length bytes
        {16 + 4 + (1 << 24), 4, true}, // 2^24 needs four length bytes
        {40, 10, true},                // no BER field has 10 bytes
        {1000, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " bytes, BER size " + std::to_string(c.berSize));
        MemoryDataSink sink;
        try {
            Utils::writeFillKLV(sink, c.length, c.berSize);
            ADD_FAILURE() << "nothing thrown";
        } catch (const Exceptions::InvalidFormat& e) {
            EXPECT_TRUE(c.berFault);
            EXPECT_EQ(N(e.message()), "Invalid BER size");
        } catch (const Exceptions::InvalidValue& e) {
            EXPECT_FALSE(c.berFault);
            EXPECT_EQ(N(e.message()),
                      "Is not possible to make a KLV Fill item which is less than 17 bytes in length");
        }
        // The refusal must come before the first write, or the sink would hold part of a triplet.
        EXPECT_EQ(sink.serializedSize(), 0u);
    }
}

TEST(Padding, AlignBytes)
{
    // The result is the gap to the next multiple of kag, enlarged by whole KAGs when it is nonzero
    // but below minimumFill. At 500 the gap is 12, less than 20, so 512 is added to give 524; at
    // 400 the gap of 112 is enough. A position already on the grid gives 0.
    struct Case {
        unsigned int kag;
        unsigned long long position;
        unsigned int minimumFill;
        unsigned long long expected;
    } cases[] = {
        {512, 512, 20, 0},
        {512, 500, 20, 524},
        {512, 400, 20, 112},
        {512, 1020, 20, 516},
        {0, 123, 20, 0},
        {1, 123, 20, 0},
        {256, 255, 0, 1},
        {16, 15, 17, 1 + 32},     // two whole KAGs make room for 17 bytes
        {512, 0, 20, 0},
        {512, (1ULL << 40) + 1, 20, 511},
        // The whole-KAG count must not wrap in 32 bits.
        {0xffffffffu, 0xffffffffULL - 10, 20, 10 + 0xffffffffULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kag " + std::to_string(c.kag) + " at " + std::to_string(c.position));
        EXPECT_EQ(Utils::alignBytes(c.kag, c.position, c.minimumFill), c.expected);
    }
}

TEST(Padding, KagAlignFillSizes)
{
    // The minimum fill is 16 + berSize. At 90 with a KAG of 100 the gap is 10, below the 17
    // needed, so the fill is 110 and ends at 200.
    struct Case {
        unsigned long long offset;
        unsigned int kag;
        unsigned char berSize;
        unsigned long long fill;
    } cases[] = {
        {1000, 512, 4, 24},
        {1020, 512, 4, 516},
        {1024, 512, 4, 0},
        {1000, 1, 4, 0},
        {1000, 0, 4, 0},
        {90, 100, 1, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("offset " + std::to_string(c.offset) + ", kag " + std::to_string(c.kag));
        MemoryDataSink sink;
        const Bytes lead(c.offset, 0x55);
        sink.write(lead.data(), lead.size());
        Utils::kagAlign(sink, c.kag, c.berSize);
        EXPECT_EQ(sink.absoluteOffset(), c.offset + c.fill);
    }
}

TEST(Padding, KagAlignWithTooSmallBerSizeWritesNothing)
{
    MemoryDataSink sink;
    const Bytes lead(112, 0x55);
    sink.write(lead.data(), lead.size());
    // A gap of 400 bytes needs a value length of 383, which one BER byte cannot hold.
    EXPECT_THROW(Utils::kagAlign(sink, 512, 1), Exceptions::InvalidFormat);
    EXPECT_EQ(sink.absoluteOffset(), 112u);
}

// Items of assorted lengths, each followed by kagAlign, read back as KLV.
TEST(Padding, AlignedStreamReadsBackOnTheGrid)
{
    // No KAG here may be 0, because the checks take remainders by it. A BER size of 1 limits the
    // value to 127 bytes; for a KAG of 100 the largest fill is 116 bytes, which leaves a value of
    // 99.
    struct Case {
        unsigned int kag;
        unsigned char berSize;
    } cases[] = {{512, 4}, {100, 1}, {16, 1}, {4096, 8}, {200000, 4}, {1, 4}, {256, 9}};
    // With a KAG of 512 these lengths lie around the edges. An item is 20 bytes longer than its
    // value, so 492 ends on the grid, 491 leaves a gap of 1 and 493 a gap of 511.
    const unsigned long long lengths[] = {0, 1, 7, 100, 475, 476, 491, 492, 493, 511, 512, 4000, 70000};

    for (const Case& c : cases) {
        SCOPED_TRACE("kag " + std::to_string(c.kag) + ", BER size " + std::to_string(c.berSize));
        MemoryDataSink sink;
        for (unsigned long long length : lengths) {
            writeItem(sink, length);
            Utils::kagAlign(sink, c.kag, c.berSize);
        }
        // Written without a kagAlign after it, to show that the last alignment also ended on the
        // grid.
        writeItem(sink, 3);

        DataIO::Memory::MemoryDataSource source(sink.rawBuffer(), sink.serializedSize());
        KLV::Reader reader(source);
        size_t items = 0;
        bool afterFill = false;
        while (!source.endOfStream()) {
            unsigned long long skipped = 0;
            Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
            ASSERT_EQ(skipped, 0u);
            if (KLV::isFillItem(packet->key())) {
                // A gap too small for a fill must be stretched into one longer fill, not covered
                // by two.
                EXPECT_FALSE(afterFill) << "two fills in a row";
                EXPECT_EQ(packet->berLength(), c.berSize);
                EXPECT_EQ((packet->keyAbsoluteOffset() + packet->klvLength()) % c.kag, 0u);
                afterFill = true;
            } else {
                if (c.kag > 1) {
                    EXPECT_EQ(packet->keyAbsoluteOffset() % c.kag, 0u) << "item " << items;
                }
                ++items;
                afterFill = false;
            }
        }
        EXPECT_EQ(items, sizeof lengths / sizeof lengths[0] + 1);
    }
}
