/*
 * Holds a packet header as raw bytes and reads or edits its packed fields in place, so bits
 * outside a setter's field survive a copy in, edit and serialize. From the high bits down come 16
 * bits of size, 2 of channel count, 8 of identification and 2 of depth.
 */
#include "Essence/AES3/S302MHeader.h"

#include "Exceptions/Exceptions.h"

#include <cstring>

namespace Velmora {
namespace Essence {
namespace AES3 {
namespace S302M {

Header::Header() : bytes_() {}

Header::Header(const unsigned char* bytes)
{
    std::memcpy(bytes_, bytes, sizeof(bytes_));
}

void Header::serialize(unsigned char* destination) const
{
    std::memcpy(destination, bytes_, sizeof(bytes_));
}

unsigned short Header::audioPacketSize() const
{
    return static_cast<unsigned short>(bytes_[0] << 8 | bytes_[1]);
}

void Header::audioPacketSize(unsigned short value)
{
    bytes_[0] = static_cast<unsigned char>(value >> 8);
    bytes_[1] = static_cast<unsigned char>(value);
}

unsigned char Header::numberOfChannels() const
{
    return static_cast<unsigned char>(2 + 2 * (bytes_[2] >> 6));
}

void Header::numberOfChannels(unsigned char value)
{
    // An unsupported count leaves the header unchanged; 6 is stored as code 2.
    if (value != 2 && value != 4 && value != 6 && value != 8)
        return;
    bytes_[2] = static_cast<unsigned char>((bytes_[2] & 0x3F) | ((value / 2 - 1) << 6));
}

unsigned char Header::channelIdentification() const
{
    return static_cast<unsigned char>((bytes_[2] & 0x3F) << 2 | bytes_[3] >> 6);
}

void Header::channelIdentification(unsigned char value)
{
    // The field straddles two bytes: 0xAB puts 0x2A in the low six bits here and 3 in the top two
    // bits of the next byte.
    bytes_[2] = static_cast<unsigned char>((bytes_[2] & 0xC0) | value >> 2);
    bytes_[3] = static_cast<unsigned char>((bytes_[3] & 0x3F) | (value & 3) << 6);
}

unsigned char Header::bitsPerSample() const
{
    const int code = bytes_[3] >> 4 & 3;
    // Code 3 would compute to 28 bits.
    if (code == 3)
        VELMORA_THROW(InvalidFormat, "AES3 S302M stream contains an invalid number of bits per sample");
    return static_cast<unsigned char>(16 + 4 * code);
}

void Header::bitsPerSample(unsigned char value)
{
    if (value != 16 && value != 20 && value != 24)
        return;
    bytes_[3] = static_cast<unsigned char>((bytes_[3] & 0xCF) | ((value - 16) / 4) << 4);
}

} // namespace S302M
} // namespace AES3
} // namespace Essence
} // namespace Velmora
