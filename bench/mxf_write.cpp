// Pulling a 256 MiB file of 150 KB units through the pull creator and
// writing each chain with write(), and pushing it through the push creator
// into a file sink (the header rewritten at the end), against write() of the
// same bytes in units of the same size from page-aligned memory, as dd
// writes. Prints the ratios of the medians; the creators should stay within
// 1.5x.
#include "../tests/support/ScriptedSources.h"

#include "BenchRatios.h"

#include "StandardDictionary.h"

#include "DataIO/Chain.h"
#include "DataIO/File/FileDataSink.h"
#include "MXFIO/Creator.h"
#include "MXFIO/PullCreator.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const unsigned long long TOTAL = 256ULL << 20;
const unsigned long long VALUE = 150000;
const unsigned long long UNIT = VALUE + 20; // element key and length
// The division drops the remainder: 268435456 / 150020 gives 1789 units, so a file of exactly
// UNITS units holds 268385780 bytes, 49676 short of TOTAL.
const unsigned UNITS = static_cast<unsigned>(TOTAL / UNIT);

// All three benchmarks write to this one name, each truncating it at the start of an iteration and
// removing it after its last.
std::string outputPath()
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/velmora_mxf_write.mxf";
}

void writeAll(int fd, const unsigned char* p, size_t n, benchmark::State& state)
{
    // write() may take fewer bytes than asked, so the loop moves on by what was taken. Anything at
    // or below zero marks the benchmark as failed and drops the rest of the buffer, but the
    // caller's own loop still runs on.
    while (n != 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w <= 0) {
            state.SkipWithError("write failed");
            return;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

// Metadata, creator and source are built anew in each iteration and inside the timed region, so
// the setup counts as part of the cost of writing a file.
void PullCreatorWrite(benchmark::State& state)
{
    using namespace Velmora;
    unsigned long long bytes = 0;
    for (auto _ : state) {
        std::vector<Metadata::Structural::SourcePackage*> packages;
        // writerMetadata fills packages, so it has to run before packages[0] is handed to the
        // essence source.
        Templates::SharedPtr<Metadata::PartitionMetadata> metadata =
            VelmoraTest::writerMetadata(VelmoraDictionary::standardDictionary(), 1, packages);
        MXFIO::PullCreator creator(metadata, 0, 0, 0);
        Templates::auto_ptr<GenericContainer::Source> source(new VelmoraTest::ScriptedEssenceSource(
            VelmoraTest::frames(UNITS, VALUE), packages[0], 512, nullptr,
            new VelmoraTest::ScriptedIndexGenerator(0, 0)));
        creator.addEssenceContainer(source, MXFIO::INDEX_NONE, MXFIO::INDEX_NONE, false,
                                    MXFIO::INDEX_SEGMENT_VARIABLE);
        const int fd = ::open(outputPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Reset for each file, so that after the loop it holds the size of one file, which is then
        // multiplied by the iterations.
        bytes = 0;
        // HEADER_DUE serves only as a start value other than DONE, so that the body runs at least
        // once. After that the status from nextUnit decides, and the chain that comes with DONE is
        // still written before the test ends the loop.
        for (MXFIO::PullCreator::Status s = MXFIO::PullCreator::HEADER_DUE; s != MXFIO::PullCreator::DONE;) {
            DataIO::Chain chain;
            s = creator.nextUnit(Packs::PartitionPack::CLOSED_COMPLETE, chain);
            // One write() per slice of the chain, so a unit made of several slices costs several
            // calls where the plain loop makes one.
            for (DataIO::Chain::const_iterator it = chain.begin(); it != chain.end(); ++it) {
                writeAll(fd, (*it)->begin(), static_cast<size_t>((*it)->size()), state);
                bytes += (*it)->size();
            }
        }
        ::close(fd);
    }
    std::remove(outputPath().c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// Same metadata and essence as the pull benchmark, but here the creator writes into the sink
// itself.
void PushCreatorWrite(benchmark::State& state)
{
    using namespace Velmora;
    const std::string path = outputPath();
    // Widens byte by byte without decoding, which is right for an ASCII path.
    const Templates::wstring widePath(path.begin(), path.end());
    unsigned long long bytes = 0;
    for (auto _ : state) {
        std::vector<Metadata::Structural::SourcePackage*> packages;
        Templates::SharedPtr<Metadata::PartitionMetadata> metadata =
            VelmoraTest::writerMetadata(VelmoraDictionary::standardDictionary(), 1, packages);
        DataIO::File::FileDataSink sink(widePath.c_str(), false, 1 << 20);
        MXFIO::Creator creator(metadata, sink, 0, 0);
        Templates::auto_ptr<GenericContainer::Source> source(new VelmoraTest::ScriptedEssenceSource(
            VelmoraTest::frames(UNITS, VALUE), packages[0], 512, nullptr,
            new VelmoraTest::ScriptedIndexGenerator(0, 0)));
        creator.addEssenceContainer(source, MXFIO::INDEX_NONE, MXFIO::INDEX_NONE, false,
                                    MXFIO::INDEX_SEGMENT_VARIABLE);
        // The body is empty because writeUnit does the work and its status ends the loop.
        while (creator.writeUnit(Packs::PartitionPack::OPEN_INCOMPLETE) != MXFIO::PullCreator::DONE) {
        }
        // Taken before finishWork and the seek, while the sink still stands where the last unit
        // left it.
        bytes = sink.absoluteOffset();
        creator.finishWork(sink);
        // The partitions were written as OPEN_INCOMPLETE. The header is now rewritten in place at
        // offset 0 as CLOSED_COMPLETE, so the sink must be back at the start first.
        sink.seek(0);
        if (!creator.updatePartition(0, Packs::PartitionPack::CLOSED_COMPLETE))
            state.SkipWithError("the header did not fit");
        // Flushed within the iteration, so that output the sink still holds is paid for in the
        // measured time.
        sink.flush();
    }
    std::remove(path.c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void PlainWrite(benchmark::State& state)
{
    // Filled once before the timed loop, so the iterations measure only opening, writing and
    // closing.
    BenchRatios::PageBuffer unit(UNIT);
    for (size_t i = 0; i < unit.size(); ++i)
        unit.data()[i] = static_cast<unsigned char>(i * 7 + 3);
    for (auto _ : state) {
        const int fd = ::open(outputPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        for (unsigned u = 0; u < UNITS; ++u)
            writeAll(fd, unit.data(), unit.size(), state);
        ::close(fd);
    }
    std::remove(outputPath().c_str());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * UNITS * UNIT));
}

} // namespace

// Wall-clock time is compared, since time spent blocked in write() does not show up as CPU time.
BENCHMARK(PullCreatorWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PushCreatorWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return BenchRatios::runAndPrint(argc, argv, [&](const BenchRatios::Reporter& reporter) {
        std::printf("\n");
        // The names must match the functions registered above, so renaming a benchmark means
        // changing these strings too.
        reporter.printRatio("pull creator against plain write()", "PullCreatorWrite", "PlainWrite",
                            " (target at most 1.5)");
        reporter.printRatio("push creator against plain write()", "PushCreatorWrite", "PlainWrite",
                            " (target at most 1.5)");
    });
}
