// Text forms of fixed-size identifiers: dotted hexadecimal, "0x"
// hexadecimal, RFC 4122 groups and object identifier arcs. Parsers write
// into out as they go; when they throw, what was written stays written.
#pragma once

#include "Templates/Containers.h"

namespace Velmora {
namespace KLV {

// Two lower-case digits per byte joined by ".".
Templates::wstring toStringDottedHexadecimal(const unsigned char* bytes, unsigned short size);
// Two digits per byte, one separator character of any kind between bytes.
void loadFromStringDottedHexadecimal(const unsigned short* text, unsigned char* out, unsigned int size);

// "0x" and two digits per byte.
Templates::wstring toStringHexadecimal(const unsigned char* bytes, unsigned short size);
void loadFromStringHexadecimal(const unsigned short* text, unsigned char* out, unsigned int size);

// Digit pairs with "-" after each byte index listed in positions (ascending).
Templates::wstring toStringRFC4122(const unsigned char* bytes, unsigned short size,
                                   const unsigned char* positions, unsigned short count);
void loadFromStringRFC4122(const unsigned short* text, unsigned char* out, unsigned int size,
                           const unsigned char* positions, unsigned short count);

// The arcCount prefix arcs, then "." and the decimal value of each byte from
// index first on; trailing zero bytes are left out.
Templates::wstring toStringOID(const unsigned char* bytes, const unsigned char* arcs, unsigned short arcCount,
                               unsigned short first, unsigned short size);
// Checks the prefix arcs, copies the prefixLength prefix bytes to out and
// fills the rest from the following arcs, zero once the text is used up.
void loadFromStringOID(const unsigned short* text, unsigned char* out, unsigned int size,
                       const unsigned char* arcs, unsigned short arcCount, const unsigned char* prefix,
                       unsigned short prefixLength);

} // namespace KLV
} // namespace Velmora
