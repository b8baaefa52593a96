// How seeking scales with the length of a file: files of 10^4 and 10^6 edit
// units (300 per body partition, each partition with the index segment of its
// edit units, partitions of uneven size), made at start in the temporary
// directory and removed at exit. Measures, warm, the lookup of an edit unit's
// stream offset in the index, the lookup of the partition that holds it, and
// EssenceReader::seek plus the first element at random edit units of each
// tenth of the file against pread() of the same bytes into page-aligned
// memory. Before the benchmarks it measures what the index takes in memory
// per entry once every segment of the larger file is read. Prints the ratios
// of the medians at the end.
#include "BenchFiles.h"
#include "BenchRatios.h"

#include "IndexTables/IndexTableSegmentWithGOPInfo.h"
#include "MXFIO/IndexTableProvider.h"
#include "MXFIO/Seeker.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <malloc.h>
#include <map>
#include <memory>
#include <random>
#include <string>

using namespace Velmora;
using BenchFiles::EssenceFile;

namespace {

const long long SMALL = 10000;
const long long LARGE = 1000000;
const unsigned long long PER_PARTITION = 300;

// 100 to 300 bytes, and whole partitions a third larger or smaller than
// others: the mean body size misses the partition of most offsets.
unsigned long long pictureBytes(unsigned long long editUnit)
{
    const unsigned long long partition = editUnit / PER_PARTITION;
    return 100 + (editUnit * 7919) % 100 + (partition * 104729) % 7 * 25;
}

EssenceFile& file(long long editUnits)
{
    static std::map<long long, std::unique_ptr<EssenceFile>> files;
    std::unique_ptr<EssenceFile>& f = files[editUnits];
    if (!f) {
        BenchFiles::Layout layout;
        layout.editUnits = static_cast<unsigned long long>(editUnits);
        layout.editUnitsPerPartition = PER_PARTITION;
        layout.kag = 1;
        layout.pictureBytes = pictureBytes;
        layout.keepOffsets = true;
        f.reset(new EssenceFile("seek_scale_" + std::to_string(editUnits), layout));
    }
    return *f;
}

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Edit units at random, the same for every benchmark of one size and tenth.
std::vector<long long> editUnits(long long count, long long tenth)
{
    std::mt19937_64 random(42);
    const long long span = tenth < 0 ? count : count / 10;
    const long long first = tenth < 0 ? 0 : tenth * span;
    std::vector<long long> units(4096);
    for (long long& e : units)
        e = first + static_cast<long long>(random() % static_cast<unsigned long long>(span));
    return units;
}

// A reader and a Seeker on it with every segment and partition read once.
struct WarmSeeker {
    explicit WarmSeeker(const EssenceFile& f)
        : source(BenchFiles::widen(f.path()).c_str(), 1 << 16),
          reader(source, VelmoraDictionary::standardDictionary(), 65536),
          seeker(reader, true, 1, 2, false, Templates::SharedPtr<MXFIO::ContentStorageProfile>())
    {
        for (long long e = 0; e < f.editUnits(); e += static_cast<long long>(PER_PARTITION)) {
            unsigned long long offset = 0;
            if (!seeker.editUnitToStreamOffset(e, offset) ||
                seeker.partitionForStreamOffset(offset, e) == nullptr)
                std::abort();
        }
    }
    DataIO::File::FileDataSource source;
    MXFIO::Reader2 reader;
    MXFIO::Seeker seeker;
};

void BM_Lookup(benchmark::State& state)
{
    EssenceFile& f = file(state.range(0));
    WarmSeeker warm(f);
    const std::vector<long long> units = editUnits(f.editUnits(), -1);
    std::size_t i = 0;
    for (auto _ : state) {
        unsigned long long offset = 0;
        benchmark::DoNotOptimize(warm.seeker.editUnitToStreamOffset(units[i++ % units.size()], offset));
        benchmark::DoNotOptimize(offset);
    }
}

void BM_PartitionFor(benchmark::State& state)
{
    EssenceFile& f = file(state.range(0));
    WarmSeeker warm(f);
    const std::vector<long long> units = editUnits(f.editUnits(), -1);
    std::vector<unsigned long long> offsets(units.size());
    for (std::size_t i = 0; i < units.size(); ++i)
        warm.seeker.editUnitToStreamOffset(units[i], offsets[i]);
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t at = i++ % units.size();
        if (warm.seeker.partitionForStreamOffset(offsets[at], units[at]) == nullptr)
            state.SkipWithError("no partition");
    }
}

// Seek plus the first element at random edit units of one tenth.
void BM_Seek(benchmark::State& state)
{
    EssenceFile& f = file(state.range(0));
    BenchFiles::Opened opened(f, 1 << 16);
    // Every segment read once: the measure is the seek, not the first read of the index.
    for (long long e = 0; e < f.editUnits(); e += static_cast<long long>(PER_PARTITION))
        opened.essence->seek(Templates::Rational<long long>(e, 25));
    const std::vector<long long> units = editUnits(f.editUnits(), state.range(1));
    std::size_t i = 0;
    for (auto _ : state) {
        const double seconds = BenchFiles::seekAndFirstElement(opened, units[i++ % units.size()]);
        if (seconds < 0)
            state.SkipWithError("no element after the seek");
        state.SetIterationTime(seconds < 0 ? 0 : seconds);
    }
}

// pread() of the picture element's key, length and value at the same edit units.
void BM_Pread(benchmark::State& state)
{
    EssenceFile& f = file(state.range(0));
    const int fd = ::open(f.path().c_str(), O_RDONLY);
    BenchRatios::PageBuffer buffer(f.largestElement() + 20);
    const std::vector<long long> units = editUnits(f.editUnits(), state.range(1));
    std::size_t i = 0;
    for (auto _ : state) {
        const unsigned long long e = static_cast<unsigned long long>(units[i++ % units.size()]);
        const double start = now();
        const ssize_t n =
            ::pread(fd, buffer.data(), f.pictureKLVBytes(e), static_cast<off_t>(f.offsets()[e]));
        state.SetIterationTime(now() - start);
        if (n != static_cast<ssize_t>(f.pictureKLVBytes(e)))
            state.SkipWithError("short read");
    }
    ::close(fd);
}

// Heap bytes per index entry once every segment of the file is in a cache:
// the partitions are read first, so that only the segments count. Then the
// same once every segment has derived its GOP records.
void indexBytesPerEntry(const EssenceFile& f, double& perEntry, double& withGOP)
{
    DataIO::File::FileDataSource source(BenchFiles::widen(f.path()).c_str(), 1 << 16);
    MXFIO::Reader2 reader(source, VelmoraDictionary::standardDictionary(), 65536);
    for (MXFIO::Partition* p = reader.headerPartition(); p != nullptr; p = reader.nextPartition(p)) {
    }
    const std::size_t before = mallinfo2().uordblks;
    Templates::SharedPtr<MXFIO::IndexTableCache> cache(new MXFIO::IndexTableCompleteCache(2, 1), true);
    MXFIO::IndexTableFullFileParseProvider provider(cache, reader, 2);
    const std::size_t read = mallinfo2().uordblks;
    for (long long e = 0; e < f.editUnits(); e += static_cast<long long>(PER_PARTITION)) {
        MXFIO::SegmentPtr segment = cache->segment(e);
        const IndexTables::IndexTableSegmentWithGOPInfo* gop =
            dynamic_cast<const IndexTables::IndexTableSegmentWithGOPInfo*>(segment.get());
        if (gop == nullptr)
            std::abort();
        benchmark::DoNotOptimize(gop->gopIndex2SizeMap().size());
    }
    const std::size_t derived = mallinfo2().uordblks;
    perEntry = static_cast<double>(read - before) / static_cast<double>(f.editUnits());
    withGOP = static_cast<double>(derived - before) / static_cast<double>(f.editUnits());
}

// The smaller file at its first and last tenth, the larger at every tenth.
void byTenth(benchmark::internal::Benchmark* b)
{
    b->Args({SMALL, 0})->Args({SMALL, 9});
    for (long long tenth = 0; tenth < 10; ++tenth)
        b->Args({LARGE, tenth});
    b->Unit(benchmark::kMicrosecond)->Iterations(4000)->UseManualTime();
}

} // namespace

BENCHMARK(BM_Lookup)->Arg(SMALL)->Arg(LARGE);
BENCHMARK(BM_PartitionFor)->Arg(SMALL)->Arg(LARGE);
BENCHMARK(BM_Seek)->Apply(byTenth);
BENCHMARK(BM_Pread)->Apply(byTenth);

int main(int argc, char** argv)
{
    // Measured before any benchmark runs, so that no pool holds cells yet.
    double perEntry = 0, withGOP = 0;
    indexBytesPerEntry(file(LARGE), perEntry, withGOP);
    return BenchRatios::runAndPrint(argc, argv, [&](const BenchRatios::Reporter& reporter) {
        const std::string small = "/" + std::to_string(SMALL), large = "/" + std::to_string(LARGE);
        std::printf("\n");
        reporter.printRatio("index lookup, 10^6 entries against 10^4", "BM_Lookup" + large, "BM_Lookup" + small,
                            " (goal at most 2)");
        reporter.printRatio("partition lookup, 10^6 entries against 10^4", "BM_PartitionFor" + large,
                            "BM_PartitionFor" + small, " (goal at most 2)");
        for (const std::string& n : {small, large}) {
            const std::string seek9 = "BM_Seek" + n + "/9", seek0 = "BM_Seek" + n + "/0";
            const std::string pread9 = "BM_Pread" + n + "/9", pread0 = "BM_Pread" + n + "/0";
            reporter.printRatio("seek, last tenth against first", seek9, seek0);
            reporter.printRatio("pread, last tenth against first", pread9, pread0);
            // What the seek costs beyond reading the same bytes.
            const double last = reporter.seconds(seek9) - reporter.seconds(pread9);
            const double first = reporter.seconds(seek0) - reporter.seconds(pread0);
            if (last == last && first == first && first > 0)
                std::printf("seek beyond pread at %s entries, last tenth against first: %.2f (goal at most 1.1)\n",
                            n.c_str() + 1, last / first);
        }
        reporter.printRatio("seek against pread, 10^6 entries, first tenth", "BM_Seek" + large + "/0",
                            "BM_Pread" + large + "/0");
        std::printf("index memory: %.1f bytes per entry against 11 in the file: %.1fx (goal at most 96 bytes)\n",
                    perEntry, perEntry / 11);
        std::printf("  with the GOP records derived (each entry a GOP of its own here): %.1f bytes per entry\n",
                    withGOP);
    });
}
