/*
 * Checks the mapping between type identifiers, their names and their sizes in bytes. One table
 * holds the expected values for the whole enumeration, and the first test walks it in all
 * directions: number, name, name back to identifier, and size. The other tests cover what lies
 * outside the table, where parsing answers Unknown but size and name lookups throw InvalidType.
 */
#include "Exceptions/Exceptions.h"
#include "TestSupport.h"
#include "Types/TypeIdentifiers.h"

#include <gtest/gtest.h>

using namespace Velmora::Types::Identifiers;
using Velmora::Exceptions::InvalidType;
using VelmoraTest::N;
using VelmoraTest::W;

namespace {

// Marks types for which typeSize must throw. It is used in this table only and is not a value
// typeSize is expected to return.
const int VARIABLE = -1;

struct Case {
    Identifier type;
    const char* name;
    int size;
};

// The order is part of the test: an entry's position must equal the number of its identifier, as
// with Array at 0 and Boolean at 2. A new identifier has to be entered at its own position, and
// the count of 40 used below adjusted.
const Case cases[] = {
    {Array, "Array", VARIABLE},
    {Batch, "Batch", VARIABLE},
    {Boolean, "Boolean", 1},
    {DataStream, "DataStream", VARIABLE},
    {DUMMY_TO_REPLACE_EDIT_RATE, "DUMMY_TO_REPLACE_EDIT_RATE", VARIABLE},
    {Int16, "Int16", 2},
    {Int32, "Int32", 4},
    {Int64, "Int64", 8},
    {Int8, "Int8", 1},
    {ISO7bitCharString, "ISO7bitCharString", VARIABLE},
    {Key, "Key", 16},
    {Length, "Length", 8},
    {LocalTag, "LocalTag", 2},
    {Position, "Position", 8},
    {ProductVersionType, "ProductVersionType", 10},
    {Rational, "Rational", 8},
    {TimestampType, "TimestampType", 8},
    {UInt16, "UInt16", 2},
    {UInt32, "UInt32", 4},
    {UInt64, "UInt64", 8},
    {UInt8, "UInt8", 1},
    {UMID32, "UMID32", 32},
    {UMID64, "UMID64", 64},
    {UL, "UL", 16},
    {Unknown, "Unknown", VARIABLE},
    {UTF16, "UTF16", 2},
    {UTF16CharString, "UTF16CharString", VARIABLE},
    {UUID, "UUID", 16},
    {VersionType, "VersionType", 2},
    {StrongReference, "StrongReference", 16},
    {WeakReference, "WeakReference", 16},
    {DeltaEntryType, "DeltaEntryType", VARIABLE},
    {IndexEntryType, "IndexEntryType", VARIABLE},
    {Orientation, "Orientation", 1},
    {RGBALayout, "RGBALayout", 16},
    {SignalStandard, "SignalStandard", 1},
    {DataValue, "DataValue", VARIABLE},
    {J2KPictureComponentType, "J2KPictureComponentType", 3},
    {J2KCodingStyleDefault, "J2KCodingStyleDefault", VARIABLE},
    {J2KQuantisationDefault, "J2KQuantisationDefault", VARIABLE},
};

} // namespace

TEST(TypeIdentifiers, NamesSizesAndParsingCoverEveryValue)
{
    // ASSERT ends the test here if the count is wrong, before the loop could index past a shorter
    // table.
    ASSERT_EQ(sizeof cases / sizeof cases[0], 40u);
    for (int i = 0; i < 40; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(static_cast<int>(c.type), i);
        EXPECT_EQ(N(identifierToString(c.type)), c.name);
        // Parsing takes wide text. The temporary made by W lives until the end of the statement,
        // so the pointer stays valid during the call.
        EXPECT_EQ(stringToIdentifier(W(c.name).c_str()), c.type);
        if (c.size == VARIABLE) {
            try {
                typeSize(c.type);
                ADD_FAILURE() << "variable size accepted";
            } catch (const InvalidType& e) {
                EXPECT_EQ(N(e.message()), "Type has a variable size.");
            }
        } else {
            EXPECT_EQ(typeSize(c.type), c.size);
        }
    }
}

// One type has two accepted spellings: the table's name with "Type" at the end and the form
// without it. Otherwise the match is exact, so a different case, a missing last letter or a
// trailing space gives Unknown. As Unknown is also a name of its own, the result alone does not
// tell a failed parse from that text.
TEST(TypeIdentifiers, ParsingIsExactAndFallsBackToUnknown)
{
    struct Text {
        const char* text;
        Identifier expected;
    } texts[] = {
        {"J2KPictureComponent", J2KPictureComponentType},
        {"j2kpicturecomponent", Unknown},
        {"J2KPictureComponentTyp", Unknown},
        {"UInt8 ", Unknown},
        {"uint8", Unknown},
        {"UL", UL},
        {"", Unknown},
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(t.text);
        EXPECT_EQ(stringToIdentifier(W(t.text).c_str()), t.expected);
    }
    // A null pointer is answered like unrecognised text and must not be read.
    EXPECT_EQ(stringToIdentifier(nullptr), Unknown);
}

TEST(TypeIdentifiers, ValuesOutsideTheEnumerationAreRefused)
{
    // The numbers are one below the first identifier, one above the last (39) and one far beyond,
    // so both ends of the range check are covered.
    for (int bad : {-1, 40, 1000}) {
        SCOPED_TRACE(bad);
        Identifier type = static_cast<Identifier>(bad);
        EXPECT_THROW(typeSize(type), InvalidType);
        EXPECT_THROW(identifierToString(type), InvalidType);
    }
}
