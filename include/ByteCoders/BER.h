// BER length fields of KLV triplets: 1 to 9 bytes.
#pragma once

namespace Velmora {
namespace ByteCoders {

// Writes value in exactly size bytes (1 to 9). Throws Exceptions::InvalidFormat
// "Invalid BER size" for another size or a value that the size cannot hold
// (size 1 holds 0 to 127); nothing is written then.
void codeBER(unsigned long long value, unsigned char size, unsigned char* out);

// The smallest size that holds value (1 to 9).
unsigned char calculateBERSize(unsigned long long value);

// Total size of the field whose first byte is given, that byte included
// (1 to 127). 0x80 and 0xff throw Exceptions::InvalidFormat.
unsigned char decodeBERSize(unsigned char first);

// Decodes a field of size bytes as decodeBERSize gave it; sets and returns value.
unsigned long long decodeBER(const unsigned char* data, unsigned char size, unsigned long long& value);

} // namespace ByteCoders
} // namespace Velmora
