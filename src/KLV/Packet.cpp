/*
 * Holds one triplet read from a source: its key, the size of its length field, a Value bounded to
 * the payload and the source offset of the key. The constructor needs the source to stand on the
 * first value byte, because Value takes its start from the current position. Destroying a packet
 * moves the source past what was left unread.
 */
#include "KLV/Packet.h"

#include "Exceptions/Exceptions.h"

#include <cstdio>
#include <limits>

namespace Velmora {
namespace KLV {

struct Packet::Impl {
    VELMORA_CLASS_ALLOCATION

    Impl(const Key& k, unsigned char ber, unsigned long long length, DataIO::DataSource& source,
         unsigned long long offset)
        : key(k), berLength(ber), value(source, length), keyOffset(offset)
    {
    }

    // Destroyed in reverse order: the value (skipping its rest) before the key.
    Key key;
    unsigned char berLength;
    Value value;
    unsigned long long keyOffset;
};

Packet::Packet(const Key& key, unsigned char berLength, unsigned long long length, DataIO::DataSource& source,
               unsigned long long keyOffset)
    : impl_(nullptr)
{
    // klvLength() must not wrap.
    if (length > std::numeric_limits<unsigned long long>::max() - 16 - berLength) {
        char message[160];
        std::snprintf(message, sizeof message, "KLV length 0x%llx of the triplet at offset 0x%llx is too large",
                      length, keyOffset);
        VELMORA_THROW(InvalidLength, message);
    }
    // Value can still refuse the length when its end offset would wrap; new then frees the memory
    // itself.
    impl_ = new Impl(key, berLength, length, source, keyOffset);
}

Packet::~Packet()
{
    delete impl_;
}

const Key& Packet::key() const
{
    return impl_->key;
}

void Packet::key(const Key& key)
{
    impl_->key = key;
}

unsigned char Packet::berLength() const
{
    return impl_->berLength;
}

unsigned long long Packet::length() const
{
    return impl_->value.totalLength();
}

unsigned long long Packet::klvLength() const
{
    // Key, length field and value together: a berLength of 4 and a length of 100 give 120.
    return 16ull + impl_->berLength + impl_->value.totalLength();
}

Value& Packet::value()
{
    return impl_->value;
}

const Value& Packet::value() const
{
    return impl_->value;
}

unsigned long long Packet::keyAbsoluteOffset() const
{
    return impl_->keyOffset;
}

} // namespace KLV
} // namespace Velmora
