// WAVE reading over arbitrary bytes cut into arbitrary slices: the walker
// never throws, and both readers serve exactly the first data chunk (the PCM
// reader whenever it accepts the format).
#include "WaveReference.h"

#include "Essence/Converters/PCMWaveReader.h"
#include "Essence/Wave/WaveReader.h"
#include "Exceptions/Exceptions.h"

using namespace AudioFuzz;
using namespace Velmora;

namespace {

// Everything the reader serves, reading by the given sizes.
Bytes serve(DataIO::SliceSource& reader, size_t limit, unsigned long long howMuch)
{
    Bytes out;
    for (size_t step = 0; !reader.endOfStream(); ++step) {
        require(step <= 2 * limit + 8);
        Templates::auto_ptr<DataIO::Slice> slice = reader.read(howMuch);
        if (!slice.get())
            break;
        out.insert(out.end(), slice->begin(), slice->end());
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Bytes expected = firstDataChunk(data, size);
    const size_t piece = pieceOf(data, size);

    Essence::Wave::WaveReader walker(queueOf(data, size, piece));
    require(serve(walker, size, 1 + piece * 13) == expected);

    Essence::Converters::S331MMuxHelpers::PCMWaveReader reader(queueOf(data, size, 0));
    try {
        require(serve(reader, size, 4096) == expected);
    } catch (const Exceptions::InvalidFormat&) {
    } catch (const Exceptions::NotEnoughData&) {
        // A format chunk cut by the end of the input.
    }
    return 0;
}
