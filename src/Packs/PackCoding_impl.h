// Helpers shared by the pack and index segment writers and readers.
#pragma once

#include "DataIO/DataSink.h"
#include "Exceptions/Exceptions.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"

#include <string>

namespace Velmora {
namespace Packs {
namespace Detail {

// True when a BER field of size bytes (1 to 9) can hold value.
inline bool berFieldHolds(unsigned long long value, unsigned char size)
{
    if (size == 0 || size > 9)
        return false;
    if (size == 1)
        return value < 0x80;
    if (size == 9)
        return true;
    return (value >> (8 * (size - 1))) == 0;
}

// "<what>: the value length N does not fit in a BER length of S bytes".
inline std::string berFieldMessage(const char* what, unsigned long long length, unsigned char size)
{
    return std::string(what) + ": the value length " + std::to_string(length) +
           " does not fit in a BER length of " + std::to_string(static_cast<unsigned>(size)) + " bytes";
}

// Collects serialized bytes in one growing array; used to write a whole
// structure with one call to the caller's sink and to gather diagnostics.
class ByteVectorSink : public DataIO::DataSink {
public:
    VELMORA_CLASS_ALLOCATION

    void write(const unsigned char* buffer, unsigned long long howMuch) override
    {
        bytes.insert(bytes.end(), buffer, buffer + howMuch);
    }
    unsigned long long absoluteOffset() const override { return bytes.size(); }

    Templates::vector<unsigned char> bytes;
};

inline void putBigEndian(unsigned char* out, unsigned long long value, unsigned int size)
{
    for (unsigned int i = 0; i < size; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * (size - 1 - i)));
}

inline unsigned long long getBigEndian(const unsigned char* in, unsigned int size)
{
    unsigned long long value = 0;
    for (unsigned int i = 0; i < size; ++i)
        value = (value << 8) | in[i];
    return value;
}

} // namespace Detail
} // namespace Packs
} // namespace Velmora
