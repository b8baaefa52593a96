// How seeking scales with the length of a file: files of 10^4 and 10^6 edit
// units (300 per body partition, each partition with the index segment of its
// edit units, partitions of uneven size), made at start in the temporary
// directory and removed at exit. Measures, warm, the lookup of an edit unit's
// stream offset in the index (at random edit units of the whole file and of
// each tenth), the lookup of the partition that holds it, and
// EssenceReader::seek plus the first element at random edit units of each
// tenth, each seek paired with pread() of the same bytes into page-aligned
// memory, and the first and last tenth in turns in one run. Before the
// benchmarks it measures what the index takes in memory per entry once every
// segment of the larger file is read. Prints the ratios of the medians at the
// end.
#include "BenchFiles.h"
#include "BenchRatios.h"

#include "IndexTables/IndexTableSegmentWithGOPInfo.h"
#include "MXFIO/IndexTableProvider.h"
#include "MXFIO/Seeker.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>
#include <map>
#include <memory>
#include <numeric>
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

// One of each per file, made in main before any benchmark and kept for all:
// one made after another was freed would find its index in the blocks the
// other left, spread over the heap, and each run would measure another
// layout.
template <typename Kept> Kept& kept(long long editUnits)
{
    static std::map<long long, std::unique_ptr<Kept>> made;
    std::unique_ptr<Kept>& k = made[editUnits];
    if (!k)
        k.reset(new Kept(file(editUnits)));
    return *k;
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

// Warm lookups of the stream offset at random edit units of one tenth, or
// of the whole file for a tenth of -1.
void lookups(benchmark::State& state, long long tenth)
{
    EssenceFile& f = file(state.range(0));
    WarmSeeker& warm = kept<WarmSeeker>(state.range(0));
    const std::vector<long long> units = editUnits(f.editUnits(), tenth);
    std::size_t i = 0;
    for (auto _ : state) {
        unsigned long long offset = 0;
        benchmark::DoNotOptimize(warm.seeker.editUnitToStreamOffset(units[i++ % units.size()], offset));
        benchmark::DoNotOptimize(offset);
    }
}

void BM_Lookup(benchmark::State& state)
{
    lookups(state, -1);
}

void BM_LookupByTenth(benchmark::State& state)
{
    lookups(state, state.range(1));
}

void BM_PartitionFor(benchmark::State& state)
{
    EssenceFile& f = file(state.range(0));
    WarmSeeker& warm = kept<WarmSeeker>(state.range(0));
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

// Seek plus the first element, and pread() of the picture element's key,
// length and value into page-aligned memory, at the same edit units: the
// file opened once, every segment read once, so that the measure is the seek
// and not the first read of the index.
class SeekAndPread {
public:
    explicit SeekAndPread(const EssenceFile& f)
        : file_(f), opened_(f, 1 << 16), fd_(::open(f.path().c_str(), O_RDONLY)), buffer_(f.largestElement() + 20)
    {
        for (long long e = 0; e < f.editUnits(); e += static_cast<long long>(PER_PARTITION))
            opened_.essence->seek(Templates::Rational<long long>(e, 25));
    }
    ~SeekAndPread() { ::close(fd_); }

    // The seconds of each at editUnit, the pread first when asked, so that
    // neither always finds the other's bytes in the caches; false on a
    // failure.
    bool measure(long long editUnit, bool preadFirst, double& seek, double& pread)
    {
        bool read = true;
        if (preadFirst)
            read = timedPread(editUnit, pread);
        seek = BenchFiles::seekAndFirstElement(opened_, editUnit);
        if (!preadFirst)
            read = timedPread(editUnit, pread);
        return read && seek >= 0;
    }

private:
    bool timedPread(long long editUnit, double& seconds)
    {
        const unsigned long long e = static_cast<unsigned long long>(editUnit);
        const double start = BenchFiles::now();
        const ssize_t n =
            ::pread(fd_, buffer_.data(), file_.pictureKLVBytes(e), static_cast<off_t>(file_.offsets()[e]));
        seconds = BenchFiles::now() - start;
        return n == static_cast<ssize_t>(file_.pictureKLVBytes(e));
    }

    const EssenceFile& file_;
    BenchFiles::Opened opened_;
    int fd_;
    BenchRatios::PageBuffer buffer_;
};

// Per iteration one seek and one pread at random edit units of one tenth; the
// time is the seek's. Counters, the medians over the iterations: seek_us,
// pread_us, and beyond_us of each seek less the pread of the same bytes.
void BM_Seek(benchmark::State& state)
{
    EssenceFile& f = file(state.range(0));
    SeekAndPread& measured = kept<SeekAndPread>(state.range(0));
    const std::vector<long long> units = editUnits(f.editUnits(), state.range(1));
    std::vector<double> seeks, preads, beyond;
    std::size_t i = 0;
    for (auto _ : state) {
        double seek = 0, pread = 0;
        if (!measured.measure(units[i % units.size()], i % 2 != 0, seek, pread))
            state.SkipWithError("no element after the seek, or a short read");
        ++i;
        state.SetIterationTime(seek < 0 ? 0 : seek);
        seeks.push_back(seek);
        preads.push_back(pread);
        beyond.push_back(seek - pread);
    }
    state.counters["seek_us"] = BenchRatios::median(seeks) * 1e6;
    state.counters["pread_us"] = BenchRatios::median(preads) * 1e6;
    state.counters["beyond_us"] = BenchRatios::median(beyond) * 1e6;
}

// The first and the last tenth in turns in one run, each edit unit measured
// as in BM_Seek, which tenth goes first and whether the pread goes first
// alternating. Counters: first_us and last_us, the medians of seek less
// pread in each tenth, their ratio last_first, and mean_last_first, that of
// the means.
void BM_SeekFirstLast(benchmark::State& state)
{
    EssenceFile& f = file(state.range(0));
    SeekAndPread& measured = kept<SeekAndPread>(state.range(0));
    const std::vector<long long> tenths[2] = {editUnits(f.editUnits(), 0), editUnits(f.editUnits(), 9)};
    std::vector<double> beyond[2];
    std::size_t i = 0;
    for (auto _ : state) {
        double spent = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const int tenth = (turn + static_cast<int>(i % 2)) % 2;
            double seek = 0, pread = 0;
            if (!measured.measure(tenths[tenth][i % tenths[tenth].size()], i / 2 % 2 != 0, seek, pread))
                state.SkipWithError("no element after the seek, or a short read");
            spent += seek < 0 ? 0 : seek;
            beyond[tenth].push_back(seek - pread);
        }
        ++i;
        state.SetIterationTime(spent);
    }
    const double first = BenchRatios::median(beyond[0]), last = BenchRatios::median(beyond[1]);
    state.counters["first_us"] = first * 1e6;
    state.counters["last_us"] = last * 1e6;
    state.counters["last_first"] = last / first;
    // The same of the means, which a slow path in a few seeks would move.
    const auto mean = [](const std::vector<double>& v) {
        return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
    };
    state.counters["mean_last_first"] = mean(beyond[1]) / mean(beyond[0]);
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
}

double least(const std::vector<double>& v)
{
    return *std::min_element(v.begin(), v.end());
}
double most(const std::vector<double>& v)
{
    return *std::max_element(v.begin(), v.end());
}

} // namespace

BENCHMARK(BM_Lookup)->Arg(SMALL)->Arg(LARGE);
BENCHMARK(BM_LookupByTenth)->Apply(byTenth)->MinTime(0.2);
BENCHMARK(BM_PartitionFor)->Arg(SMALL)->Arg(LARGE);
BENCHMARK(BM_Seek)->Apply(byTenth)->Unit(benchmark::kMicrosecond)->Iterations(4000)->UseManualTime();
BENCHMARK(BM_SeekFirstLast)
    ->Arg(SMALL)
    ->Arg(LARGE)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(16000)
    ->UseManualTime()
    ->ComputeStatistics("min", least)
    ->ComputeStatistics("max", most);

int main(int argc, char** argv)
{
    for (long long editUnits : {SMALL, LARGE}) {
        kept<WarmSeeker>(editUnits);
        kept<SeekAndPread>(editUnits);
    }
    // Measured before any benchmark runs, so that no pool holds free cells.
    double perEntry = 0, withGOP = 0;
    indexBytesPerEntry(file(LARGE), perEntry, withGOP);
    return BenchRatios::runAndPrint(argc, argv, [&](const BenchRatios::Reporter& reporter) {
        const std::string small = "/" + std::to_string(SMALL), large = "/" + std::to_string(LARGE);
        std::printf("\n");
        reporter.printRatio("index lookup, 10^6 entries against 10^4", "BM_Lookup" + large, "BM_Lookup" + small,
                            " (goal at most 2)");
        reporter.printRatio("partition lookup, 10^6 entries against 10^4", "BM_PartitionFor" + large,
                            "BM_PartitionFor" + small, " (goal at most 2)");
        for (const char* tenth : {"/0", "/9"})
            reporter.printRatio(tenth[1] == '0' ? "index lookup by tenth, 10^6 entries against 10^4, first tenth"
                                                : "index lookup by tenth, 10^6 entries against 10^4, last tenth",
                                "BM_LookupByTenth" + large + tenth, "BM_LookupByTenth" + small + tenth,
                                " (goal at most 2)");
        for (const std::string& n : {small, large})
            reporter.printRatio("index lookup by tenth, last tenth against first", "BM_LookupByTenth" + n + "/9",
                                "BM_LookupByTenth" + n + "/0");
        for (const std::string& n : {small, large}) {
            const std::string seek9 = "BM_Seek" + n + "/9", seek0 = "BM_Seek" + n + "/0";
            const double seek = reporter.counter(seek9, "seek_us") / reporter.counter(seek0, "seek_us");
            const double pread = reporter.counter(seek9, "pread_us") / reporter.counter(seek0, "pread_us");
            const double beyond = reporter.counter(seek9, "beyond_us") / reporter.counter(seek0, "beyond_us");
            if (seek == seek && pread == pread && beyond == beyond)
                std::printf("at %s entries, last tenth against first, medians per seek: seek %.2f, pread %.2f, "
                            "seek beyond pread %.2f\n",
                            n.c_str() + 1, seek, pread, beyond);
            // Both tenths in turns in one run: the steadier figure.
            const std::string both = "BM_SeekFirstLast" + n;
            const double ratio = reporter.counter(both, "last_first");
            if (ratio != ratio)
                continue;
            std::printf("seek beyond pread at %s entries, last tenth against first, in turns: %.2f", n.c_str() + 1,
                        ratio);
            const double low = reporter.aggregateCounter(both, "min", "last_first");
            const double high = reporter.aggregateCounter(both, "max", "last_first");
            if (low == low && high == high)
                std::printf(" (%.2f to %.2f over the repetitions)", low, high);
            std::printf(", %.2f us against %.2f us, of the means %.2f (goal at most 1.1)\n",
                        reporter.counter(both, "last_us"), reporter.counter(both, "first_us"),
                        reporter.counter(both, "mean_last_first"));
        }
        const std::string first = "BM_Seek" + large + "/0";
        const double against = reporter.counter(first, "seek_us") / reporter.counter(first, "pread_us");
        if (against == against)
            std::printf("seek against pread, 10^6 entries, first tenth, medians per seek: %.2f\n", against);
        std::printf("index memory: %.1f bytes per entry against 11 in the file: %.1fx (goal at most 96 bytes)\n",
                    perEntry, perEntry / 11);
        std::printf("  with the GOP records derived (each entry a GOP of its own here): %.1f bytes per entry\n",
                    withGOP);
    });
}
