/*
 * Checks two small fixed-size picture values against their exact bytes: a layout of eight code and
 * depth pairs, and a component of three single-byte numbers. Both are read from a source that is
 * one byte too long, to show where reading stops, and from one that is too short.
 */
#include "Types/RGBALayout.h"
#include "Exceptions/Exceptions.h"
#include "TestSupport.h"
#include "Thrown.h"
#include "Types/J2KPictureComponent.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Velmora::Types;
using Velmora::Exceptions::InvalidLength;
using Velmora::Exceptions::InvalidValue;
using VelmoraTest::hex;
using VelmoraTest::serialized;
using VelmoraTest::thrownMessage;

TEST(RGBALayoutValue, EntriesMapToBytePairs)
{
    RGBALayout layout;
    VelmoraTest::ValueOver zeros(std::vector<unsigned char>(17, 0));
    // A default layout has all of its entries zero, so it equals one read from zero bytes.
    EXPECT_TRUE(layout == RGBALayout(zeros.value()));
    EXPECT_EQ(zeros.value().remaining(), 1u) << "exactly 16 bytes are taken";

    layout.set(0, {'R', 8});
    layout.set(7, {'A', 16});
    // Entry i occupies bytes 2i and 2i + 1. Entry 7 therefore lands in bytes 14 and 15, as 41 for
    // 'A' and 10 for a depth of 16.
    EXPECT_EQ(serialized(layout), hex("52 08 00 00 00 00 00 00 00 00 00 00 00 00 41 10"));
    EXPECT_EQ(layout.get(7).code, 'A');
    EXPECT_EQ(layout.get(7).depth, 16);
    EXPECT_EQ(thrownMessage<InvalidValue>([&] { layout.set(8, {'B', 8}); }), "Cannot set in this index");
    EXPECT_EQ(thrownMessage<InvalidValue>([&] { layout.get(8); }), "Cannot get from this index");
    // The refused set must not have written anything past or inside the eight entries.
    EXPECT_EQ(serialized(layout), hex("52 08 00 00 00 00 00 00 00 00 00 00 00 00 41 10"));

    VelmoraTest::ValueOver shortValue(hex("52 08 47 08"));
    EXPECT_THROW(RGBALayout{shortValue.value()}, InvalidLength);
}

TEST(J2KPictureComponentValue, ThreeBytes)
{
    VelmoraTest::ValueOver source(hex("07 01 02 ff"));
    const J2KPictureComponent component(source.value());
    EXPECT_EQ(source.value().remaining(), 1u);
    EXPECT_EQ(component.sSizi(), 7);
    EXPECT_EQ(component.xRSizi(), 1);
    EXPECT_EQ(component.yRSizi(), 2);
    EXPECT_TRUE(component == J2KPictureComponent(7, 1, 2));
    EXPECT_FALSE(component == J2KPictureComponent(7, 1, 1));
    EXPECT_EQ(serialized(J2KPictureComponent(7, 1, 2)), hex("07 01 02"));
    // The first read left one byte, too few for a second component.
    EXPECT_THROW(J2KPictureComponent{source.value()}, InvalidLength);
}
