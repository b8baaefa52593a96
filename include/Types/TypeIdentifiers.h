// The kinds of property value the library knows, their names and sizes.
#pragma once

namespace Velmora {
namespace Types {
namespace Identifiers {

// Fixed underlying type: any int converts without undefined behaviour, so a
// value from outside can be tested before use.
enum Identifier : int {
    Array = 0,
    Batch = 1,
    Boolean = 2,
    DataStream = 3,
    DUMMY_TO_REPLACE_EDIT_RATE = 4,
    Int16 = 5,
    Int32 = 6,
    Int64 = 7,
    Int8 = 8,
    ISO7bitCharString = 9,
    Key = 10,
    Length = 11,
    LocalTag = 12,
    Position = 13,
    ProductVersionType = 14,
    Rational = 15,
    TimestampType = 16,
    UInt16 = 17,
    UInt32 = 18,
    UInt64 = 19,
    UInt8 = 20,
    UMID32 = 21,
    UMID64 = 22,
    UL = 23,
    Unknown = 24,
    UTF16 = 25,
    UTF16CharString = 26,
    UUID = 27,
    VersionType = 28,
    StrongReference = 29,
    WeakReference = 30,
    DeltaEntryType = 31,
    IndexEntryType = 32,
    Orientation = 33,
    RGBALayout = 34,
    SignalStandard = 35,
    DataValue = 36,
    J2KPictureComponentType = 37,
    J2KCodingStyleDefault = 38,
    J2KQuantisationDefault = 39
};

// Fixed byte size of the type. Throws Exceptions::InvalidType for a type of
// variable size and for a value outside the enumeration.
int typeSize(Identifier type);

// Zero-terminated wide name of the type, owned by the library. Throws
// Exceptions::InvalidType for a value outside the enumeration.
const unsigned short* identifierToString(Identifier type);

// Type of a wide name; Unknown for an empty, null or unrecognised name.
// "J2KPictureComponent" is accepted for J2KPictureComponentType.
Identifier stringToIdentifier(const unsigned short* name);

} // namespace Identifiers
} // namespace Types
} // namespace Velmora
