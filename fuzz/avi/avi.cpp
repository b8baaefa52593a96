// Arbitrary bytes through the AVI reader. The first byte chooses the slice
// size; the rest is the file. The chunks delivered and their headers fit in
// the bytes the reader consumed, every read consumes bytes or closes a list
// (so the walk ends), and the result does not depend on the slicing.
#include "../EssenceFuzzing.h"

#include "DataIO/SliceReader.h"
#include "Essence/AVI/AVIReader.h"
#include "Exceptions/Exceptions.h"

using namespace Velmora;
using EssenceFuzzing::require;

namespace {

struct Outcome {
    std::vector<uint8_t> bytes;
    std::vector<unsigned int> ids;
    std::vector<unsigned int> formats;
    int error = 0;
    bool operator==(const Outcome& o) const
    {
        return bytes == o.bytes && ids == o.ids && formats == o.formats && error == o.error;
    }
};

Outcome run(const uint8_t* data, size_t size, size_t piece)
{
    Outcome out;
    DataIO::SliceReader reader(EssenceFuzzing::source(data, size, piece));
    Essence::AVI::AVIReader avi(reader);
    try {
        if (avi.initialize()) {
            // A read consumes bytes or closes a list, which took 12 bytes.
            for (size_t step = 0;; ++step) {
                require(step <= 2 * size + 4);
                unsigned int id = 0;
                DataIO::Chain data;
                if (!avi.read(id, data))
                    break;
                if (!data.empty()) {
                    out.ids.push_back(id);
                    const std::vector<uint8_t> chunk = EssenceFuzzing::bytesOf(data);
                    out.bytes.insert(out.bytes.end(), chunk.begin(), chunk.end());
                    require(out.bytes.size() + 8 * out.ids.size() <= reader.absoluteOffset());
                }
            }
        }
    } catch (const Exceptions::BaseException& e) {
        out.error = e.errorCode();
    }
    for (unsigned int i = 0;; ++i) {
        try {
            const Essence::AVI::STREAMInfo info = avi.info(i);
            out.formats.push_back(info.format);
            out.formats.push_back(info.prefix);
            if (info.formatSize)
                out.formats.push_back(info.formatData[info.formatSize - 1]);
            require(i < size);
        } catch (const Exceptions::IndexOutOfBounds&) {
            break;
        }
    }
    require(reader.absoluteOffset() <= size);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    EssenceFuzzing::sameWholeAndInPieces(data, size, run);
    return 0;
}
