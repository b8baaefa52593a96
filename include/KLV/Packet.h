// One KLV triplet: its key, BER size, key offset and value window.
#pragma once

#include "KLV/Key.h"
#include "KLV/Value.h"

namespace Velmora {
namespace KLV {

class Packet {
public:
    VELMORA_CLASS_ALLOCATION

    // The value starts at source.absoluteOffset(). A triplet whose size or
    // end passes the largest 64-bit offset throws Exceptions::InvalidLength.
    Packet(const Key& key, unsigned char berLength, unsigned long long length, DataIO::DataSource& source,
           unsigned long long keyOffset);
    // Skips the unread rest of the value; never throws.
    ~Packet();
    Packet(const Packet&) = delete;
    Packet& operator=(const Packet&) = delete;

    const Key& key() const;
    void key(const Key& key);
    unsigned char berLength() const;
    unsigned long long length() const;
    // 16 + berLength + length.
    unsigned long long klvLength() const;
    Value& value();
    const Value& value() const;
    unsigned long long keyAbsoluteOffset() const;

private:
    struct Impl;
    Impl* impl_;
};

} // namespace KLV
} // namespace Velmora
