// Packed decimal digits: units in the low nibble of the first byte.
#pragma once

namespace Velmora {
namespace ByteCoders {

// Writes the eight low decimal digits of value into 4 bytes.
void encodeBCD(unsigned char* out, int value);

// Reads digits nibbles (low nibble first); sets and returns value.
int decodeBCD(const unsigned char* data, unsigned short digits, int& value);

} // namespace ByteCoders
} // namespace Velmora
