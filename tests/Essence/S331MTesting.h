// A demultiplexer that keeps what its callbacks get, and helpers to feed it
// and to read elements and WAVE fixtures in the 331M tests.
#pragma once

#include "EssenceTesting.h"

#include "Essence/Converters/S331MDemux.h"
#include "Essence/Converters/S331MMux.h"

#include <functional>
#include <string>
#include <vector>

namespace EssenceTest {

struct Format {
    unsigned stream;
    int numerator;
    int denominator;
    unsigned wordLength;
};

class Collector : public Velmora::Essence::Converters::S331MDemux {
public:
    explicit Collector(unsigned char channelsPerStream);

    void handleChannelFormat(unsigned char stream, const Velmora::Templates::Rational<int>& samplingFrequency,
                             unsigned char wordLength) override;
    void handleChannelData(unsigned char stream, Velmora::KLV::Value& value) override;

    std::vector<Format> formats;
    // Every stream's bytes, all elements joined.
    std::vector<Bytes> data;
    // The sizes handed to the data callback, in call order.
    std::vector<unsigned long long> sizes;
};

// Feeds the bytes as values of pieceSize bytes (all of them for 0).
void feed(Velmora::Essence::Converters::S331MDemux& demux, const Bytes& bytes, size_t pieceSize = 0);

// Every element of the multiplexer, joined, and each element's size.
Bytes elementsOf(Velmora::Essence::Converters::S331MMux& mux, std::vector<size_t>* sizes = nullptr);

// 32-bit word w (0-7) of sample s of the element at offset e.
unsigned int wordAt(const Bytes& elements, size_t e, size_t s, unsigned w);

// Samples of interleaved little-endian PCM, left-justified to 24 bits and
// written as 3 bytes each: bytes per sample, valid bits, 8-bit unsigned.
Bytes leftJustified(const Bytes& pcm, unsigned bytes, unsigned validBits);

// Interleaved 16-bit PCM of frames frames and channels channels, each
// sample from f(frame, channel).
Bytes pcm16(size_t frames, unsigned channels, const std::function<unsigned(size_t, unsigned)>& f);

} // namespace EssenceTest
