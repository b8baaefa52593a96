// The 4-byte header of an SMPTE 302M audio packet: the packet's data size,
// the channel count, the channel identification and the bits per sample.
#pragma once

#include "Platform/Memory.h"

namespace Velmora {
namespace Essence {
namespace AES3 {
namespace S302M {

class Header {
public:
    VELMORA_CLASS_ALLOCATION

    Header();
    // Copies 4 bytes.
    explicit Header(const unsigned char* bytes);
    Header(const Header& other) = default;
    Header& operator=(const Header& other) = default;

    static unsigned long long size() { return 4; }
    void serialize(unsigned char* destination) const;
    const unsigned char* rawBuffer() const { return bytes_; }

    // Bytes of data words that follow the header.
    unsigned short audioPacketSize() const;
    void audioPacketSize(unsigned short value);
    // 2, 4, 6 or 8; the setter ignores any other count.
    unsigned char numberOfChannels() const;
    void numberOfChannels(unsigned char value);
    unsigned char channelIdentification() const;
    void channelIdentification(unsigned char value);
    // 16, 20 or 24; the getter throws InvalidFormat for the invalid code, the
    // setter ignores any other depth.
    unsigned char bitsPerSample() const;
    void bitsPerSample(unsigned char value);

private:
    unsigned char bytes_[4];
};

} // namespace S302M
} // namespace AES3
} // namespace Essence
} // namespace Velmora
