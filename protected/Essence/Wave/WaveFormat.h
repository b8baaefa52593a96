// The records of a WAVE format chunk, laid out as in the file (all numbers
// little-endian), and the PCM sub-format of the extensible record.
#pragma once

namespace Velmora {
namespace Essence {
namespace Wave {

#pragma pack(push, 1)

struct FormatBaseChunk {
    unsigned short formatTag;
    unsigned short channels;
    unsigned int samplesPerSecond;
    unsigned int avgBytesPerSecond;
    unsigned short blockAlign;
};

struct FormatPCMChunk : FormatBaseChunk {
    unsigned short bitsPerSample;
};

struct FormatExtensibleChunk : FormatPCMChunk {
    unsigned short extensionSize;
    unsigned short validBitsPerSample;
    unsigned int channelMask;
    unsigned char subFormat[16];
};

#pragma pack(pop)

static_assert(sizeof(FormatBaseChunk) == 14, "format record as in the file");
static_assert(sizeof(FormatPCMChunk) == 16, "format record as in the file");
static_assert(sizeof(FormatExtensibleChunk) == 40, "format record as in the file");

const unsigned short WAVE_FORMAT_PCM = 1;
const unsigned short WAVE_FORMAT_IEEE_FLOAT = 3;
const unsigned short WAVE_FORMAT_ALAW = 6;
const unsigned short WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// KSDATAFORMAT_SUBTYPE_PCM as stored in the file.
extern const unsigned char FORMAT_EXTENSIBLE_PCM_LABEL[16];

// The record from the first size bytes of a chunk (at most its own size);
// fields beyond size stay zero. Independent of the host's byte order.
FormatExtensibleChunk decodeFormatChunk(const unsigned char* bytes, unsigned long long size);

} // namespace Wave
} // namespace Essence
} // namespace Velmora
