/*
 * Converts between a 32-bit track number and the 16-byte key of its essence element, and compares
 * such keys under a mask. The number sits in the last four key bytes, so a key built from a number
 * gives that number back, while the first twelve bytes are lost on the way to a number.
 */
#include "MXFIO/EssenceElementKeys.h"

#include "Metadata/Structural/PackageHelpers.h"
#include "Templates/WideText.h"

#include <cstring>

namespace Velmora {
namespace MXFIO {

namespace {

const unsigned char ESSENCE_PREFIX[12] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x02, 0x01, 0x01, 0x0d, 0x01, 0x03, 0x01};
const unsigned char SYSTEM_ITEM_PREFIX[12] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01, 0x01, 0x0d, 0x01, 0x03, 0x01};
const unsigned char SYSTEM_ITEM_TYPE = 0x04;

} // namespace

unsigned int key2TrackNumber(const KLV::Key& key)
{
    return (static_cast<unsigned int>(key[12]) << 24) | (static_cast<unsigned int>(key[13]) << 16) |
           (static_cast<unsigned int>(key[14]) << 8) | static_cast<unsigned int>(key[15]);
}

KLV::Key trackNumber2Key(const Types::UInt32& trackNumber)
{
    unsigned int number = trackNumber.value();
    unsigned char bytes[16];
    bytes[12] = static_cast<unsigned char>(number >> 24);
    bytes[13] = static_cast<unsigned char>(number >> 16);
    bytes[14] = static_cast<unsigned char>(number >> 8);
    bytes[15] = static_cast<unsigned char>(number);
    // Needs byte 12 already written, since it selects the prefix: 0x04010100 gets the system
    // item's, 0x15010500 the essence one.
    std::memcpy(bytes, bytes[12] == SYSTEM_ITEM_TYPE ? SYSTEM_ITEM_PREFIX : ESSENCE_PREFIX, 12);
    return KLV::Key(bytes);
}

bool isDataDefinitionEssence(const Types::UniversalLabel& dataDefinition)
{
    return Metadata::Structural::isEssenceDataDefinition(dataDefinition);
}

// Ignores byte 13 and the low bits of bytes 8 and 9, so keys differing only there match.
const Types::UniversalLabel& elementMatchMask()
{
    // Built on first use; a function-local static is initialised once.
    static const Types::UniversalLabel mask(
        VELMORA_W("FF.FF.FF.FF.FF.FF.FF.FF.FC.F8.FF.FF.FF.00.FF.FF"), Types::DOTTED_HEX);
    return mask;
}

bool matchesElementKey(const KLV::Key& a, const KLV::Key& b)
{
    return Types::compareMasked(Types::UniversalLabel(a), Types::UniversalLabel(b), elementMatchMask());
}

} // namespace MXFIO
} // namespace Velmora
