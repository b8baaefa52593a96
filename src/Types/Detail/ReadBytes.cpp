#include "Types/Detail/ReadBytes.h"

#include "DataIO/BoundedReading.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Value.h"
#include "Templates/SafeCast.h"

#include <algorithm>

namespace Velmora {
namespace Types {
namespace Detail {

namespace {

const unsigned long long chunkSize = 64 * 1024;

// Reads up to n bytes into out; returns the number read, fewer only at the
// end of the value.
unsigned long long appendUpTo(KLV::Value& value, unsigned long long n, Templates::vector<unsigned char>& out)
{
    const unsigned long long start = out.size();
    unsigned long long got = 0;
    while (got < n) {
        // What the source says it holds bounds each step, but a value over a
        // source that knows no end only repeats its own length: so grow by
        // chunks, at most doubling what has arrived.
        unsigned long long step = std::min(n - got, std::max(chunkSize, got));
        step = std::min(step, DataIO::availableBytes(value));
        if (step == 0)
            break;
        out.resize(start + got + step);
        unsigned long long read = value.read(out.data() + start + got, step);
        got += read;
        if (read < step) {
            out.resize(start + got);
            if (read == 0)
                break;
        }
    }
    return got;
}

} // namespace

void readBytes(KLV::Value& value, unsigned long long n, Templates::vector<unsigned char>& out)
{
    const unsigned long long start = out.size();
    if (appendUpTo(value, n, out) < n)
        throw Exceptions::InvalidLength(out.data() + start, out.size() - start, "Invalid data size in Value",
                                        __FILE__, __LINE__);
}

void readRemaining(KLV::Value& value, Templates::vector<unsigned char>& out)
{
    unsigned int n = Templates::SafeCast<unsigned int, Exceptions::InvalidLength>(value.remaining());
    readBytes(value, n, out);
}

void readWhatExists(KLV::Value& value, Templates::vector<unsigned char>& out)
{
    appendUpTo(value, value.remaining(), out);
}

} // namespace Detail
} // namespace Types
} // namespace Velmora
