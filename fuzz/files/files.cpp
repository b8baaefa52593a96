// File input against memory: the input after two parameter bytes is written
// to a temporary file and read through FileDataSource, which must answer
// every read, skip, seek and discard as a MemoryDataSource over the same
// bytes does, and through FileSliceSource, whose slices and skips must give
// back exactly the bytes of the file with each slice sized by its bounds.
// Byte 0 picks the buffering and seeds the operations; byte 1 picks the
// block-size bounds.
#include "../FuzzSupport.h"

#include "DataIO/File/FileDataSource.h"
#include "DataIO/File/FileSliceSource.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "DataIO/Slice.h"
#include "Platform/Portability.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Velmora;
using Bytes = std::vector<uint8_t>;

namespace {

using FuzzSupport::Steps;

// Built once per process and reused, so each input overwrites the same file. The process id in the
// name keeps fuzzers running side by side from writing over each other's file.
const std::string& temporaryPath()
{
    static const std::string path = [] {
        // An empty TMPDIR counts as unset; otherwise the file would land in the root directory.
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/velmora_fuzz_files_" + std::to_string(getpid());
    }();
    return path;
}

unsigned long long amount(Steps& steps, size_t size) { return FuzzSupport::amount(steps, size, 600); }

void sameState(const DataIO::RandomAccessDataSource& file, const DataIO::RandomAccessDataSource& memory)
{
    FUZZ_CHECK(file.absoluteOffset() == memory.absoluteOffset());
    FUZZ_CHECK(file.remaining() == memory.remaining());
    FUZZ_CHECK(file.endOfStream() == memory.endOfStream());
}

void dataSource(const unsigned short* path, const uint8_t* data, size_t size, uint8_t config)
{
    static const int bufferSizes[] = {-1, 0, 1, 7, 512, 4096};
    DataIO::File::FileDataSource file(path, bufferSizes[config % 6]);
    DataIO::Memory::MemoryDataSource memory(data, size);
    sameState(file, memory);
    Steps steps(config, 1);
    Bytes a, b;
    for (int i = 0; i < 48; ++i) {
        const unsigned long long n = amount(steps, size);
        switch (steps.next() % 5) {
        case 0:
        case 1: {
            // The cap keeps the buffers small yet still lets a read ask for up to two bytes past
            // the whole input: with size 10 and n 600, want is 12.
            const size_t want = static_cast<size_t>(std::min<unsigned long long>(n, size + 2));
            // The fills differ so that a byte counted as read but never stored in either buffer
            // shows up as a mismatch.
            a.assign(want, 0xAA);
            b.assign(want, 0x55);
            const unsigned long long got = file.read(a.data(), want);
            FUZZ_CHECK(got == memory.read(b.data(), want));
            FUZZ_CHECK(std::equal(a.begin(), a.begin() + got, b.begin()));
            break;
        }
        case 2:
            FUZZ_CHECK(file.skip(n) == memory.skip(n));
            break;
        // Seeks and skips take n uncapped, since they need no buffer, so targets beyond the end
        // are compared too.
        case 3:
            FUZZ_CHECK(file.seek(n) == memory.seek(n));
            break;
        default:
            if (steps.next() % 4 == 0) {
                file.discard();
                memory.discard();
            }
            break;
        }
        sameState(file, memory);
    }
}

void sliceSource(const unsigned short* path, const uint8_t* data, size_t size, uint8_t config)
{
    static const unsigned long long bounds[] = {0, 1, 3, 16, 100, 4096};
    // For config 10, the minimum is bounds[4] = 100 and the maximum bounds[1] = 1, so the maximum
    // can be the smaller of the two.
    const unsigned long long minimum = bounds[config % 6], maximum = bounds[(config / 6) % 6];
    // A zero bound stands for a default, which the expected sizes below must mirror.
    const unsigned long long minimumBlock = minimum ? minimum : 65536, maximumBlock = maximum ? maximum : 2097152;
    DataIO::File::FileSliceSource slices(path, minimum, maximum);
    Steps steps(config, 1);
    Bytes seen;
    for (int i = 0; i < 64 && !slices.endOfStream(); ++i) {
        const unsigned long long at = slices.absoluteOffset();
        // Checking the offset against seen first keeps size - at from wrapping, because seen never
        // grows past size.
        FUZZ_CHECK(at == seen.size() && slices.remaining() == size - at);
        const unsigned long long n = amount(steps, size);
        if (steps.next() % 4 == 0) {
            const unsigned long long skipped = slices.skip(n);
            FUZZ_CHECK(skipped == std::min<unsigned long long>(n, size - at));
            // Skipped bytes are filled in from the input to keep seen aligned with the offset;
            // only slice contents are really tested by the final comparison.
            seen.insert(seen.end(), data + at, data + at + skipped);
            continue;
        }
        Templates::auto_ptr<DataIO::Slice> slice = slices.read(n);
        // The maximum is applied last and wins: n 50 with bounds 100 and 16 gives 16.
        const unsigned long long block = std::min(std::max(n, minimumBlock), maximumBlock);
        FUZZ_CHECK(slice->size() == std::min<unsigned long long>(block, size - at));
        seen.insert(seen.end(), slice->begin(), slice->end());
    }
    if (slices.endOfStream()) {
        FUZZ_CHECK(seen.size() == size && slices.read(1)->size() == 0);
        FUZZ_CHECK(slices.skip(1) == 0 && slices.remaining() == 0);
    }
    // The loop may stop after 64 steps, short of the end, so seen need only be a prefix of the
    // input.
    FUZZ_CHECK(seen.size() <= size && std::equal(seen.begin(), seen.end(), data));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Exactly two bytes are enough and test an empty file.
    if (size < 2)
        return 0;
    const uint8_t operations = data[0], blocks = data[1];
    data += 2;
    size -= 2;
    const std::string& path = temporaryPath();
    FILE* out = std::fopen(path.c_str(), "wb");
    // Closing flushes the buffered bytes, so it must succeed before either source opens the path.
    FUZZ_CHECK(out && std::fwrite(data, 1, size, out) == size && std::fclose(out) == 0);
    const Templates::wstring wide = Platform::stringToWstring(path.c_str());
    dataSource(wide.c_str(), data, size, operations);
    sliceSource(wide.c_str(), data, size, blocks);
    std::remove(path.c_str());
    return 0;
}
