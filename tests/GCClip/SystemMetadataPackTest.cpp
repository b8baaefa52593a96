/*
 * Checks the byte image of a SystemMetadataPack and what comes back when its value is parsed.
 * image() gives the whole serialized pack, 16 key bytes and 4 length bytes before a 57-byte value,
 * while parse() takes the value alone, so a test that goes from one to the other drops the first
 * 20 bytes. Offsets into an image count from the start of the key: the bitmap is byte 20, the rate
 * byte 21, the continuity count 25 and 26, the creation stamp starts at 43 and the user stamp at
 * 60. The last test compares built packs with those of an MXF fixture.
 */
#include "GenericContainer/SystemMetadataPack.h"

#include "DataIO/BufferSliceSource.h"
#include "DataIO/Memory/MemoryBlockFactory.h"
#include "DataIO/SliceReader.h"
#include "Exceptions/Exceptions.h"
#include "Metadata/Structural/Wrappings.h"

#include "GCClipTesting.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Velmora;
using GenericContainer::SystemMetadataPack;
using Templates::Rational;
using Utils::TimeCode;
using VelmoraTest::bytesOf;
using VelmoraTest::hex;
using VelmoraTest::readerOver;

namespace {

std::vector<unsigned char> image(const SystemMetadataPack& pack) { return bytesOf(*pack.serialize()); }

// Expects the value without key and length. The source is held in a named pointer so that it lives
// as long as the reader that draws on it.
SystemMetadataPack parse(const std::vector<unsigned char>& value)
{
    Templates::SharedPtr<DataIO::SliceSource> source = readerOver(value);
    DataIO::SliceReader reader(source);
    return SystemMetadataPack(reader);
}

TEST(SystemMetadataPack, RateByteAndRateReadBack)
{
    struct Case {
        Rational<int> rate;
        unsigned char byte;
        // Can differ from the rate put in: 12 has no rate byte of its own, is written as 0x00 and
        // reads back as a default Rational.
        Rational<int> parsed;
    } cases[] = {
        {Rational<int>(25), 0x04, Rational<int>(25)},
        {Rational<int>(30000, 1001), 0x07, Rational<int>(30000, 1001)},
        {Rational<int>(60000, 1001), 0x0D, Rational<int>(60000, 1001)},
        {Rational<int>(24000, 1001), 0x03, Rational<int>(24000, 1001)},
        {Rational<int>(50), 0x0A, Rational<int>(50)},
        {Rational<int>(120), 0x18, Rational<int>(120)},
        {Rational<int>(12), 0x00, Rational<int>()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate.numerator());
        SystemMetadataPack pack(c.rate);
        std::vector<unsigned char> bytes = image(pack);
        // Stops the test on a wrong size, since byte 21 and the range from byte 20 are taken next
        // without a bounds check.
        ASSERT_EQ(77u, bytes.size());
        EXPECT_EQ(c.byte, bytes[21]);
        SystemMetadataPack back = parse(std::vector<unsigned char>(bytes.begin() + 20, bytes.end()));
        EXPECT_EQ(c.parsed, back.packageRate());
    }
}

TEST(SystemMetadataPack, FreshPackImage)
{
    SystemMetadataPack pack(Rational<int>(25));
    // Key, length (0x39 is 57, the size of the value), an empty bitmap and the rate byte make 22
    // bytes. The resize adds 55 zeros, so the count, the label and both stamps must be blank in a
    // new pack.
    std::vector<unsigned char> expected = hex("06 0e 2b 34 02 05 01 01 0d 01 03 01 04 01 01 00 83 00 00 39 00 04");
    expected.resize(77, 0);
    EXPECT_EQ(expected, image(pack));
    EXPECT_EQ(77, pack.serializedSize());
    EXPECT_FALSE(pack.creationTimecode().isDefined());
    EXPECT_FALSE(pack.userTimecode().isDefined());
}

TEST(SystemMetadataPack, BitmapBitsSetAndClearAlone)
{
    SystemMetadataPack pack(Rational<int>(25));
    pack.universalLabel(Metadata::Structural::Wrappings::multipleWrapping());
    pack.userTimecode(TimeCode(25, 10, 0, 0, 0, false, false));
    pack.pictureItem(true);
    pack.soundItem(true);
    // The label brings 0x40, the user timecode 0x10, the picture 0x08 and the sound 0x04, together
    // 0x5C.
    EXPECT_EQ(0x5C, image(pack)[20]);
    pack.dataItem(true);
    pack.controlElement(true);
    EXPECT_EQ(0x5F, image(pack)[20]);
    pack.pictureItem(false);
    pack.controlElement(false);
    // Taking away the picture (0x08) and the control element (0x01) turns 0x5F into 0x56; the
    // neighbouring bits must survive.
    EXPECT_EQ(0x56, image(pack)[20]);
    EXPECT_FALSE(pack.pictureItem());
    EXPECT_TRUE(pack.soundItem());
    EXPECT_TRUE(pack.dataItem());
    EXPECT_FALSE(pack.controlElement());
    pack.creationTimecode(TimeCode(25, 1, 0, 0, 0, false, false));
    // The creation timecode adds 0x20 to 0x56.
    EXPECT_EQ(0x76, image(pack)[20]);
    EXPECT_TRUE(Metadata::Structural::Wrappings::multipleWrapping() == pack.universalLabel());
}

TEST(SystemMetadataPack, ContinuityCountWraps)
{
    SystemMetadataPack pack(Rational<int>(25));
    // 65,535 steps from zero reach the largest 16-bit count, so the one after them has to wrap to
    // 0.
    for (int i = 0; i < 0xFFFF; ++i)
        pack.incrementContinuityCount();
    EXPECT_EQ(0xFFFF, pack.continuityCount());
    EXPECT_EQ(0xFF, image(pack)[25]);
    EXPECT_EQ(0xFF, image(pack)[26]);
    pack.incrementContinuityCount();
    EXPECT_EQ(0, pack.continuityCount());
}

TEST(SystemMetadataPack, StampBytes)
{
    // Three flags, then eight 4-bit groups packed two to a byte, so 1 to 8 end up as 12 34 56 78.
    // The place of the flags depends on the rate: 1, 0, 1 sets the top bits of seconds and minutes
    // at 25, but of minutes and hours at 30.
    Utils::TimeCodeExtended::BinaryGroups groups = {1, 0, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
    const TimeCode drop(30, 1, 2, 3, 4, true, false), last(25, 23, 59, 59, 24, false, false);
    const TimeCode pair50(50, 0, 0, 1, 7, false, true), pair60(60, 0, 0, 1, 7, false, true);
    const Utils::TimeCodeExtended ext25(25, 1, 2, 3, 4, false, groups, true, false);
    const Utils::TimeCodeExtended ext30(30, 1, 2, 3, 4, false, groups, false, false);
    struct Case {
        const char* name;
        Rational<int> rate;
        const TimeCode* tc;
        // The first nine bytes of a stamp: a lead byte, then frames, seconds, minutes and hours
        // with one decimal digit per nibble, then the groups. Drop frame adds 0x40 to the frames,
        // so frame 4 is written as 44.
        const char* stamp;
    } cases[] = {
        {"drop frame 29.97", Rational<int>(30000, 1001), &drop, "81 44 03 02 01 00 00 00 00"},
        {"23:59:59:24 at 25", Rational<int>(25), &last, "81 24 59 59 23 00 00 00 00"},
        // Frame pairs at 50 fps: the second frame of a pair carries the field
        // phase in bit 7 of the hours byte.
        {"field phase at 50", Rational<int>(50), &pair50, "81 07 01 00 80 00 00 00 00"},
        // At 60 fps it sits in bit 7 of the seconds byte.
        {"field phase at 60", Rational<int>(60), &pair60, "81 07 81 00 00 00 00 00 00"},
        {"extended at 25", Rational<int>(25), &ext25, "81 84 83 82 01 12 34 56 78"},
        {"extended at 30", Rational<int>(30), &ext30, "81 04 03 82 81 12 34 56 78"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SystemMetadataPack pack(c.rate);
        pack.userTimecode(*c.tc);
        std::vector<unsigned char> bytes = image(pack);
        std::vector<unsigned char> expected = hex(c.stamp);
        // A stamp is 17 bytes long, and the eight that the table leaves out must be zero.
        expected.resize(17, 0);
        EXPECT_EQ(expected, std::vector<unsigned char>(bytes.begin() + 60, bytes.end()));
        EXPECT_EQ(0x10, bytes[20]);
        TimeCode back = pack.userTimecode();
        EXPECT_TRUE(back == *c.tc);
        EXPECT_EQ(c.tc->fieldPhase(), back.fieldPhase());
        EXPECT_EQ(c.tc->dropFrame(), back.dropFrame());
    }
}

// Two bits hold the frame tens: frame 45 at 48 fps must not set the
// drop-frame flag next to them.
TEST(SystemMetadataPack, FrameTensStayInTheirBits)
{
    SystemMetadataPack pack(Rational<int>(48));
    pack.userTimecode(TimeCode(48, 0, 0, 0, 45, false, false));
    // Written out in full, 45 would be 0x45, and its 0x40 is the drop-frame bit. The tens digit 4
    // is binary 100, whose low two bits are 0, which leaves 0x05.
    EXPECT_EQ(0x05, image(pack)[61]);
    EXPECT_FALSE(pack.userTimecode().dropFrame());
}

TEST(SystemMetadataPack, PlainTimecodeKeepsExtendedBits)
{
    Utils::TimeCodeExtended::BinaryGroups groups = {1, 1, 1, {15, 15, 15, 15, 15, 15, 15, 15}};
    SystemMetadataPack pack(Rational<int>(25));
    pack.creationTimecode(Utils::TimeCodeExtended(25, 1, 2, 3, 4, false, groups, true, false));
    pack.creationTimecode(TimeCode(25, 5, 6, 7, 8, false, false));
    std::vector<unsigned char> bytes = image(pack);
    // The plain timecode replaces the digits with 05:06:07:08 but leaves the flag bits and groups
    // of the extended one: 08 stays marked as 88, and hours 05 as 45.
    EXPECT_EQ(hex("81 88 87 86 45 ff ff ff ff"), std::vector<unsigned char>(bytes.begin() + 43, bytes.begin() + 52));
}

TEST(SystemMetadataPack, ParsingNeedsTheWholeValue)
{
    // One byte short of the 57 that a value needs.
    std::vector<unsigned char> value(56, 0);
    EXPECT_THROW(parse(value), Exceptions::NotEnoughData);
}

TEST(SystemMetadataPack, CopiesAreIndependent)
{
    SystemMetadataPack a(Rational<int>(25));
    SystemMetadataPack b(a);
    b.incrementContinuityCount();
    b.pictureItem(true);
    EXPECT_EQ(0, a.continuityCount());
    EXPECT_FALSE(a.pictureItem());
    // Assignment must carry over the count and the item bits as well, which comparing the full
    // images shows.
    a = b;
    EXPECT_EQ(image(b), image(a));
}

// The packs ffmpeg wrote into every content package of a 25 fps file.
TEST(SystemMetadataPack, AgreesWithTheFfmpegFixture)
{
    std::vector<std::vector<unsigned char>> packs = VelmoraTest::systemMetadataPacks("op1a_mpeg2_pcm.mxf");
    ASSERT_EQ(10u, packs.size());
    SystemMetadataPack built(Rational<int>(25));
    built.universalLabel(Metadata::Structural::Wrappings::multipleWrapping());
    built.pictureItem(true);
    built.soundItem(true);
    for (unsigned n = 0; n < packs.size(); ++n) {
        SCOPED_TRACE(n);
        built.userTimecode(TimeCode(25, 0, 0, 0, static_cast<unsigned char>(n), false, false));
        EXPECT_EQ(packs[n], image(built));
        // Stepped after the comparison, so that package n is compared with a count of n, starting
        // at 0.
        built.incrementContinuityCount();

        SystemMetadataPack parsed = parse(std::vector<unsigned char>(packs[n].begin() + 20, packs[n].end()));
        EXPECT_EQ(Rational<int>(25), parsed.packageRate());
        EXPECT_EQ(n, parsed.continuityCount());
        EXPECT_TRUE(TimeCode(25, 0, 0, 0, static_cast<unsigned char>(n), false, false) == parsed.userTimecode());
        EXPECT_FALSE(parsed.creationTimecode().isDefined());
    }
}

} // namespace
