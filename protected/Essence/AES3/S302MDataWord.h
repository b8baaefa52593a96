// The data words of SMPTE 302M: the samples of one channel pair, A (the even
// channel) then B, each least significant bit first and followed by its V, U
// and C bits, with the frame bit F after A's and the parity bit P after B's.
// The bits travel most significant bit of each byte first, so once every byte
// is bit-reversed the group reads as one little-endian integer whose bit k is
// travelled bit k.
#pragma once

#include "Platform/Memory.h"

namespace Velmora {
namespace Essence {
namespace AES3 {
namespace S302M {

// Each byte with its bit order reversed.
extern const unsigned char BIT_REVERSAL[256];

template <unsigned Bits>
struct DataWord {
    static_assert(Bits == 16 || Bits == 20 || Bits == 24, "302M carries 16, 20 or 24 bits per sample");

    // 5, 6 or 7 bytes for one channel pair.
    static const unsigned GROUP_BYTES = (2 * Bits + 8) / 8;
    static const unsigned long long SAMPLE_MASK = (1ULL << Bits) - 1;
    static const unsigned B_SHIFT = Bits + 4;
    static const unsigned V_A = Bits, U_A = Bits + 1, C_A = Bits + 2, F = Bits + 3;
    static const unsigned V_B = B_SHIFT + Bits, U_B = V_B + 1, C_B = V_B + 2, P = V_B + 3;

    // The travelled bits of the group at in.
    static unsigned long long load(const unsigned char* in)
    {
        unsigned long long word = 0;
        for (unsigned i = 0; i < GROUP_BYTES; ++i)
            word |= static_cast<unsigned long long>(BIT_REVERSAL[in[i]]) << (8 * i);
        return word;
    }

    static void store(unsigned long long word, unsigned char* out)
    {
        for (unsigned i = 0; i < GROUP_BYTES; ++i)
            out[i] = BIT_REVERSAL[(word >> (8 * i)) & 0xFF];
    }

    static unsigned sampleA(unsigned long long word) { return static_cast<unsigned>(word & SAMPLE_MASK); }
    static unsigned sampleB(unsigned long long word)
    {
        return static_cast<unsigned>((word >> B_SHIFT) & SAMPLE_MASK);
    }
    static bool bit(unsigned long long word, unsigned at) { return (word >> at & 1) != 0; }

    // The group of two samples with their bits; P is left 0.
    static unsigned long long pack(unsigned a, unsigned b, bool f, bool cA, bool uA, bool vA, bool cB, bool uB,
                                   bool vB)
    {
        return (a & SAMPLE_MASK) | static_cast<unsigned long long>(vA) << V_A |
               static_cast<unsigned long long>(uA) << U_A | static_cast<unsigned long long>(cA) << C_A |
               static_cast<unsigned long long>(f) << F | (b & SAMPLE_MASK) << B_SHIFT |
               static_cast<unsigned long long>(vB) << V_B | static_cast<unsigned long long>(uB) << U_B |
               static_cast<unsigned long long>(cB) << C_B;
    }
};

class DataWordWriter {
public:
    // Throws unless the data words can be written at bitsPerSample: 16 and
    // 24 are written, 20 is not implemented yet, and 302M knows no other.
    static void requireWritableDepth(unsigned bitsPerSample);

    // One pair group from a sample frame of little-endian 16-bit or 24-bit
    // samples, A then B.
    static void write16(const unsigned char* frame, unsigned char* out, bool f = false, bool cA = false,
                        bool uA = false, bool vA = false, bool cB = false, bool uB = false, bool vB = false)
    {
        const unsigned a = frame[0] | frame[1] << 8;
        const unsigned b = frame[2] | frame[3] << 8;
        DataWord<16>::store(DataWord<16>::pack(a, b, f, cA, uA, vA, cB, uB, vB), out);
    }
    static void write24(const unsigned char* frame, unsigned char* out, bool f = false, bool cA = false,
                        bool uA = false, bool vA = false, bool cB = false, bool uB = false, bool vB = false)
    {
        const unsigned a = frame[0] | frame[1] << 8 | frame[2] << 16;
        const unsigned b = frame[3] | frame[4] << 8 | frame[5] << 16;
        DataWord<24>::store(DataWord<24>::pack(a, b, f, cA, uA, vA, cB, uB, vB), out);
    }

private:
    DataWordWriter() = delete;
};

} // namespace S302M
} // namespace AES3
} // namespace Essence
} // namespace Velmora
