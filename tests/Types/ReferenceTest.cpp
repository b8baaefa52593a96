/*
 * Checks the two reference classes, each of which wraps a 16-byte UUID, with one shared template.
 * The template builds a reference from a UUID, from dotted text, from a source and from raw bytes,
 * and compares the results with one another. It then checks ordering, assignment and cloning; the
 * identifier passed in is what distinguishes the two runs.
 */
#include "Exceptions/Exceptions.h"
#include "TestSupport.h"
#include "Types/StrongReference.h"
#include "Types/UUID.h"
#include "Types/WeakReference.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Velmora::Types;
using Velmora::Exceptions::BaseException;
using Velmora::Exceptions::InvalidLength;
using VelmoraTest::hex;
using VelmoraTest::N;
using VelmoraTest::serialized;
using VelmoraTest::W;

namespace {

const char* targetBytes = "01 23 ab cd 00 00 11 11 88 88 01 23 45 67 89 ab";

// One test body for both kinds: they differ only in class and identifier.
template <typename R> void checkReference(Identifiers::Identifier expected)
{
    // The vector returned by hex lives until the end of this statement, so the UUID has to copy
    // the bytes and not keep the pointer.
    const UUID target(hex(targetBytes).data());
    const R reference(target);
    EXPECT_TRUE(reference.uuid() == target);
    EXPECT_EQ(serialized(reference), hex(targetBytes));
    EXPECT_EQ(reference.toString(), target.toString(DOTTED_HEX));
    EXPECT_EQ(reference.size(), 16);
    EXPECT_EQ(reference[3], 0xcd);
    EXPECT_EQ(VelmoraTest::identifierOf(reference), expected);

    // Upper-case digits are accepted and give the same value as the lower-case bytes.
    const R fromText(W("01.23.AB.CD.00.00.11.11.88.88.01.23.45.67.89.AB").c_str());
    EXPECT_TRUE(fromText == reference);
    // Only the dotted form is accepted.
    EXPECT_THROW(R(W("0123abcd-0000-1111-8888-0123456789ab").c_str()), BaseException);

    VelmoraTest::ValueOver source(hex(targetBytes));
    const R read(source.value());
    EXPECT_TRUE(read == reference);
    // The read above used up all 16 bytes, so the source has nothing left.
    EXPECT_THROW(R{source.value()}, InvalidLength);

    R other(hex("ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff").data());
    // The first byte already decides: 01 sorts before ff.
    EXPECT_TRUE(reference < other);
    EXPECT_FALSE(other < reference);
    other = reference;
    EXPECT_TRUE(other == reference);
    // Compares addresses, not contents: after the assignment both hold equal UUIDs in separate
    // objects.
    EXPECT_FALSE(&other.uuid() == &reference.uuid()) << "copies never share the identifier";

    Velmora::Templates::auto_ptr<SimpleDataType> clone = reference.clone();
    // The clone is held as the base type, so the identifier shows that its class was kept.
    EXPECT_EQ(VelmoraTest::identifierOf(*clone), expected);
    EXPECT_EQ(serialized(*clone), hex(targetBytes));
}

} // namespace

TEST(References, StrongReference)
{
    checkReference<StrongReference>(Identifiers::StrongReference);
}

TEST(References, WeakReference)
{
    checkReference<WeakReference>(Identifiers::WeakReference);
}
