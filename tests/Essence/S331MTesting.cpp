/*
 * Drives a 331M demultiplexer or multiplexer with plain byte buffers and gathers the results for
 * comparison. feed cuts a buffer into values and passes them to the demultiplexer, which calls
 * back into Collector's overrides, and these append to its vectors. elementsOf drains a
 * multiplexer into one buffer, which wordAt can then index. pcm16 makes input samples, and
 * leftJustified turns PCM into the 24-bit form to compare with.
 */
#include "S331MTesting.h"

#include "DataIO/Memory/MemoryDataSource.h"
#include "KLV/Value.h"

namespace EssenceTest {

using namespace Velmora;

// One buffer per stream of the eight channels: 2 channels per stream give 4. The count must not be
// 0, as it divides.
Collector::Collector(unsigned char channelsPerStream) : S331MDemux(channelsPerStream), data(8 / channelsPerStream)
{
}

void Collector::handleChannelFormat(unsigned char stream, const Templates::Rational<int>& samplingFrequency,
                                    unsigned char wordLength)
{
    formats.push_back(Format{stream, samplingFrequency.numerator(), samplingFrequency.denominator(), wordLength});
}

void Collector::handleChannelData(unsigned char stream, KLV::Value& value)
{
    Bytes bytes(value.remaining());
    value.readValue(bytes.data(), bytes.size());
    sizes.push_back(bytes.size());
    // at throws for a stream number past the last buffer.
    data.at(stream).insert(data[stream].end(), bytes.begin(), bytes.end());
}

void feed(Essence::Converters::S331MDemux& demux, const Bytes& bytes, size_t pieceSize)
{
    DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
    // The 1 for empty input keeps the step above zero.
    if (pieceSize == 0)
        pieceSize = bytes.size() ? bytes.size() : 1;
    for (size_t at = 0; at < bytes.size(); at += pieceSize) {
        // The last value takes what is left: 10 bytes in pieces of 4 give 4, 4 and 2.
        KLV::Value value(source, bytes.size() - at < pieceSize ? bytes.size() - at : pieceSize);
        demux.handleData(value);
    }
}

Bytes elementsOf(Essence::Converters::S331MMux& mux, std::vector<size_t>* sizes)
{
    Bytes out;
    // The guard ends the loop even if the multiplexer never reports its end.
    for (int guard = 0; !mux.endOfStream() && guard < 100000; ++guard) {
        Templates::auto_ptr<DataIO::Slice> element = mux.read(1);
        if (element->size() == 0)
            break;
        if (sizes)
            sizes->push_back(element->size());
        out.insert(out.end(), element->begin(), element->end());
    }
    return out;
}

unsigned int wordAt(const Bytes& elements, size_t e, size_t s, unsigned w)
{
    // Skips 4 header bytes, then 32 bytes (eight words) per sample: word 2 of sample 1 is at e +
    // 44.
    const unsigned char* p = elements.data() + e + 4 + 32 * s + 4 * w;
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<unsigned int>(p[3]) << 24;
}

Bytes leftJustified(const Bytes& pcm, unsigned bytes, unsigned validBits)
{
    Bytes out;
    for (size_t at = 0; at + bytes <= pcm.size(); at += bytes) {
        unsigned long long v = 0;
        for (unsigned b = 0; b < bytes; ++b)
            v |= static_cast<unsigned long long>(pcm[at + b]) << (8 * b);
        // Unsigned 8-bit silence, 0x80, becomes signed 0.
        if (bytes == 1)
            v ^= 0x80;
        // Clears the padding below the valid bits: 20 valid bits in 3 bytes lose the low 4.
        v &= ~0ULL << (8 * bytes - validBits);
        // 16-bit 0x1234 becomes 0x123400; a 32-bit sample drops its low byte.
        v = bytes == 4 ? v >> 8 : v << (8 * (3 - bytes));
        out.push_back(static_cast<unsigned char>(v));
        out.push_back(static_cast<unsigned char>(v >> 8));
        out.push_back(static_cast<unsigned char>(v >> 16));
    }
    return out;
}

Bytes pcm16(size_t frames, unsigned channels, const std::function<unsigned(size_t, unsigned)>& f)
{
    Bytes out;
    for (size_t i = 0; i < frames; ++i)
        for (unsigned c = 0; c < channels; ++c)
            put16(out, f(i, c) & 0xFFFF);
    return out;
}

} // namespace EssenceTest
