// The format chunk both WAVE writers put out: 16 bytes up to 16 bits per
// sample, else the 40-byte extensible form with the PCM sub-format.
#pragma once

#include "Essence/Wave/WaveFormat.h"
#include "Exceptions/Exceptions.h"

#include <cstring>

namespace Velmora {
namespace Essence {
namespace Wave {

inline void putLE16(unsigned char* out, unsigned value)
{
    out[0] = static_cast<unsigned char>(value);
    out[1] = static_cast<unsigned char>(value >> 8);
}

inline void putLE32(unsigned char* out, unsigned int value)
{
    putLE16(out, value & 0xFFFF);
    putLE16(out + 2, value >> 16);
}

// 1 to 4; throws InvalidValue above 32 bits.
inline unsigned short bytesPerSampleOf(unsigned bitsPerSample)
{
    if (bitsPerSample > 32)
        VELMORA_THROW(InvalidValue, "Number of bits per sample is not supported");
    return static_cast<unsigned short>(bitsPerSample <= 8 ? 1 : (bitsPerSample + 7) / 8);
}

inline void requireChannels(unsigned channels)
{
    if (channels == 0)
        VELMORA_THROW(InvalidValue, "A WAVE format needs at least one channel");
}

struct FormatChunkBody {
    unsigned char bytes[sizeof(FormatExtensibleChunk)];
    unsigned int size;
};

// The container width written is blockAlign x 8 / channels, the valid bits
// of the extensible form bitsPerSample; channels must not be 0.
inline FormatChunkBody formatChunkBody(unsigned short formatTag, unsigned short channels,
                                       unsigned int samplesPerSecond, unsigned int avgBytesPerSecond,
                                       unsigned short blockAlign, unsigned short bitsPerSample)
{
    FormatChunkBody body;
    const bool extensible = bitsPerSample > 16;
    body.size = extensible ? 40 : 16;
    putLE16(body.bytes, extensible ? WAVE_FORMAT_EXTENSIBLE : formatTag);
    putLE16(body.bytes + 2, channels);
    putLE32(body.bytes + 4, samplesPerSecond);
    putLE32(body.bytes + 8, avgBytesPerSecond);
    putLE16(body.bytes + 12, blockAlign);
    putLE16(body.bytes + 14, blockAlign * 8u / channels);
    if (extensible) {
        putLE16(body.bytes + 16, 22);
        putLE16(body.bytes + 18, bitsPerSample);
        putLE32(body.bytes + 20, 0);
        std::memcpy(body.bytes + 24, FORMAT_EXTENSIBLE_PCM_LABEL, 16);
    }
    return body;
}

} // namespace Wave
} // namespace Essence
} // namespace Velmora
