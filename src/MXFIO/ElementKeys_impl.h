// What the element readers and the essence reader share about element keys
// beyond the generic container's: a track number compared without the
// element count byte, and the keys that name their track by their last four
// bytes without being generic-container keys.
#pragma once

#include "KLV/Key.h"

namespace Velmora {
namespace MXFIO {
namespace ElementKeys {

// Byte 13 (the element count) does not tell elements apart.
inline unsigned int withoutElementCount(unsigned int trackNumber) { return trackNumber & 0xFF00FFFFu; }

// A key of one item of the SMPTE registry (category 1) other than fill:
// essence under a private key (06.0e.2b.34.01.02.01.05.0e.09...) or under
// a key version no generic container names still carries its track number
// in its last four bytes.
inline bool namesTrackByNumber(const KLV::Key& key)
{
    const unsigned char* k = key.rawBuffer();
    return k[0] == 0x06 && k[1] == 0x0e && k[2] == 0x2b && k[3] == 0x34 && k[4] == 0x01 && !KLV::isFillItem(key);
}

} // namespace ElementKeys
} // namespace MXFIO
} // namespace Velmora
