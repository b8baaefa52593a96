// Arbitrary bytes through the PES parser. The first byte chooses the
// maximum skip and the pass-through flag; the rest is the stream. The
// parser hands out no more bytes than the stream holds, its position counts
// them, and the result (bytes, or the exception) does not depend on how the
// stream is cut into slices.
#include "../EssenceFuzzing.h"

#include "Essence/MPEG/PESParser.h"
#include "Exceptions/Exceptions.h"

using namespace Velmora;
using EssenceFuzzing::require;

namespace {

struct Outcome {
    std::vector<uint8_t> bytes;
    int error = 0;
    bool operator==(const Outcome& o) const { return bytes == o.bytes && error == o.error; }
};

// Reads everything, or with skipping set skips it 3 bytes at a time
// (recording each skipped byte as 0).
Outcome run(const uint8_t* data, size_t size, size_t piece, unsigned long long maximumSkip, bool passThrough,
            bool skipping)
{
    Outcome out;
    Essence::MPEG::PESParser parser(EssenceFuzzing::source(data, size, piece), maximumSkip, passThrough);
    try {
        // Every call consumes stream bytes or ends the stream.
        for (size_t step = 0;; ++step) {
            require(step <= size + 2);
            if (skipping) {
                const unsigned long long before = parser.absoluteOffset();
                const unsigned long long skipped = parser.skip(3);
                require(parser.absoluteOffset() == before + skipped);
                out.bytes.insert(out.bytes.end(), skipped, 0);
                if (skipped < 3) {
                    require(parser.endOfStream());
                    break;
                }
                continue;
            }
            Templates::auto_ptr<DataIO::Slice> slice = parser.read(64);
            if (!slice.get()) {
                require(parser.endOfStream());
                break;
            }
            require(slice->size() != 0);
            out.bytes.insert(out.bytes.end(), slice->begin(), slice->end());
            parser.pts();
        }
        require(parser.absoluteOffset() == out.bytes.size());
    } catch (const Exceptions::BaseException& e) {
        out.error = e.errorCode();
    }
    require(out.bytes.size() <= size);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const unsigned long long skips[] = {0, 1, 16, 4096};
    const unsigned long long maximumSkip = skips[data[0] & 3];
    const bool passThrough = data[0] & 4;
    const size_t piece = 1 + (data[0] >> 3);
    // Tiny slices cost a search per byte: a few packs are enough.
    const size_t length = size - 1 < 8192 ? size - 1 : 8192;
    const Outcome whole = run(data + 1, length, 0, maximumSkip, passThrough, false);
    const Outcome pieces = run(data + 1, length, piece, maximumSkip, passThrough, false);
    require(whole == pieces);
    const Outcome skipped = run(data + 1, length, piece, maximumSkip, passThrough, true);
    if (whole.error == 0 && skipped.error == 0)
        require(skipped.bytes.size() == whole.bytes.size());
    return 0;
}
