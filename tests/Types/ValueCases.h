// One serialized value of every value class, made through the value factory.
#pragma once

#include "Templates/auto_ptr.h"
#include "TestSupport.h"
#include "Types/Collection.h"
#include "Types/Factories/BaseTypeFactory.h"
#include "Types/SimpleDataType.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>

namespace VelmoraTest {

// The name is more than a label for messages: the visitor test compares it with the class name its
// visitor records, so it must be spelled exactly like the class.
struct ValueCase {
    const char* name;
    // Can be spelled differently from the class: ISO7String goes with ISO7bitCharString and
    // ProductVersion with ProductVersionType.
    Velmora::Types::Identifiers::Identifier type;
    // For Array and Batch: the type of their elements.
    Velmora::Types::Identifiers::Identifier elementType;
    // Hex text for exactly one value, since makeValue reports leftover bytes. Array and Batch
    // start with a four-byte count and a four-byte element size: the Batch row says 3 elements of
    // 4 bytes, and 12 bytes follow.
    const char* bytes;
};

// A macro rather than a constant, because only string literals are joined when written side by
// side in the table.
#define VELMORA_UL "06 0e 2b 34 04 01 01 01 0d 01 02 01 00 00 00 00"
// Sixteen bytes. One copy after a 16-byte start makes the 32 bytes of the UMID32 row, and three
// copies make the 64 of UMID64.
#define VELMORA_ID "01 23 ab cd 00 00 11 11 88 88 01 23 45 67 89 ab"

namespace Id = Velmora::Types::Identifiers;

// Every class once; the identifier is the one GetIdentifierVisitor reports.
const ValueCase valueCases[] = {
    {"Array", Id::Array, Id::UL, "00 00 00 02 00 00 00 10 " VELMORA_UL " " VELMORA_ID},
    {"Batch", Id::Batch, Id::UInt32, "00 00 00 03 00 00 00 04 00 00 00 01 00 00 00 02 ff ff ff ff"},
    {"Boolean", Id::Boolean, Id::Unknown, "02"},
    {"DataStream", Id::DataStream, Id::Unknown, "de ad be ef"},
    {"Int16", Id::Int16, Id::Unknown, "ff fe"},
    {"Int32", Id::Int32, Id::Unknown, "80 00 00 01"},
    {"Int64", Id::Int64, Id::Unknown, "ff ff ff ff ff ff ff fe"},
    {"Int8", Id::Int8, Id::Unknown, "80"},
    {"ISO7String", Id::ISO7bitCharString, Id::Unknown, "61 62 63 00"},
    {"Length", Id::Length, Id::Unknown, "00 00 00 00 00 00 01 2c"},
    {"LocalTag", Id::LocalTag, Id::Unknown, "3c 0a"},
    {"Position", Id::Position, Id::Unknown, "ff ff ff ff ff ff ff ff"},
    {"ProductVersion", Id::ProductVersionType, Id::Unknown, "00 01 00 02 00 03 01 2c 00 01"},
    {"Rational", Id::Rational, Id::Unknown, "00 00 00 03 00 00 00 06"},
    {"Timestamp", Id::TimestampType, Id::Unknown, "07 e8 02 1d 17 3b 3b f9"},
    {"UInt16", Id::UInt16, Id::Unknown, "01 00"},
    {"UInt32", Id::UInt32, Id::Unknown, "00 00 01 00"},
    {"UInt64", Id::UInt64, Id::Unknown, "80 00 00 00 00 00 00 00"},
    {"UInt8", Id::UInt8, Id::Unknown, "ff"},
    {"UMID32", Id::UMID32, Id::Unknown,
     "06 0a 2b 34 01 01 01 05 01 01 0d 12 13 00 00 00 " VELMORA_ID},
    {"UMID64", Id::UMID64, Id::Unknown,
     "06 0a 2b 34 01 01 01 05 01 01 0d 22 33 00 00 00 " VELMORA_ID " " VELMORA_ID " " VELMORA_ID},
    {"UniversalLabel", Id::UL, Id::Unknown, VELMORA_UL},
    {"Unknown", Id::Unknown, Id::Unknown, "00 01 02"},
    {"UTF16", Id::UTF16, Id::Unknown, "00 e9"},
    {"UTF16String", Id::UTF16CharString, Id::Unknown, "00 53 00 6f 00 00"},
    {"UUID", Id::UUID, Id::Unknown, VELMORA_ID},
    {"VersionType", Id::VersionType, Id::Unknown, "01 02"},
    {"StrongReference", Id::StrongReference, Id::Unknown, VELMORA_ID},
    {"WeakReference", Id::WeakReference, Id::Unknown, VELMORA_ID},
    {"Orientation", Id::Orientation, Id::Unknown, "ff"},
    {"RGBALayout", Id::RGBALayout, Id::Unknown, "52 08 47 08 42 08 41 08 00 00 00 00 00 00 00 00"},
    {"SignalStandard", Id::SignalStandard, Id::Unknown, "04"},
    {"DataValue", Id::DataValue, Id::Unknown, "00"},
    {"J2KPictureComponent", Id::J2KPictureComponentType, Id::Unknown, "07 01 02"},
    {"J2KCodingStyleDefault", Id::J2KCodingStyleDefault, Id::Unknown, "01 00 01 02 03 05 04 04 00 01 77"},
    {"J2KQuantisationDefault", Id::J2KQuantisationDefault, Id::Unknown, "22 40 48 48"},
};

#undef VELMORA_UL
#undef VELMORA_ID

// Decides which create call makeValue uses. The rows for other classes hold Unknown as their
// element type, and it is not read.
inline bool isCollection(const ValueCase& c)
{
    return c.type == Id::Array || c.type == Id::Batch;
}

// The value of a case, read by the factory; the whole of its bytes is used.
inline Velmora::Templates::auto_ptr<Velmora::Types::BaseType> makeValue(const ValueCase& c)
{
    using Velmora::Types::Factories::BaseTypeFactory;
    // Local to this function, so the value returned must not depend on it afterwards.
    ValueOver source(hex(c.bytes));
    // Both branches release the factory's pointer into this one, so that the object has a single
    // owner and the caller gets a plain BaseType whichever overload made it.
    Velmora::Templates::auto_ptr<Velmora::Types::BaseType> made;
    if (isCollection(c))
        made.reset(BaseTypeFactory::instance().create(source.value(), c.type, c.elementType).release());
    else
        made.reset(BaseTypeFactory::instance().create(source.value(), c.type).release());
    // Does not stop the function: the value is still returned after a failure, and the case name
    // tells which row is wrong.
    EXPECT_EQ(source.value().remaining(), 0u) << c.name << ": bytes left unread";
    return made;
}

} // namespace VelmoraTest
