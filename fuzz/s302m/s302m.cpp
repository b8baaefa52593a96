// 302M decoding over arbitrary bytes cut into arbitrary slices: the output
// is whole frames and never larger than the input, the same whatever the
// slicing, and for stereo 16- and 24-bit streams it survives an encode and a
// second decode unchanged.
#include "../pcmwave/WaveReference.h"

#include "Essence/AES3/S302MSource.h"
#include "Essence/Converters/WaveToS302M.h"
#include "Exceptions/Exceptions.h"

using namespace AudioFuzz;
using namespace Velmora;

namespace {

// Bytes decoded before an exception stay in pcm, and info keeps its defaults unless preload()
// succeeded.
struct Decoded {
    Bytes pcm;
    bool loaded = false;
    bool failed = false;
    Essence::AES3::AES3Info info;
};

// Slices the input by piece and drains the source through readSamples() or read(). Just the two
// exceptions caught below count as a refusal; another type leaves the function and ends the run.
Decoded decode(const uint8_t* data, size_t size, size_t piece, bool bySamples)
{
    Decoded d;
    Essence::AES3::S302M::Source source(queueOf(data, size, piece));
    try {
        d.loaded = source.preload();
        if (d.loaded)
            d.info = source.info();
        for (size_t step = 0; !source.endOfStream(); ++step) {
            // Turns a source that stops advancing into a failure instead of an endless loop: 40
            // input bytes allow steps 0 to 18.
            require(step <= size / 4 + 8);
            if (bySamples) {
                DataIO::Chain out;
                // The request grows from 1 to 700 samples and starts over, so calls end at varying
                // places within packets and slices.
                source.readSamples(1 + step % 700, out);
                for (DataIO::Chain::const_iterator it = out.begin(); it != out.end(); ++it)
                    d.pcm.insert(d.pcm.end(), (*it)->begin(), (*it)->end());
            } else {
                Templates::auto_ptr<DataIO::Slice> slice = source.read(1);
                d.pcm.insert(d.pcm.end(), slice->begin(), slice->end());
            }
        }
    } catch (const Exceptions::InvalidFormat&) {
        d.failed = true;
    } catch (const Exceptions::NotEnoughData&) {
        d.failed = true;
    }
    return d;
}

void put16(Bytes& out, unsigned v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(Bytes& out, unsigned v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The PCM as a stereo WAVE file of the depth.
Bytes waveOf(const Bytes& pcm, unsigned bits)
{
    // Bytes per stereo frame: 4 for 16 bits, 6 for 24. A depth of 20 would give 5, which is no
    // whole-byte sample size, so the caller filters it out.
    const unsigned align = 2 * bits / 8;
    Bytes out = {'R', 'I', 'F', 'F'};
    // The RIFF length leaves out its own 8-byte header: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make 36.
    put32(out, static_cast<unsigned>(36 + pcm.size()));
    const uint8_t head[] = {'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 2, 0};
    out.insert(out.end(), head, head + sizeof(head));
    put32(out, 48000);
    put32(out, 48000 * align);
    put16(out, align);
    put16(out, bits);
    const uint8_t data[] = {'d', 'a', 't', 'a'};
    out.insert(out.end(), data, data + 4);
    put32(out, static_cast<unsigned>(pcm.size()));
    out.insert(out.end(), pcm.begin(), pcm.end());
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Decoded whole = decode(data, size, 0, false);
    require(whole.pcm.size() <= size);
    if (!whole.loaded)
        return 0;
    // The zero test must come first, as it guards the modulo.
    require(whole.info.blockAlign != 0 && whole.pcm.size() % whole.info.blockAlign == 0);
    if (whole.failed)
        return 0;

    const Decoded cut = decode(data, size, pieceOf(data, size), true);
    require(!cut.failed && cut.pcm == whole.pcm);

    const unsigned bits = whole.info.bitsPerSample;
    // waveOf() writes a two-channel header, so other layouts can't make the round trip.
    if (whole.info.numberOfChannels != 2 || bits == 20 || whole.pcm.empty())
        return 0;
    const Bytes wav = waveOf(whole.pcm, bits);
    Essence::Converters::WaveToS302M encoder(queueOf(wav.data(), wav.size(), 0));
    Bytes packets;
    while (!encoder.endOfStream()) {
        // Room for a 4-byte packet header plus the largest payload a 16-bit length can state.
        Templates::auto_ptr<DataIO::Slice> packet = encoder.read(4 + 65535);
        if (packet->size() == 0)
            break;
        packets.insert(packets.end(), packet->begin(), packet->end());
    }
    const Decoded again = decode(packets.data(), packets.size(), 0, false);
    require(again.loaded && !again.failed && again.pcm == whole.pcm);
    return 0;
}
