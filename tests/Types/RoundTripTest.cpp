// Every value class: bytes -> factory -> identifier -> the same bytes, and a
// clone of the same class with the same bytes.
#include "Types/Collection.h"
#include "Types/SimpleDataType.h"
#include "ValueCases.h"

#include <gtest/gtest.h>
#include <set>

using namespace Velmora::Types;
using VelmoraTest::hex;
using VelmoraTest::identifierOf;
using VelmoraTest::serialized;
using VelmoraTest::valueCases;

TEST(RoundTrip, EveryValueClassSerializesBackToItsBytes)
{
    // Collects the distinct identifiers, so several cases for one class count once. A class
    // without a case makes the final count too small.
    std::set<int> seen;
    for (const VelmoraTest::ValueCase& c : valueCases) {
        SCOPED_TRACE(c.name);
        Velmora::Templates::auto_ptr<BaseType> value = VelmoraTest::makeValue(c);
        // This must be an ASSERT, which ends the test on null, because the lines below dereference
        // the pointer.
        ASSERT_NE(value.get(), nullptr);
        EXPECT_EQ(identifierOf(*value), c.type);
        seen.insert(identifierOf(*value));
        EXPECT_EQ(serialized(*value), hex(c.bytes));

        // isCollection picks the branch and with it an unchecked downcast, so it has to agree with
        // the real class of the value.
        if (VelmoraTest::isCollection(c)) {
            const Collection& collection = static_cast<const Collection&>(*value);
            EXPECT_EQ(collection.serializedSize(), hex(c.bytes).size());
            Velmora::Templates::auto_ptr<Collection> copy = collection.clone();
            EXPECT_EQ(identifierOf(*copy), c.type);
            EXPECT_EQ(serialized(*copy), hex(c.bytes));
        } else {
            const SimpleDataType& simple = static_cast<const SimpleDataType&>(*value);
            // The range ends at serializedSize, so for simple values the raw buffer must hold the
            // same bytes that serialization writes.
            std::vector<unsigned char> raw(simple.rawBuffer(), simple.rawBuffer() + simple.serializedSize());
            EXPECT_EQ(raw, hex(c.bytes));
            Velmora::Templates::auto_ptr<SimpleDataType> copy = simple.clone();
            EXPECT_EQ(identifierOf(*copy), c.type);
            EXPECT_EQ(serialized(*copy), hex(c.bytes));
            // The clone needs its own buffer. A value without a buffer would fail here, since two
            // null pointers are equal, so a case for a class that keeps none when empty needs at
            // least one byte.
            EXPECT_NE(copy->rawBuffer(), simple.rawBuffer());
        }
    }
    // 36 classes: every identifier except the placeholder, Key and the two
    // index entry kinds.
    EXPECT_EQ(seen.size(), 36u);
}
