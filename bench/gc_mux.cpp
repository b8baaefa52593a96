// Frame-wrapping 200,000-byte pictures and two 48 kHz PCM tracks: a Mux is
// pulled and every slice of its content packages is written with write() to
// a file, against writing the same slices of prebuilt bytes with write().
// Prints the ratio of the medians; the multiplexer should stay within 1.5x.
#include "BenchRatios.h"

#include "DataIO/Chain.h"
#include "DataIO/Memory/MemoryBlockFactory.h"
#include "DataIO/Slice.h"
#include "GenericContainer/EditUnit.h"
#include "GenericContainer/EssenceAnalyzer.h"
#include "GenericContainer/Multiplexer/Mux.h"
#include "MXFIO/FutureUpdater.h"
#include "Templates/SharedPtr.h"
#include "Types/UniversalLabel.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Velmora;
using Templates::Rational;

namespace {

// Measures what the multiplexer adds to the cost of writing its output. makeSource() feeds a Mux
// from one Picture and two Sound analyzers, which repeat the same prepared bytes for 250 edit
// units, and returns a source to be pulled package by package. BM_MuxWrite pulls such a source and
// writes each slice as it comes; prebuilt() drains one once into memory, and BM_PlainWrite writes
// those copies. Both go through writeAll() to the same output file, truncated in every iteration.
const unsigned PACKAGES = 250;
const unsigned PICTURE = 200000;
// One picture's worth of sound: 48000 samples a second at 25 pictures a second is 1920, or 3840
// bytes at two bytes a sample.
const unsigned SAMPLES = 1920;

std::string outputPath()
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/velmora_gc_mux.bin";
}

// Hands out slices of one prepared block, as a reader of an essence file
// would hand out slices of what it read.
template <typename Kind>
class BlockAnalyzer : public Kind {
public:
    BlockAnalyzer(unsigned unitBytes, Rational<int> ownRate, unsigned samplesPerUnit, unsigned char item)
        : unitBytes_(unitBytes), ownRate_(ownRate), samples_(samplesPerUnit), item_(item)
    {
        holder_ = DataIO::Memory::MemoryBlockFactory::instance().create(unitBytes);
        for (unsigned i = 0; i < unitBytes; ++i)
            holder_.block()->data()[i] = static_cast<unsigned char>(i * 7 + item);
    }
    // A zero numerator in ownRate_ means no rate of its own, and the one given to the setter
    // applies. Sound stays at 48000/1 whatever the setter is given.
    Rational<int> editRate() override { return ownRate_.numerator() ? ownRate_ : rate_; }
    void editRate(const Rational<int>& rate) override { rate_ = rate; }
    unsigned long long maximumToSkip() const override { return 0; }
    void maximumToSkip(unsigned long long) override {}
    bool preload() override { return true; }
    bool setMetadata(Metadata::PartitionMetadata&, Metadata::Structural::SourcePackage*, unsigned int,
                     unsigned int) override
    {
        return true;
    }
    bool nextEditUnit(GenericContainer::EditUnit& unit) override
    {
        // The unit is left untouched once all packages are delivered. The count never goes back,
        // so an analyzer serves a single run.
        if (delivered_ >= PACKAGES)
            return false;
        unit.data.push_back(Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(holder_.block(), 0, unitBytes_)));
        const Rational<int> r = editRate();
        // Samples divided by rate, in seconds: sound gives 1920 * 1 / 48000, a picture at 25/1
        // gives 1 * 1 / 25. Both are 1/25, so the tracks advance together.
        unit.duration = Rational<int>(static_cast<int>(samples_) * r.denominator(), r.numerator());
        unit.valid = true;
        ++delivered_;
        return true;
    }
    bool finalize() override { return true; }
    Types::UniversalLabel universalLabel() override
    {
        const unsigned char b[16] = {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01,
                                     0x0d, 0x01, 0x03, 0x01, 0x02, 0x7f, 0x01, 0x00};
        return Types::UniversalLabel(b);
    }
    bool isCBE() const override { return true; }
    void boundedEditUnitSize(int) override {}
    // Size per unit of the analyzer's own rate, not per package: 3840 / 1920 = 2 bytes for sound,
    // 200000 / 1 for the picture.
    unsigned int boundedEditUnitSize() const override { return unitBytes_ / samples_; }
    bool containsTemporalDependencies() const override { return false; }
    Utils::TimeCode currentTimeCode() override { return Utils::TimeCode(); }
    unsigned char itemTypeIdentifier() const override { return item_; }
    unsigned char essenceElementType() const override { return 1; }
    unsigned int requiredKAGSize() const override { return 1; }
    // Turns true right after the last unit is handed out, before a call to nextEditUnit has
    // failed.
    bool done() override { return delivered_ >= PACKAGES; }

private:
    DataIO::BlockHolder holder_;
    unsigned unitBytes_;
    Rational<int> ownRate_;
    unsigned samples_;
    unsigned char item_;
    Rational<int> rate_;
    unsigned delivered_ = 0;
};

class Picture : public BlockAnalyzer<GenericContainer::PictureAnalyzer> {
public:
    Picture() : BlockAnalyzer(PICTURE, Rational<int>(), 1, 0x15) {}
};

class Sound : public BlockAnalyzer<GenericContainer::SoundAnalyzer> {
public:
    Sound() : BlockAnalyzer(SAMPLES * 2, Rational<int>(48000, 1), SAMPLES, 0x16) {}
    void soundSlot26() override {}
    void soundSlot27() override {}
};

// Builds new analyzers on each call, since used ones stay exhausted. The KAG size and the
// analyzers are set before commit(), and the Mux itself is gone on return, so callers hold only
// the source.
Templates::auto_ptr<GenericContainer::Source> makeSource()
{
    const unsigned char b[16] = {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x03,
                                 0x0d, 0x01, 0x03, 0x01, 0x02, 0x7f, 0x01, 0x00};
    GenericContainer::Multiplexer::Mux mux(static_cast<Metadata::Structural::SourcePackage*>(nullptr),
                                           Types::UniversalLabel(b), Rational<int>(25, 1));
    mux.kagSize(512);
    using Ptr = Templates::SharedPtr<GenericContainer::EssenceAnalyzer>;
    mux.addAnalyzer(Ptr(new Picture, true), true, Rational<long long>());
    mux.addAnalyzer(Ptr(new Sound, true), true, Rational<long long>());
    mux.addAnalyzer(Ptr(new Sound, true), true, Rational<long long>());
    return mux.commit();
}

void writeAll(int fd, const unsigned char* data, size_t size)
{
    // write() may take less than it was given; the rest is offered again from where it stopped. A
    // failure aborts, as a partial file would make the timing meaningless.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            std::abort();
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// The slices of every package, copied once, for the baseline.
struct Prebuilt {
    // Kept apart rather than joined, so that the baseline makes one writeAll() call per slice,
    // just as the multiplexing run does.
    std::vector<std::vector<unsigned char>> slices;
    unsigned long long bytes = 0;
};

const Prebuilt& prebuilt()
{
    static const Prebuilt* p = [] {
        Prebuilt* out = new Prebuilt;
        Templates::auto_ptr<GenericContainer::Source> source = makeSource();
        for (;;) {
            DataIO::Chain chain;
            bool split;
            Templates::SharedPtr<MXFIO::FutureUpdater> updater;
            Rational<long long> duration;
            const bool more = source->next(chain, split, updater, duration);
            // The chain is emptied before more is looked at, because the call that returns false
            // may still have delivered slices. Testing first would lose them.
            for (auto it = chain.begin(); it != chain.end(); ++it) {
                out->slices.emplace_back((*it)->begin(), (*it)->end());
                out->bytes += (*it)->size();
            }
            if (!more)
                break;
        }
        return out;
    }();
    return *p;
}

void BM_MuxWrite(benchmark::State& state)
{
    const std::string path = outputPath();
    unsigned long long bytes = 0;
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        Templates::auto_ptr<GenericContainer::Source> source = makeSource();
        // Starts again in each iteration, so that bytes ends up as the size of one pass, which the
        // throughput below multiplies by the iterations.
        bytes = 0;
        for (;;) {
            DataIO::Chain chain;
            bool split;
            Templates::SharedPtr<MXFIO::FutureUpdater> updater;
            Rational<long long> duration;
            const bool more = source->next(chain, split, updater, duration);
            for (auto it = chain.begin(); it != chain.end(); ++it) {
                writeAll(fd, (*it)->begin(), (*it)->size());
                bytes += (*it)->size();
            }
            if (!more)
                break;
        }
        ::close(fd);
    }
    // Compares the size of the last pass, not its contents. If prebuilt() has not run yet it does
    // so here, after the timing.
    if (bytes != prebuilt().bytes)
        state.SkipWithError("the multiplexer wrote other bytes than the baseline");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_PlainWrite(benchmark::State& state)
{
    const std::string path = outputPath();
    // Fetched before the loop, so that multiplexing for the baseline is not timed.
    const Prebuilt& p = prebuilt();
    for (auto _ : state) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (const std::vector<unsigned char>& slice : p.slices)
            writeAll(fd, slice.data(), slice.size());
        ::close(fd);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.bytes));
}

} // namespace

BENCHMARK(BM_MuxWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return BenchRatios::runAndPrint(argc, argv, [&](const BenchRatios::Reporter& reporter) {
        reporter.printRatio("multiplexing and writing against plain write()", "BM_MuxWrite", "BM_PlainWrite",
                            " (should stay within 1.5)");
        // Both benchmarks share this file, so it is removed only after the runs, once the ratio is
        // printed.
        std::remove(outputPath().c_str());
    });
}
