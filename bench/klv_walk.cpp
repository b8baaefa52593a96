// Walks a large KLV file through FileDataSource and KLV::Reader, once
// skipping every value and once reading every value into memory, against
// read() of the same file into page-aligned memory, as dd reads. Run by
// hand; the file (256 MiB by default, KLV_WALK_MIB to change) is made once
// in the temporary directory and removed at exit. Prints the ratios of the
// medians at the end.
#include "BenchRatios.h"

#include "ByteCoders/BER.h"
#include "DataIO/BoundedReading.h"
#include "DataIO/File/FileDataSink.h"
#include "DataIO/File/FileDataSource.h"
#include "KLV/Reader.h"
#include "Platform/Portability.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Velmora;

namespace {

Templates::wstring widen(const std::string& s)
{
    return Platform::stringToWstring(s.c_str());
}

// Triplets of mixed sizes, as in a file of frame-wrapped essence.
class WalkFile {
public:
    WalkFile()
    {
        const char* tmp = std::getenv("TMPDIR");
        path_ = std::string(tmp ? tmp : "/tmp") + "/klv_walk_" + std::to_string(::getpid()) + ".klv";
        unsigned long long mib = 256;
        if (const char* env = std::getenv("KLV_WALK_MIB"))
            mib = std::strtoull(env, nullptr, 10);
        const unsigned char key[16] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x02, 0x01, 0x01,
                                       0x0d, 0x01, 0x03, 0x01, 0x15, 0x01, 0x05, 0x01};
        const unsigned long long sizes[] = {150000, 1920, 64, 250000, 1920, 12};
        std::vector<unsigned char> payload(250000, 0x5a);
        DataIO::File::FileDataSink sink(widen(path_).c_str(), false, 1 << 20);
        for (unsigned long long i = 0; sink.absoluteOffset() < mib << 20; ++i) {
            unsigned long long length = sizes[i % 6];
            unsigned char ber[4];
            ByteCoders::codeBER(length, 4, ber);
            sink.write(key, 16);
            sink.write(ber, 4);
            sink.write(payload.data(), length);
            ++triplets_;
        }
        sink.flush();
        bytes_ = sink.absoluteOffset();
    }
    ~WalkFile() { std::remove(path_.c_str()); }

    const std::string& path() const { return path_; }
    unsigned long long bytes() const { return bytes_; }

private:
    std::string path_;
    unsigned long long bytes_ = 0;
    unsigned long long triplets_ = 0;
};

WalkFile& walkFile()
{
    static WalkFile file;
    return file;
}

void walk(benchmark::State& state, bool readValues)
{
    WalkFile& file = walkFile();
    // Grown to the largest value, never cleared: the reads fill it.
    std::unique_ptr<unsigned char[]> value;
    unsigned long long capacity = 0;
    for (auto _ : state) {
        DataIO::File::FileDataSource source(widen(file.path()).c_str(), 1 << 16);
        KLV::Reader reader(source);
        unsigned long long packets = 0;
        while (!source.endOfStream()) {
            unsigned long long skipped = 0;
            Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
            if (readValues) {
                const unsigned long long length = packet->length();
                DataIO::requireAvailable(packet->value(), length, "value");
                if (length > capacity) {
                    value.reset(new unsigned char[length]);
                    capacity = length;
                }
                packet->value().readValue(value.get(), length);
            }
            ++packets;
        }
        benchmark::DoNotOptimize(packets);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes()));
}

// The largest value's size in one read, as the library reads values.
void BM_ReadBaseline(benchmark::State& state)
{
    BenchRatios::readBaseline(state, walkFile().path(), walkFile().bytes(), 256 * 1024);
}

void BM_WalkSkippingValues(benchmark::State& state)
{
    walk(state, false);
}

void BM_WalkReadingValues(benchmark::State& state)
{
    walk(state, true);
}

} // namespace

BENCHMARK(BM_ReadBaseline)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WalkSkippingValues)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WalkReadingValues)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return BenchRatios::runAndPrint(argc, argv, [&](const BenchRatios::Reporter& reporter) {
        reporter.printRatio("walk reading every value against read()", "BM_WalkReadingValues", "BM_ReadBaseline");
        reporter.printRatio("walk skipping the values against read()", "BM_WalkSkippingValues",
                            "BM_ReadBaseline");
    });
}
