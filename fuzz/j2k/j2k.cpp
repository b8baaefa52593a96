// Arbitrary bytes through the JPEG 2000 header parser. The first byte
// chooses the slice size; the rest is the codestream. The output chain holds
// exactly the bytes consumed, in order, and the result does not depend on
// the slicing.
#include "../EssenceFuzzing.h"

#include "DataIO/SliceReader.h"
#include "DataIO/SyncWordFinder.h"
#include "Essence/JPEG2000/JPEG2000Parser.h"
#include "Exceptions/Exceptions.h"

using namespace Velmora;
using namespace Velmora::Essence::JPEG2000;
using EssenceFuzzing::require;

namespace {

struct Outcome {
    std::vector<uint8_t> bytes;
    int state = 0;
    bool invalid = false;
    int error = 0;
    unsigned flags = 0;
    bool operator==(const Outcome& o) const
    {
        return bytes == o.bytes && state == o.state && invalid == o.invalid && error == o.error &&
               flags == o.flags;
    }
};

Outcome run(const uint8_t* data, size_t size, size_t piece)
{
    Outcome out;
    DataIO::SliceReader reader(EssenceFuzzing::source(data, size, piece));
    DataIO::SyncWordFinder finder(reader, 0xFF, 0xFF);
    StartOfTilePart sot;
    ImageTileSize siz, sizCopy;
    CodingStyleDefault cod;
    QuantisationDefault qcd;
    ComponentRegistration unused, crg;
    MarkersFlags flags;
    JPEG2k_STATE state = J2K_BEFORE_SOC;
    bool invalid = false;
    DataIO::Chain output;
    // Codestream after codestream, as a caller of concatenated frames does.
    for (int round = 0; round < 4 && !reader.endOfStream() && !invalid && out.error == 0; ++round) {
        const unsigned long long before = reader.absoluteOffset();
        try {
            readHeader(sot, siz, cod, qcd, unused, state, invalid, finder, output, &reader, flags, sizCopy,
                       crg, false);
            require(output.data_size() == reader.absoluteOffset());
            require(siz.components.size() == sizCopy.components.size());
            require(siz.components.empty() || siz.components.size() == siz.csiz);
        } catch (const Exceptions::BaseException& e) {
            out.error = e.errorCode();
        }
        if (reader.absoluteOffset() == before)
            break;
        state = J2K_BEFORE_SOC;
    }
    out.bytes = EssenceFuzzing::bytesOf(output);
    if (out.error == 0)
        require(out.bytes.size() == reader.absoluteOffset() &&
                (out.bytes.empty() || std::memcmp(out.bytes.data(), data, out.bytes.size()) == 0));
    out.state = state;
    out.invalid = invalid;
    out.flags = flags.ppt | flags.plt << 1 | flags.sop << 2 | flags.eph << 3;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EssenceFuzzing::sameWholeAndInPieces(data, size, run);
    return 0;
}
