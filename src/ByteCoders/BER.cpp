/*
 * Writes and reads lengths in BER form: a value below 0x80 is one byte, otherwise a lead byte with
 * its top bit set tells how many big-endian value bytes follow. Sizes count the lead byte too, so
 * codeBER accepts 1 to 9. A reader passes the first byte to decodeBERSize and then gives the
 * resulting size to decodeBER.
 */
#include "ByteCoders/BER.h"

#include "Exceptions/Exceptions.h"

#include <cstdio>

namespace Velmora {
namespace ByteCoders {

namespace {

// 0x80 would announce no value bytes at all, and BER reserves 0xff, so neither can start a
// definite length.
void checkFirstByte(unsigned char first)
{
    if (first == 0x80 || first == 0xff) {
        char message[32];
        std::snprintf(message, sizeof message, "Invalid BER size: 0x%02x", first);
        VELMORA_THROW(InvalidFormat, message);
    }
}

} // namespace

void codeBER(unsigned long long value, unsigned char size, unsigned char* out)
{
    if (size == 0 || size > 9)
        VELMORA_THROW(InvalidFormat, "Invalid BER size");
    // A value that does not fit would be written as a wrong length.
    if (calculateBERSize(value) > size)
        VELMORA_THROW(InvalidFormat, "Invalid BER size");
    if (size == 1) {
        out[0] = static_cast<unsigned char>(value);
        return;
    }
    out[0] = static_cast<unsigned char>(0x80 | (size - 1));
    // Filling from the last byte back turns spare room into leading zeros: 300 in size 4 becomes
    // 83 00 01 2c.
    for (unsigned char i = size - 1; i >= 1; --i) {
        out[i] = static_cast<unsigned char>(value & 0xff);
        value >>= 8;
    }
}

unsigned char calculateBERSize(unsigned long long value)
{
    if (value < 0x80)
        return 1;
    unsigned char bytes = 0;
    while (value != 0) {
        ++bytes;
        value >>= 8;
    }
    return static_cast<unsigned char>(bytes + 1);
}

unsigned char decodeBERSize(unsigned char first)
{
    checkFirstByte(first);
    if (first < 0x80)
        return 1;
    return static_cast<unsigned char>((first & 0x7f) + 1);
}

unsigned long long decodeBER(const unsigned char* data, unsigned char size, unsigned long long& value)
{
    value = 0;
    checkFirstByte(data[0]);
    if (size == 1) {
        value = data[0];
        return value;
    }
    unsigned long long v = 0;
    for (unsigned char i = 1; i < size; ++i)
        v = (v << 8) | data[i];
    value = v;
    return value;
}

} // namespace ByteCoders
} // namespace Velmora
