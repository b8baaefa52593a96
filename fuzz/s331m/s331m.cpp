// 331M multiplexing of arbitrary 302M or WAVE input (the first byte chooses
// which, and the edit rate): every element has the cadence's sample count,
// eight words per sample with their channel numbers and even parity, silent
// slots of silent words; demultiplexed, the WAVE's data chunk and the 302M
// packets' samples come back, left-justified to 24 bits.
#include "../pcmwave/WaveReference.h"

#include "DataIO/Memory/MemoryDataSource.h"
#include "Essence/AES3/S302MDataWord.h"
#include "Essence/Converters/S331MDemux.h"
#include "Essence/Converters/S331MMux.h"
#include "Essence/SampleCountSelector.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Value.h"

using namespace AudioFuzz;
using namespace Velmora;

namespace {

struct Streams : public Essence::Converters::S331MDemux {
    Streams() : S331MDemux(2), data(4) {}
    void handleChannelFormat(unsigned char, const Templates::Rational<int>&, unsigned char) override {}
    void handleChannelData(unsigned char stream, KLV::Value& value) override
    {
        const size_t n = data[stream].size();
        data[stream].resize(n + value.remaining());
        value.readValue(data[stream].data() + n, value.remaining());
    }
    std::vector<Bytes> data;
};

void put24(Bytes& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v >> 16));
}

// The stereo samples of the first two channels of a WAVE's whole frames,
// from its first format chunk, as a plain walk finds them; empty when the
// format is not one the multiplexer takes.
struct WaveFormat {
    bool found = false;
    unsigned tag = 0, channels = 0, blockAlign = 0, bits = 0, valid = 0;
};

WaveFormat firstFormat(const uint8_t* data, size_t size)
{
    WaveFormat f;
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return f;
    uint64_t at = 12;
    for (;;) {
        while (at < size && data[at] == 0)
            ++at;
        if (at + 8 > size || std::memcmp(data + at, "data", 4) == 0)
            return f;
        const uint32_t length = le32(data + at + 4);
        if (std::memcmp(data + at, "fmt ", 4) == 0) {
            if (length < 16 || at + 8 + 16 > size)
                return f;
            const uint8_t* p = data + at + 8;
            f.tag = p[0] | p[1] << 8;
            f.channels = p[2] | p[3] << 8;
            f.blockAlign = p[12] | p[13] << 8;
            f.bits = p[14] | p[15] << 8;
            f.valid = f.bits;
            if (f.tag == 0xFFFE) {
                if (length < 40 || at + 8 + 40 > size)
                    return f;
                f.valid = p[18] | p[19] << 8;
            }
            f.found = true;
            return f;
        }
        at += 8 + static_cast<uint64_t>(length);
    }
}

uint32_t leftJustified(const uint8_t* p, unsigned bytes, unsigned valid)
{
    uint64_t v = 0;
    for (unsigned b = 0; b < bytes; ++b)
        v |= static_cast<uint64_t>(p[b]) << (8 * b);
    if (bytes == 1)
        v ^= 0x80;
    v &= ~0ULL << (8 * bytes - valid);
    return static_cast<uint32_t>(bytes == 4 ? v >> 8 : v << (8 * (3 - bytes)));
}

// Per channel pair, the 24-bit samples a plain reading expects.
std::vector<Bytes> waveReference(const uint8_t* data, size_t size)
{
    const WaveFormat f = firstFormat(data, size);
    const Bytes chunk = firstDataChunk(data, size);
    const unsigned bytes = (f.bits + 7) / 8;
    std::vector<Bytes> pairs(4);
    if (!f.found || f.channels == 0 || f.channels % 2 || f.channels > 8 || bytes == 0 || bytes > 4 ||
        f.blockAlign != f.channels * bytes || f.valid == 0 || f.valid > 8 * bytes)
        return pairs;
    for (size_t at = 0; at + f.blockAlign <= chunk.size(); at += f.blockAlign)
        for (unsigned c = 0; c < f.channels; ++c)
            put24(pairs[c / 2], leftJustified(chunk.data() + at + c * bytes, bytes, f.valid));
    return pairs;
}

// The stereo samples of the whole groups of every packet, the layout taken
// from the first header.
Bytes aes3Reference(const uint8_t* data, size_t size)
{
    Bytes out;
    if (size < 4)
        return out;
    const unsigned code = data[3] >> 4 & 3;
    if ((data[2] >> 6) != 0 || (code != 0 && code != 2))
        return out;
    const unsigned group = code == 0 ? 5 : 7;
    for (size_t at = 0; at + 4 <= size;) {
        const size_t payload = static_cast<size_t>(data[at] << 8 | data[at + 1]);
        at += 4;
        if (payload % group)
            return out;
        const size_t end = at + payload < size ? at + payload : size;
        for (; at + group <= end; at += group) {
            using namespace Essence::AES3::S302M;
            if (group == 5) {
                const unsigned long long w = DataWord<16>::load(data + at);
                put24(out, DataWord<16>::sampleA(w) << 8);
                put24(out, DataWord<16>::sampleB(w) << 8);
            } else {
                const unsigned long long w = DataWord<24>::load(data + at);
                put24(out, DataWord<24>::sampleA(w));
                put24(out, DataWord<24>::sampleB(w));
            }
        }
        if (end - at < group && end == size)
            return out;
        at = end;
    }
    return out;
}

const Templates::Rational<int> RATES[] = {Templates::Rational<int>(25, 1), Templates::Rational<int>(30000, 1001),
                                          Templates::Rational<int>(50, 1), Templates::Rational<int>(60000, 1001)};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool wave = (data[0] & 1) == 0;
    const Templates::Rational<int> rate = RATES[data[0] >> 1 & 3];
    const bool silentFirst = (data[0] & 8) != 0;
    ++data;
    --size;
    const size_t piece = pieceOf(data, size);

    Essence::Converters::S331MMux mux(rate);
    if (silentFirst)
        mux.addWaveStream(SourcePtr());
    if (wave)
        mux.addWaveStream(queueOf(data, size, piece));
    else
        mux.addAES3Stream(queueOf(data, size, piece));
    Bytes elements;
    Essence::SampleCountSelector cadence(Essence::AES3_SAMPLE_RATE, rate);
    unsigned flags = 0;
    unsigned lastCount = 0;
    try {
        for (size_t step = 0; !mux.endOfStream(); ++step) {
            require(step <= size + 2);
            Templates::auto_ptr<DataIO::Slice> element = mux.read(0);
            if (element->size() == 0)
                break;
            const uint8_t* e = element->begin();
            const unsigned n = e[1] | e[2] << 8;
            require(n == cadence.currentSampleCount() && e[0] == (0x80 | (cadence.sequenceCount() & 7)));
            require(element->size() == 4 + 32ULL * n);
            cadence.nextElement();
            flags = e[3];
            lastCount = n;
            require(!silentFirst || (flags & 3) == 0);
            for (unsigned s = 0; s < n; ++s)
                for (unsigned w = 0; w < 8; ++w) {
                    const uint32_t word = le32(e + 4 + 32 * s + 4 * w);
                    require((word & 7) == w && __builtin_popcount(word >> 4) % 2 == 0);
                    if (!(flags >> w & 1))
                        require(word == (0x90000000u | w));
                }
            elements.insert(elements.end(), element->begin(), element->end());
        }
        require(mux.read(0)->size() == 0);
    } catch (const Exceptions::InvalidFormat&) {
        return 0;
    } catch (const Exceptions::InvalidValue&) {
        return 0;
    } catch (const Exceptions::NotImplemented&) {
        return 0;
    } catch (const Exceptions::NotEnoughData&) {
        // A format chunk cut short.
        return 0;
    }
    if (elements.empty())
        return 0;

    // F bits of damaged 302M input can break a channel-status block: the
    // elements complete before it still compare.
    Streams streams;
    bool whole = true;
    try {
        DataIO::Memory::MemoryDataSource source(elements.data(), elements.size());
        KLV::Value value(source, elements.size());
        streams.ignoreValidChannelFlag(true);
        streams.handleData(value);
    } catch (const Exceptions::InvalidFormat&) {
        whole = false;
    }
    const unsigned first = silentFirst ? 1 : 0;
    std::vector<Bytes> expected(4);
    if (wave) {
        const std::vector<Bytes> pairs = waveReference(data, size);
        for (unsigned p = 0; p + first < 4; ++p)
            expected[p + first] = pairs[p];
    } else {
        expected[first] = aes3Reference(data, size);
    }
    for (unsigned s = 0; s < 4; ++s) {
        if (!(flags >> (2 * s) & 1))
            continue;
        // The source's samples first, then silence to the end of the element.
        const Bytes& got = streams.data[s];
        const size_t common = got.size() < expected[s].size() ? got.size() : expected[s].size();
        require(common == 0 || std::memcmp(got.data(), expected[s].data(), common) == 0);
        for (size_t at = common; at < got.size(); ++at)
            require(got[at] == 0);
        // Only the last element may carry silence (all of it, when the end
        // shows only once it is asked for).
        require(!whole || got.size() - common <= 6ULL * lastCount);
    }
    return 0;
}
