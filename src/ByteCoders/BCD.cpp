#include "ByteCoders/BCD.h"

namespace Velmora {
namespace ByteCoders {

void encodeBCD(unsigned char* out, int value)
{
    // Negative values are not used by the library; code their magnitude.
    unsigned int v = value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
    for (int k = 0; k < 4; ++k) {
        unsigned int low = v % 10;
        v /= 10;
        unsigned int high = v % 10;
        v /= 10;
        out[k] = static_cast<unsigned char>(high * 16 + low);
    }
}

int decodeBCD(const unsigned char* data, unsigned short digits, int& value)
{
    // Unsigned arithmetic: more than nine digits wrap instead of overflowing.
    unsigned int v = 0;
    unsigned int power = 1;
    for (unsigned int j = 0; j < digits; ++j) {
        unsigned char byte = data[j / 2];
        unsigned int nibble = (j % 2 == 0) ? (byte & 0x0f) : (byte >> 4);
        v += nibble * power;
        power *= 10;
    }
    value = static_cast<int>(v);
    return value;
}

} // namespace ByteCoders
} // namespace Velmora
