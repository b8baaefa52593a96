// Decoding 64 MiB of SMPTE 302M (stereo, 16 and 24 bits, with a channel
// status block and F bits as encoders write them) through S302M::Source,
// against a 256-entry-table bit reversal of the same bytes, run alongside.
// Prints the ratio of the two per depth; the decoder should stay within 2x.
#include "DataIO/BufferSliceSource.h"
#include "DataIO/Memory/MemoryBlockFactory.h"
#include "Essence/AES3/S302MDataWord.h"
#include "Essence/AES3/S302MHeader.h"
#include "Essence/AES3/S302MSource.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace Velmora;
using Essence::AES3::S302M::DataWord;

namespace {

const unsigned long long STREAM_SIZE = 64ULL << 20;
const unsigned long long PIECE_SIZE = 1 << 20;
const unsigned FRAMES_PER_PACKET = 1024;

template <unsigned Bits>
void putPacket(std::vector<unsigned char>& out, unsigned long long& frame)
{
    Essence::AES3::S302M::Header header;
    header.bitsPerSample(Bits);
    header.numberOfChannels(2);
    header.audioPacketSize(static_cast<unsigned short>(FRAMES_PER_PACKET * DataWord<Bits>::GROUP_BYTES));
    out.insert(out.end(), header.rawBuffer(), header.rawBuffer() + 4);
    unsigned char group[8];
    for (unsigned i = 0; i < FRAMES_PER_PACKET; ++i, ++frame) {
        const unsigned a = static_cast<unsigned>(frame * 2654435761u);
        const unsigned b = static_cast<unsigned>(frame * 40503u + 7);
        const bool f = frame % 192 == 0;
        const bool c = frame % 192 == 0 || frame % 192 == 9; // professional use, 48 kHz
        DataWord<Bits>::store(DataWord<Bits>::pack(a, b, f, c, false, false, c, false, false), group);
        out.insert(out.end(), group, group + DataWord<Bits>::GROUP_BYTES);
    }
}

// One block of whole packets, about 64 MiB.
struct Stream {
    DataIO::BlockHolder block;
    unsigned long long size = 0;
};

template <unsigned Bits>
const Stream& stream()
{
    static Stream* s = [] {
        std::vector<unsigned char> bytes;
        bytes.reserve(STREAM_SIZE + 8192);
        unsigned long long frame = 0;
        while (bytes.size() < STREAM_SIZE)
            putPacket<Bits>(bytes, frame);
        Stream* made = new Stream;
        made->block = DataIO::Memory::MemoryBlockFactory::instance().create(bytes.size());
        std::memcpy(made->block.block()->data(), bytes.data(), bytes.size());
        made->size = bytes.size();
        return made;
    }();
    return *s;
}

template <unsigned Bits>
void BM_S302MDecode(benchmark::State& state)
{
    const Stream& s = stream<Bits>();
    unsigned long long decoded = 0;
    for (auto _ : state) {
        DataIO::BufferSliceSource* queue = new DataIO::BufferSliceSource();
        Templates::SharedPtr<DataIO::SliceSource> input(queue, true);
        for (unsigned long long at = 0; at < s.size; at += PIECE_SIZE) {
            const unsigned long long n = s.size - at < PIECE_SIZE ? s.size - at : PIECE_SIZE;
            queue->write(Templates::auto_ptr<DataIO::Slice>(
                new DataIO::Slice(const_cast<DataIO::Block*>(s.block.block()), at, n)));
        }
        queue->close();
        Essence::AES3::S302M::Source source(input);
        decoded = 0;
        while (!source.endOfStream()) {
            Templates::auto_ptr<DataIO::Slice> slice = source.read(0);
            benchmark::DoNotOptimize(slice->begin());
            decoded += slice->size();
        }
        if (source.info().samplingFrequency != Templates::Rational<int>(48000))
            state.SkipWithError("channel status not read");
    }
    if (decoded != s.size / (4 + FRAMES_PER_PACKET * DataWord<Bits>::GROUP_BYTES) * FRAMES_PER_PACKET *
                       (Bits == 16 ? 4 : 6))
        state.SkipWithError("short decode");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size));
}

template <unsigned Bits>
void BM_BitReversal(benchmark::State& state)
{
    const Stream& s = stream<Bits>();
    std::vector<unsigned char> out(s.size);
    const unsigned char* in = s.block.block()->data();
    for (auto _ : state) {
        for (unsigned long long i = 0; i < s.size; ++i)
            out[i] = Essence::AES3::S302M::BIT_REVERSAL[in[i]];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size));
}

// Keeps the real time per iteration of each benchmark for the ratios: the
// median over repetitions where there are any, else the last run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                times[name] = run.GetAdjustedRealTime();
                medians[name] = true;
            } else if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !medians[name]) {
                times[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
    std::map<std::string, bool> medians;
};

} // namespace

BENCHMARK_TEMPLATE(BM_S302MDecode, 16)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BitReversal, 16)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_S302MDecode, 24)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_BitReversal, 24)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* bits : {"16", "24"}) {
        const std::string decode = std::string("BM_S302MDecode<") + bits + ">";
        const std::string baseline = std::string("BM_BitReversal<") + bits + ">";
        if (reporter.times.count(decode) && reporter.times.count(baseline) && reporter.times[baseline] > 0)
            std::printf("%s-bit: 302M decoding / table bit reversal = %.2f (should stay within 2)\n", bits,
                        reporter.times[decode] / reporter.times[baseline]);
    }
    benchmark::Shutdown();
    return 0;
}
