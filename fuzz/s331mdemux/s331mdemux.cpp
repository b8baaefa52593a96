// 331M demultiplexing over arbitrary bytes: the values cut at arbitrary
// points give the same callbacks as one value of all the bytes, each data
// call holds whole samples of its stream, and the format comes once per
// stream, before any data.
#include "../pcmwave/WaveReference.h"

#include "DataIO/Memory/MemoryDataSource.h"
#include "Essence/Converters/S331MDemux.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Value.h"

using namespace AudioFuzz;
using namespace Velmora;

namespace {

struct Calls : public Essence::Converters::S331MDemux {
    Calls(unsigned char cps, bool ignore) : S331MDemux(cps), cps(cps)
    {
        ignoreValidChannelFlag(ignore);
    }
    void handleChannelFormat(unsigned char stream, const Templates::Rational<int>& rate, unsigned char bits) override
    {
        require(data.empty() && stream == formats.size() / 3 && stream < 8 / cps);
        formats.push_back(stream);
        formats.push_back(static_cast<unsigned>(rate.numerator()));
        formats.push_back(bits);
    }
    void handleChannelData(unsigned char stream, KLV::Value& value) override
    {
        require(formats.size() == 3u * (8 / cps) && stream < 8 / cps);
        const unsigned long long n = value.remaining();
        require(n != 0 && n % (3 * cps) == 0 && n <= 65535ULL * 3 * cps);
        Bytes bytes(n);
        value.readValue(bytes.data(), n);
        data.push_back(Bytes(1, stream));
        data.push_back(bytes);
    }
    unsigned cps;
    std::vector<unsigned> formats;
    std::vector<Bytes> data;
    bool threw = false;
};

void feed(Calls& calls, const uint8_t* data, size_t size, const std::vector<size_t>& cuts)
{
    DataIO::Memory::MemoryDataSource source(data, size);
    size_t at = 0;
    try {
        for (size_t i = 0; at < size; ++i) {
            size_t n = i < cuts.size() ? cuts[i] : size - at;
            if (n > size - at)
                n = size - at;
            KLV::Value value(source, n);
            calls.handleData(value);
            require(value.remaining() == 0);
            at += n;
        }
    } catch (const Exceptions::InvalidFormat&) {
        calls.threw = true;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const unsigned char cps = static_cast<unsigned char>(1u << (data[0] & 3));
    const bool ignore = (data[0] & 4) != 0;
    // Cuts chosen by the input, so that seeds need no prefix of their own.
    std::vector<size_t> cuts;
    const size_t piece = pieceOf(data, size);
    for (size_t at = 0, i = 0; at < size; ++i) {
        const size_t n = i % 3 == 0 ? 1 : (piece * (i + 1)) % 101 + (i % 5 == 0 ? 0 : 1);
        cuts.push_back(n);
        at += n;
    }
    Calls whole(cps, ignore);
    feed(whole, data, size, std::vector<size_t>());
    Calls cut(cps, ignore);
    feed(cut, data, size, cuts);
    require(whole.threw == cut.threw);
    require(whole.formats == cut.formats);
    require(whole.data == cut.data);
    return 0;
}
