// Bit fields, the byte cache and the emulation-prevention hook.
#include "SliceTestSupport.h"

#include "DataIO/BitSliceReader.h"
#include "Exceptions/Exceptions.h"

#include <gtest/gtest.h>

using namespace SliceTest;
using Velmora::DataIO::BitSliceReader;

namespace {

// One slice per byte, in one block, so that fetched bytes merge in the cache.
Velmora::Templates::SharedPtr<Velmora::DataIO::SliceSource> bytes(const Bytes& b)
{
    return own(new PatternSource(b, {1}, true));
}

// Reads fields of the given widths one after another and returns each output.
std::vector<Bytes> fields(BitSliceReader& reader, const std::vector<unsigned>& widths)
{
    std::vector<Bytes> out;
    for (unsigned w : widths) {
        Bytes field((w + 7) / 8 + 1, 0xEE);
        reader.readBits(w, field.data());
        out.push_back(field);
    }
    return out;
}

} // namespace

TEST(BitSliceReader, FieldsAreLeftAlignedMostSignificantBitFirst)
{
    struct Case {
        const char* name;
        Bytes input;
        std::vector<unsigned> widths;
        std::vector<Bytes> expected; // the byte after each field stays 0xEE
    } cases[] = {
        {"3 then 5 bits", {0xA5}, {3, 5}, {{0xA0, 0xEE}, {0x28, 0xEE}}},
        {"12 bits", {0x12, 0x34}, {12}, {{0x12, 0x30, 0xEE}}},
        {"4 bits spanning two bytes", {0xFF, 0x0F}, {6, 4}, {{0xFC, 0xEE}, {0xC0, 0xEE}}},
        {"zero bits", {0x80}, {0, 1}, {{0xEE}, {0x80, 0xEE}}},
        {"odd widths", {0xDE, 0xAD, 0xBE, 0xEF}, {1, 7, 9, 15}, {{0x80, 0xEE}, {0xBC, 0xEE}, {0xAD, 0x80, 0xEE}, {0x7D, 0xDE, 0xEE}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BitSliceReader reader(bytes(c.input));
        EXPECT_EQ(fields(reader, c.widths), c.expected);
    }
}

TEST(BitSliceReader, CountsAbove255BitsAreHonoured)
{
    Bytes input = randomBytes(50, 7);
    BitSliceReader reader(bytes(input));
    Bytes out(40, 0);
    reader.readBits(300, out.data());
    // 37 whole bytes, the top half of the 38th, and the rest untouched.
    Bytes expected(input.begin(), input.begin() + 37);
    expected.push_back(input[37] & 0xF0);
    expected.resize(40, 0);
    EXPECT_EQ(out, expected);
    // The next field starts at bit 300.
    unsigned char next = 0;
    reader.readBits(4, &next);
    EXPECT_EQ(next, static_cast<unsigned char>(input[37] << 4));
}

TEST(BitSliceReader, SkipBits)
{
    BitSliceReader reader(bytes({0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(reader.skipBits(0), 0u);
    unsigned char out = 0;
    reader.readBits(8, &out);
    EXPECT_EQ(out, 0x11);

    BitSliceReader skipping(bytes({0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(skipping.skipBits(8), 8u);
    skipping.readBits(4, &out);
    EXPECT_EQ(out, 0x20);
    skipping.skipBits(6);
    skipping.readBits(6, &out);
    EXPECT_EQ(out, 0xCC);
    Chain cache;
    skipping.readCache(cache);
    EXPECT_EQ(bytesOf(cache), (Bytes{0x11, 0x22, 0x33}));
    EXPECT_EQ(cache.slice_count(), 1u);
}

// Skipping to a byte boundary consumes the skipped bits only: the byte after
// them is neither in the cache nor lost to byte reads.
TEST(BitSliceReader, SkipToAByteBoundaryLeavesTheNextByteUnread)
{
    struct Case {
        const char* name;
        unsigned readFirst, skip;
        Bytes cached;
    } cases[] = {
        {"skip 8 at the start", 0, 8, {0x12}},
        {"rest of a byte", 4, 4, {0x12}},
        {"rest and a whole byte", 3, 13, {0x12, 0x34}},
        {"nothing loaded, skip 0", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes input = {0x12, 0x34, 0x56, 0x78};
        BitSliceReader reader(bytes(input));
        unsigned char out[2] = {0, 0};
        reader.readBits(c.readFirst, out);
        reader.skipBits(c.skip);
        Chain cache;
        reader.readCache(cache);
        EXPECT_EQ(bytesOf(cache), c.cached);
        EXPECT_EQ(bytesOf(*reader.readAligned(1)), Bytes(1, input[c.cached.size()]));
    }
    BitSliceReader reader(bytes({0xAB, 0xCD}));
    unsigned char out = 0;
    reader.skipBits(8);
    reader.readBits(8, &out);
    EXPECT_EQ(out, 0xCD);
}

TEST(BitSliceReader, CacheCollectsWholeBytesAndRealigns)
{
    BitSliceReader reader(bytes({0xAB, 0xCD, 0xEF}));
    unsigned char out = 0;
    reader.readBits(3, &out);
    Chain cache;
    reader.readCache(cache);
    EXPECT_EQ(bytesOf(cache), (Bytes{0xAB}));
    reader.readBits(8, &out);
    EXPECT_EQ(out, 0xCD);
    reader.releaseCache();
    // Byte reads continue after the last byte fetched for bits.
    EXPECT_EQ(bytesOf(*reader.readAligned(1)), (Bytes{0xEF}));
}

TEST(BitSliceReader, EndOfStreamThrowsNotEnoughData)
{
    BitSliceReader reader(bytes({0xF0}));
    Bytes out(2, 0);
    EXPECT_THROW(reader.readBits(12, out.data()), Velmora::Exceptions::NotEnoughData);
    EXPECT_EQ(out[0], 0xF0);

    // A skip past the end leaves no bit of a missing byte to read.
    BitSliceReader skipping(bytes({0x12, 0x34}));
    unsigned char one = 0;
    skipping.readBits(4, &one);
    EXPECT_EQ(skipping.skipBits(20), 20u);
    EXPECT_THROW(skipping.readBits(1, &one), Velmora::Exceptions::NotEnoughData);
}

namespace {

// Drops the 03 of every 00 00 03 from the bit stream.
class EmulationPrevention : public BitSliceReader {
public:
    using BitSliceReader::BitSliceReader;
    bool discardEmulationPreventionByte(unsigned char byte) override
    {
        bool drop = zeros_ >= 2 && byte == 0x03;
        zeros_ = drop ? 0 : (byte == 0 ? zeros_ + 1 : 0);
        return drop;
    }

private:
    int zeros_ = 0;
};

} // namespace

TEST(BitSliceReader, HookDropsBytesFromBitsButNotFromTheCache)
{
    EmulationPrevention reader(bytes({0x00, 0x00, 0x03, 0x01, 0x80}));
    Bytes out(4, 0xEE);
    reader.readBits(32, out.data());
    EXPECT_EQ(out, (Bytes{0x00, 0x00, 0x01, 0x80}));
    Chain cache;
    reader.readCache(cache);
    EXPECT_EQ(bytesOf(cache), (Bytes{0x00, 0x00, 0x03, 0x01, 0x80}));
}
