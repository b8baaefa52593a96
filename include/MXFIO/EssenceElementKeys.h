// Essence element keys of the generic container and the track numbers that
// name them: key bytes 12 to 15, big-endian.
#pragma once

#include "KLV/Key.h"
#include "Types/Integers.h"
#include "Types/UniversalLabel.h"

namespace Velmora {
namespace MXFIO {

unsigned int key2TrackNumber(const KLV::Key& key);

// The system-item prefix when the first byte of the number is 0x04 (item
// type system item), else the essence-element prefix.
KLV::Key trackNumber2Key(const Types::UInt32& trackNumber);

// True for the picture, sound and data definitions.
bool isDataDefinitionEssence(const Types::UniversalLabel& dataDefinition);

// FF.FF.FF.FF.FF.FF.FF.FF.FC.F8.FF.FF.FF.00.FF.FF: ignores the element count
// (byte 13) and the low version bits of bytes 8 and 9.
const Types::UniversalLabel& elementMatchMask();

// True when the two keys name the same element under elementMatchMask.
bool matchesElementKey(const KLV::Key& a, const KLV::Key& b);

} // namespace MXFIO
} // namespace Velmora
