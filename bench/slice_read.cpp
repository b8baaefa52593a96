// Reading a large file in essence-sized units: through FileSliceSource and a
// SliceReader, against a plain read() loop over the same file into
// page-aligned memory, as dd reads. Prints the ratio of the medians per unit.
#include "BenchRatios.h"

#include "DataIO/File/FileSliceSource.h"
#include "DataIO/SliceReader.h"
#include "Templates/SharedPtr.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A whole number of the 1 MiB chunks that benchFile writes (256 of them), so the file ends exactly
// here and the checks of the totals can ask for equality.
const unsigned long long FILE_SIZE = 256ULL << 20;

// Declared ahead because benchFile registers it for exit and it calls benchFile in turn.
void removeBenchFile();

// The first call writes the file and registers its removal; later calls only return the path.
const std::string& benchFile()
{
    // Never destroyed, so the removal at exit can still use it.
    static const std::string* path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string p = std::string(tmp ? tmp : "/tmp") + "/velmora_slice_read.bin";
        FILE* f = std::fopen(p.c_str(), "wb");
        std::vector<unsigned char> chunk(1 << 20);
        // 131 is odd, so the low byte runs through all 256 values before it repeats: 0, 131, 6,
        // 137 and so on.
        for (size_t i = 0; i < chunk.size(); ++i)
            chunk[i] = static_cast<unsigned char>(i * 131);
        for (unsigned long long written = 0; written < FILE_SIZE; written += chunk.size())
            std::fwrite(chunk.data(), 1, chunk.size(), f);
        std::fclose(f);
        std::atexit(removeBenchFile);
        return new std::string(p);
    }();
    return *path;
}

void removeBenchFile()
{
    // By now the static in benchFile is set, so this call returns the path and does not write the
    // file again.
    std::remove(benchFile().c_str());
}

std::basic_string<unsigned short> wide(const std::string& s)
{
    return std::basic_string<unsigned short>(s.begin(), s.end());
}

void SliceReaderUnits(benchmark::State& state)
{
    const unsigned long long unit = static_cast<unsigned long long>(state.range(0));
    // Asked for before the loop, so that making the file is not timed.
    auto path = wide(benchFile());
    for (auto _ : state) {
        Velmora::Templates::SharedPtr<Velmora::DataIO::SliceSource> source(
            new Velmora::DataIO::File::FileSliceSource(path.c_str(), 0, 0), true);
        Velmora::DataIO::SliceReader reader(source);
        unsigned long long total = 0;
        while (!reader.endOfStream()) {
            // The last request is cut to what is left. With units of 150000, 1789 full ones cover
            // 268350000 bytes and the last asks for 85456; the other two sizes divide the file
            // evenly.
            unsigned long long want = FILE_SIZE - total < unit ? FILE_SIZE - total : unit;
            Velmora::Templates::auto_ptr<Velmora::DataIO::Slice> s = reader.readAligned(want);
            // Uses one byte of each slice, so that the compiler cannot drop the access.
            benchmark::DoNotOptimize(*s->begin());
            // Counts what the slice holds and not what was asked for, so the check after the loop
            // sees the bytes really delivered.
            total += s->size();
        }
        if (total != FILE_SIZE)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FILE_SIZE));
}

void PlainReadUnits(benchmark::State& state)
{
    const size_t unit = static_cast<size_t>(state.range(0));
    // One buffer of the unit's size serves all iterations, so its allocation stays out of the
    // timing.
    BenchRatios::PageBuffer buffer(unit);
    for (auto _ : state)
        if (BenchRatios::readFile(benchFile(), buffer) != FILE_SIZE)
            state.SkipWithError("short read");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FILE_SIZE));
}

} // namespace

// Both benchmarks need the same arguments, since main pairs them by size; 1 << 20 appears there as
// 1048576.
BENCHMARK(SliceReaderUnits)->Arg(4096)->Arg(150000)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainReadUnits)->Arg(4096)->Arg(150000)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return BenchRatios::runAndPrint(argc, argv, [&](const BenchRatios::Reporter& reporter) {
        for (const char* unit : {"4096", "150000", "1048576"})
            reporter.printRatio((std::string("slice reader against read(), units of ") + unit).c_str(),
                                std::string("SliceReaderUnits/") + unit, std::string("PlainReadUnits/") + unit);
    });
}
