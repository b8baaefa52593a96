/*
 * Checks two picture coding values that keep their whole body as bytes and give access to the
 * parts: fixed fields at the front and a remainder of variable length handed out as a DataStream.
 * Each can be read from a KLV value or built from its parts, and both ways must serialize alike.
 * The remainder is made on request and kept, so copying and assigning must not leave an old one
 * behind. Bodies that are too short are refused with InvalidValue, and lengths the data cannot
 * meet with InvalidLength.
 */
#include "Types/J2KCodingStyleDefault.h"
#include "DamagedSources.h"
#include "Exceptions/Exceptions.h"
#include "TestSupport.h"
#include "Thrown.h"
#include "Types/DataStream.h"
#include "Types/J2KQuantisationDefault.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Velmora::Types;
using Velmora::Exceptions::InvalidLength;
using Velmora::Exceptions::InvalidValue;
using VelmoraTest::hex;
using VelmoraTest::serialized;
using VelmoraTest::thrownMessage;

namespace {

// Copies the bytes, so the result stays usable after the item has been replaced by an assignment.
std::vector<unsigned char> bytesOf(const DataStream& item)
{
    return std::vector<unsigned char>(item.value(), item.value() + item.serializedSize());
}

} // namespace

TEST(J2KCodingStyleDefaultValue, ReadsEveryByteAndParsesTheFixedFields)
{
    // The first byte is scod, the next four are sGcod in big-endian order, here 0x00010203, and
    // the remaining five are spcod.
    VelmoraTest::ValueOver source(hex("01 00 01 02 03 05 04 04 00 01"));
    const J2KCodingStyleDefault cod(source.value());
    EXPECT_EQ(source.value().remaining(), 0u);
    EXPECT_EQ(cod.scod(), 0x01);
    EXPECT_EQ(cod.sGcod(), 0x00010203u);
    EXPECT_EQ(bytesOf(cod.spcod()), hex("05 04 04 00 01"));
    // Comparing addresses shows that repeated calls return the same object, so a reference from
    // one call is not undone by the next.
    EXPECT_EQ(&cod.spcod(), &cod.spcod()) << "the item is made once";
    EXPECT_EQ(serialized(cod), hex("01 00 01 02 03 05 04 04 00 01"));
    EXPECT_EQ(cod.serializedSize(), 10);

    const unsigned char spcod[] = {5, 4, 4, 0, 1};
    const J2KCodingStyleDefault built(1, 0x00010203u, spcod, sizeof spcod);
    EXPECT_EQ(serialized(built), serialized(cod));
    EXPECT_TRUE(built == cod);

    // The vector behind data() is destroyed at the end of this statement, so the constructor must
    // have copied the six bytes.
    J2KCodingStyleDefault other(2, 0xffffffffu, hex("01 02 03 04 05 06").data(), 6);
    // Asking for the item before the assignment matters: only then is there an old one that could
    // wrongly survive. This reference is not used again after the assignment, which may have
    // destroyed what it names.
    const DataStream& before = other.spcod();
    EXPECT_EQ(bytesOf(before), hex("01 02 03 04 05 06"));
    other = cod;
    EXPECT_EQ(bytesOf(other.spcod()), hex("05 04 04 00 01")) << "assignment replaces the item";
    EXPECT_TRUE(other == cod);
    EXPECT_FALSE(other == J2KCodingStyleDefault(2, 0xffffffffu, hex("01 02 03 04 05 06").data(), 6));
    EXPECT_EQ(serialized(*cod.clone()), serialized(cod));
}

TEST(J2KQuantisationDefaultValue, ReadsEveryByteAndParsesTheFixedField)
{
    // The shortest body allowed: one byte for sqcd and one for sPgcd.
    VelmoraTest::ValueOver source(hex("22 40"));
    const J2KQuantisationDefault qcd(source.value());
    EXPECT_EQ(qcd.sqcd(), 0x22);
    EXPECT_EQ(bytesOf(qcd.sPgcd()), hex("40"));
    const J2KQuantisationDefault built(0x22, hex("40").data(), 1);
    EXPECT_TRUE(built == qcd);
    EXPECT_EQ(serialized(built), hex("22 40"));
    J2KQuantisationDefault copy(qcd);
    // The assigned body is longer than the old one, 4 bytes against 2, so the copy's storage has
    // to change size while the object it was copied from stays as it was.
    copy = J2KQuantisationDefault(0x01, hex("48 48 50").data(), 3);
    EXPECT_EQ(bytesOf(copy.sPgcd()), hex("48 48 50"));
    EXPECT_EQ(qcd.sqcd(), 0x22) << "copies never share bytes";
}

// The messages begin with the condition that failed and are compared in full, so a change to their
// wording or to the constants named in them has to be made here too.
TEST(PictureCodingValues, SizeChecksName)
{
    EXPECT_EQ(
        thrownMessage<InvalidValue>([] {
            // 9 bytes, one below the minimum of 10, which is 1 for scod, 4 for sGcod and 5 for
            // spcod.
            VelmoraTest::ValueOver source(hex("01 00 01 02 03 05 04 04 00"));
            J2KCodingStyleDefault cod(source.value());
        }),
        "source.remaining () >= MINIMUM_J2KCODINGSTYLEDEFAULT_SIZE: J2KCodingStyleDefault size is smaller "
        "than required. J2KCodingStyleDefault must be at least 10 bytes.");
    // When building from parts only the variable part can be too short, so the limit is 5 and not
    // 10.
    EXPECT_EQ(
        thrownMessage<InvalidValue>([] { J2KCodingStyleDefault(1, 2, hex("01 02 03 04").data(), 4); }),
        "spcodBufferSize >= MINIMUM_J2KCODINGSTYLEDEFAULT_SPCOD_SIZE: J2KCodingStyleDefault Spcod item size "
        "is smaller than required. Spcod must be at least 5 bytes.");
    EXPECT_EQ(
        thrownMessage<InvalidValue>([] {
            VelmoraTest::ValueOver source(hex("22"));
            J2KQuantisationDefault qcd(source.value());
        }),
        "source.remaining () >= MINIMUM_J2KQUANTISATIONDEFAULT_SIZE: J2KQuantisationDefault size is smaller "
        "than required. J2KQuantisationDefault must be at least 2 bytes.");
    // A null buffer of size 0 is refused for its size.
    EXPECT_EQ(thrownMessage<InvalidValue>([] { J2KQuantisationDefault(1, nullptr, 0); }),
              "sPgcdBufferSize >= MINIMUM_J2KQUANTISATIONDEFAULT_SPGCD_SIZE: J2KQuantisationDefault SPqcd "
              "item size "
              "is smaller than required. SPqcd must be at least 1 byte.");
}

TEST(PictureCodingValues, DamagedLengthFailsWithTheBytesThatExist)
{
    // 11 bytes are more than the minimum, so the case gets past that check and fails only when the
    // claimed length cannot be read. The exception must then carry those 11 bytes.
    const std::vector<unsigned char> bytes = hex("01 00 01 02 03 05 04 04 00 01 ff");
    const VelmoraTest::PeakMemoryGrowth growth;
    VelmoraTest::ValueOver memory(bytes, 0xffffffffULL);
    VelmoraTest::ValueOverPipe pipe(bytes, 0xffffffffULL);
    // Runs the same damage over a source in memory and over one that does not know its end; both
    // must give the same message and the same bytes.
    for (Velmora::KLV::Value* value : {&memory.value(), &pipe.value()}) {
        try {
            J2KCodingStyleDefault cod(*value);
            ADD_FAILURE() << "damaged value accepted";
        } catch (const InvalidLength& e) {
            EXPECT_EQ(VelmoraTest::N(e.message()), "Invalid data size in Value");
            EXPECT_EQ(e.readDataLength(), bytes.size());
        }
    }
    EXPECT_LT(growth.bytes(), 64ull << 20) << "memory follows the bytes that exist, not the length";
    // 0x100000000 is the first length that no longer fits 32 bits. It is refused as too large and
    // not as missing data.
    VelmoraTest::ValueOver beyond(bytes, 0x100000000ULL);
    EXPECT_EQ(thrownMessage<InvalidLength>([&] { J2KQuantisationDefault qcd(beyond.value()); }),
              "Type size exceeded");
}

TEST(PictureCodingValues, LargeBodiesKeepEveryByte)
{
    std::vector<unsigned char> bytes(70000, 0x11);
    VelmoraTest::ValueOver source(bytes);
    const J2KQuantisationDefault qcd(source.value());
    EXPECT_EQ(serialized(qcd), bytes);
    // 70000 does not fit the 16-bit size, though the bytes were written in full just before.
    EXPECT_EQ(thrownMessage<InvalidLength>([&] { qcd.serializedSize(); }), "Type size exceeded");
    // The first byte is sqcd, so the remainder holds 69999 bytes and 69998 is its last index.
    EXPECT_EQ(qcd.sPgcd().value()[69998], 0x11);
    std::vector<unsigned char> other = bytes;
    // Only the very last byte differs, so a comparison that stopped early or cut the length to 16
    // bits would call the two equal.
    other.back() = 0x12;
    VelmoraTest::ValueOver otherSource(other);
    EXPECT_FALSE(qcd == J2KQuantisationDefault(otherSource.value())) << "equality covers every byte";
}
