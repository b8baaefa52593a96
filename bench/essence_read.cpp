// Reads a large OP1a file through EssenceReader, every element's value into
// a buffer, against read() of the same file into page-aligned memory in the
// same run, and measures a seek plus the first element at random edit units
// in the first and in the last tenth of the file, with a per-entry index and
// with a constant EditUnitByteCount. Run by hand; the files (1200 MiB each by
// default, ESSENCE_READ_MIB to change) are made at start in the temporary
// directory and removed at exit. Prints the ratios of the medians at the end.
#include "BenchFiles.h"
#include "BenchRatios.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

using namespace Velmora;
using BenchFiles::EssenceFile;

namespace {

unsigned long long variablePicture(unsigned long long editUnit) { return 140000 + (editUnit * 7919) % 20000; }
unsigned long long constantPicture(unsigned long long) { return 150000; }

BenchFiles::Layout layout(bool constant)
{
    unsigned long long mib = 1200;
    if (const char* env = std::getenv("ESSENCE_READ_MIB"))
        mib = std::strtoull(env, nullptr, 10);
    BenchFiles::Layout l;
    l.constant = constant;
    l.pictureBytes = constant ? constantPicture : variablePicture;
    // Elements take their value, 20 bytes of key and length and the fill to 512.
    l.editUnits = (mib << 20) / (150000 + 512 + 3840 + 512);
    return l;
}

EssenceFile& indexedFile()
{
    static EssenceFile file("essence_read_index", layout(false));
    return file;
}
EssenceFile& constantFile()
{
    static EssenceFile file("essence_read_cbe", layout(true));
    return file;
}

// As large as the largest element, as the library's buffer.
void BM_ReadBaseline(benchmark::State& state)
{
    BenchRatios::readBaseline(state, indexedFile().path(), indexedFile().bytes(), 160 * 1024);
}

int sourceBuffer()
{
    const char* env = std::getenv("ESSENCE_READ_BUFFER");
    return env ? std::atoi(env) : 1 << 16;
}

void BM_EssenceRead(benchmark::State& state)
{
    EssenceFile& file = indexedFile();
    // As the baseline's.
    BenchRatios::PageBuffer buffer(160 * 1024);
    double opening = 0;
    for (auto _ : state) {
        const double start = BenchFiles::now();
        BenchFiles::Opened opened(file, sourceBuffer());
        opening += BenchFiles::now() - start;
        MXFIO::EssenceReader::ElementEditUnit unit;
        unsigned long long elements = 0;
        for (;;) {
            opened.essence->nextElementEditUnit(4096, unit);
            if (unit.packet.get() == nullptr)
                break;
            const unsigned long long length = unit.packet->length();
            unit.packet->value().readValue(buffer.data(), length);
            if (buffer.data()[0] != 0x5a || buffer.data()[length - 1] != 0x5a)
                state.SkipWithError("a value was not read");
            ++elements;
        }
        if (elements != 2 * static_cast<unsigned long long>(file.editUnits()))
            state.SkipWithError("not every element was read");
    }
    state.counters["opening_ms"] = opening * 1000 / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes()));
}

// Seek plus the first element at random edit units of one tenth of the file.
void seekTenth(benchmark::State& state, EssenceFile& file)
{
    const long long tenth = state.range(0);
    BenchFiles::Opened opened(file, sourceBuffer());
    std::mt19937_64 random(42);
    const long long span = file.editUnits() / 10;
    for (auto _ : state) {
        const long long e = tenth * span + static_cast<long long>(random() % static_cast<unsigned long long>(span));
        const double seconds = BenchFiles::seekAndFirstElement(opened, e);
        if (seconds < 0)
            state.SkipWithError("no element after the seek");
        state.SetIterationTime(seconds < 0 ? 0 : seconds);
    }
}

void BM_SeekIndexed(benchmark::State& state) { seekTenth(state, indexedFile()); }
void BM_SeekConstant(benchmark::State& state) { seekTenth(state, constantFile()); }

} // namespace

BENCHMARK(BM_ReadBaseline)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_EssenceRead)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_SeekIndexed)->Arg(0)->Arg(9)->Unit(benchmark::kMicrosecond)->Iterations(2000)->UseManualTime();
BENCHMARK(BM_SeekConstant)->Arg(0)->Arg(9)->Unit(benchmark::kMicrosecond)->Iterations(2000)->UseManualTime();

int main(int argc, char** argv)
{
    return BenchRatios::runAndPrint(argc, argv, [&](const BenchRatios::Reporter& reporter) {
        reporter.printRatio("EssenceReader against read() into page-aligned memory", "BM_EssenceRead",
                            "BM_ReadBaseline");
        if (reporter.has("BM_EssenceRead"))
            std::printf("  (opening the file: %.1f ms of it)\n", reporter.counter("BM_EssenceRead", "opening_ms"));
        reporter.printRatio("seek index, last tenth against first", "BM_SeekIndexed/9", "BM_SeekIndexed/0");
        reporter.printRatio("seek cbe, last tenth against first", "BM_SeekConstant/9", "BM_SeekConstant/0");
    });
}
