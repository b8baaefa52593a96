/*
 * Maps type identifiers to names and byte sizes, and names back to identifiers, from one static
 * table. An identifier is used directly as the row index, so the rows must follow the order of the
 * enumeration. Lookups by identifier go through entry, which throws for a value outside the table;
 * lookups by name return Unknown instead of throwing.
 */
#include "Types/TypeIdentifiers.h"

#include "Exceptions/Exceptions.h"
#include "Templates/WideText.h"

namespace Velmora {
namespace Types {
namespace Identifiers {

namespace {

// Must equal the number of rows: a missing row would leave a null name, which equal would
// dereference.
const int IDENTIFIER_COUNT = 40;
// Cannot clash with a real size, since those are positive.
const int VARIABLE = -1;

struct Entry {
    const unsigned short* name;
    int size;
};

// In value order.
const Entry* table()
{
    static const Entry entries[IDENTIFIER_COUNT] = {
        {VELMORA_W("Array"), VARIABLE},
        {VELMORA_W("Batch"), VARIABLE},
        {VELMORA_W("Boolean"), 1},
        {VELMORA_W("DataStream"), VARIABLE},
        {VELMORA_W("DUMMY_TO_REPLACE_EDIT_RATE"), VARIABLE},
        {VELMORA_W("Int16"), 2},
        {VELMORA_W("Int32"), 4},
        {VELMORA_W("Int64"), 8},
        {VELMORA_W("Int8"), 1},
        {VELMORA_W("ISO7bitCharString"), VARIABLE},
        {VELMORA_W("Key"), 16},
        {VELMORA_W("Length"), 8},
        {VELMORA_W("LocalTag"), 2},
        {VELMORA_W("Position"), 8},
        {VELMORA_W("ProductVersionType"), 10},
        {VELMORA_W("Rational"), 8},
        {VELMORA_W("TimestampType"), 8},
        {VELMORA_W("UInt16"), 2},
        {VELMORA_W("UInt32"), 4},
        {VELMORA_W("UInt64"), 8},
        {VELMORA_W("UInt8"), 1},
        {VELMORA_W("UMID32"), 32},
        {VELMORA_W("UMID64"), 64},
        {VELMORA_W("UL"), 16},
        {VELMORA_W("Unknown"), VARIABLE},
        {VELMORA_W("UTF16"), 2},
        {VELMORA_W("UTF16CharString"), VARIABLE},
        {VELMORA_W("UUID"), 16},
        {VELMORA_W("VersionType"), 2},
        {VELMORA_W("StrongReference"), 16},
        {VELMORA_W("WeakReference"), 16},
        {VELMORA_W("DeltaEntryType"), VARIABLE},
        {VELMORA_W("IndexEntryType"), VARIABLE},
        {VELMORA_W("Orientation"), 1},
        {VELMORA_W("RGBALayout"), 16},
        {VELMORA_W("SignalStandard"), 1},
        {VELMORA_W("DataValue"), VARIABLE},
        {VELMORA_W("J2KPictureComponentType"), 3},
        {VELMORA_W("J2KCodingStyleDefault"), VARIABLE},
        {VELMORA_W("J2KQuantisationDefault"), VARIABLE},
    };
    return entries;
}

const Entry& entry(Identifier type)
{
    // Checked at run time because a cast can turn an arbitrary integer into an Identifier.
    if (type < 0 || type >= IDENTIFIER_COUNT)
        VELMORA_THROW(InvalidType, "Type identifier outside the known types.");
    return table()[type];
}

bool equal(const unsigned short* a, const unsigned short* b)
{
    // Testing only a for the end is enough: if b ends first, the characters differ and the loop
    // stops. Int against Int8 stops at the terminator and the 8, so they are unequal.
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

} // namespace

int typeSize(Identifier type)
{
    int size = entry(type).size;
    // Callers must be ready for the exception: Boolean gives 1, but Array throws.
    if (size == VARIABLE)
        VELMORA_THROW(InvalidType, VELMORA_W("Type has a variable size."));
    return size;
}

const unsigned short* identifierToString(Identifier type)
{
    return entry(type).name;
}

Identifier stringToIdentifier(const unsigned short* name)
{
    if (name == nullptr || name[0] == 0)
        return Unknown;
    // The value class's own name is accepted beside the type's name.
    if (equal(name, VELMORA_W("J2KPictureComponent")))
        return J2KPictureComponentType;
    const Entry* entries = table();
    for (int i = 0; i < IDENTIFIER_COUNT; ++i) {
        // The row index is the identifier. A name that is not found gives Unknown, the same result
        // as the name Unknown itself.
        if (equal(name, entries[i].name))
            return static_cast<Identifier>(i);
    }
    return Unknown;
}

} // namespace Identifiers
} // namespace Types
} // namespace Velmora
