// Decoding 64 MiB of SMPTE 302M (stereo, 16 and 24 bits, with a channel
// status block and F bits as encoders write them) through S302M::Source,
// against a 256-entry-table bit reversal of the same bytes, run alongside.
// Prints the ratio of the medians per depth; the decoder should stay within 2x.
// Also demultiplexes 64 MiB of SMPTE 331M sound elements into four stereo
// streams, against a loop that takes bits 4-27 of every word of the same
// bytes; it too should stay within 2x.
#include "BenchRatios.h"

#include "DataIO/BufferSliceSource.h"
#include "DataIO/Memory/MemoryBlockFactory.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "Essence/Converters/S331MDemux.h"
#include "KLV/Value.h"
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

// A lower limit: the streams end with the first whole packet or element that reaches it.
const unsigned long long STREAM_SIZE = 64ULL << 20;
// A packet is 4 bytes plus 1024 groups, which never divides 1 MiB evenly, so packets run across
// the pieces and the decoder has to join them.
const unsigned long long PIECE_SIZE = 1 << 20;
const unsigned FRAMES_PER_PACKET = 1024;

// Appends one packet. frame is the caller's and runs on from packet to packet, so the 192-frame
// blocks continue across them: the second packet starts at frame 1024, 64 frames into a block.
template <unsigned Bits>
void putPacket(std::vector<unsigned char>& out, unsigned long long& frame)
{
    Essence::AES3::S302M::Header header;
    header.bitsPerSample(Bits);
    header.numberOfChannels(2);
    // The size of the groups alone, without the 4-byte header.
    header.audioPacketSize(static_cast<unsigned short>(FRAMES_PER_PACKET * DataWord<Bits>::GROUP_BYTES));
    out.insert(out.end(), header.rawBuffer(), header.rawBuffer() + 4);
    unsigned char group[8];
    for (unsigned i = 0; i < FRAMES_PER_PACKET; ++i, ++frame) {
        // The samples are computed from the frame number, so every run decodes the same bytes.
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
    // Holds the data that the slices in BM_S302MDecode point into, so it must outlive them.
    DataIO::BlockHolder block;
    unsigned long long size = 0;
};

// Made once for each depth on first use and never freed, so the decoder and its baseline read the
// very same bytes. Both call it before their timed loops, which keeps the making out of the times.
template <unsigned Bits>
const Stream& stream()
{
    static Stream* s = [] {
        std::vector<unsigned char> bytes;
        // The extra 8192 bytes leave room for the last packet to pass STREAM_SIZE without another
        // allocation; a 24-bit packet has 4 + 1024 * 7 = 7172 bytes.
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
        // queue stays usable for filling the source, while input keeps it alive for the decoder.
        Templates::SharedPtr<DataIO::SliceSource> input(queue, true);
        for (unsigned long long at = 0; at < s.size; at += PIECE_SIZE) {
            // The last piece is whatever is left, mostly less than 1 MiB.
            const unsigned long long n = s.size - at < PIECE_SIZE ? s.size - at : PIECE_SIZE;
            queue->write(Templates::auto_ptr<DataIO::Slice>(
                new DataIO::Slice(const_cast<DataIO::Block*>(s.block.block()), at, n)));
        }
        // All pieces are queued and the end is marked before decoding starts, so one thread can
        // read on until endOfStream().
        queue->close();
        Essence::AES3::S302M::Source source(input);
        // Set back for each iteration, so the check after the loop is on a single pass.
        decoded = 0;
        while (!source.endOfStream()) {
            Templates::auto_ptr<DataIO::Slice> slice = source.read(0);
            benchmark::DoNotOptimize(slice->begin());
            decoded += slice->size();
        }
        if (source.info().samplingFrequency != Templates::Rational<int>(48000))
            state.SkipWithError("channel status not read");
    }
    // Packets times 1024 frames times 4 or 6 bytes for a stereo frame. At 16 bits a packet has
    // 5124 bytes, so 13097 packets must give 53645312 bytes.
    if (decoded != s.size / (4 + FRAMES_PER_PACKET * DataWord<Bits>::GROUP_BYTES) * FRAMES_PER_PACKET *
                       (Bits == 16 ? 4 : 6))
        state.SkipWithError("short decode");
    // Counts input bytes, as BM_BitReversal does, so the two rates can be compared directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size));
}

// The yardstick for the decoder: one table lookup per input byte, packet headers included, without
// any parsing.
template <unsigned Bits>
void BM_BitReversal(benchmark::State& state)
{
    const Stream& s = stream<Bits>();
    // Allocated outside the timed loop, so the times hold only the lookups and stores.
    std::vector<unsigned char> out(s.size);
    const unsigned char* in = s.block.block()->data();
    for (auto _ : state) {
        for (unsigned long long i = 0; i < s.size; ++i)
            out[i] = Essence::AES3::S302M::BIT_REVERSAL[in[i]];
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the output as read, so it cannot drop the stores of an
        // iteration.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.size));
}

const unsigned ELEMENT_SAMPLES = 1920;
// A 4-byte header and eight 4-byte words per sample: 4 + 32 * 1920 = 61444 bytes.
const unsigned long long ELEMENT_BYTES = 4 + 32ULL * ELEMENT_SAMPLES;

// Whole elements of 1920 samples, about 64 MiB, F and C bits as the
// multiplexer writes them.
const std::vector<unsigned char>& elements331()
{
    static std::vector<unsigned char>* bytes = [] {
        std::vector<unsigned char>* out = new std::vector<unsigned char>();
        out->reserve(STREAM_SIZE + ELEMENT_BYTES);
        unsigned long long frame = 0;
        while (out->size() < STREAM_SIZE) {
            // The sample count is stored low byte first: 1920 is 0x780, so 80 07.
            const unsigned char header[4] = {0x80, ELEMENT_SAMPLES & 0xFF, ELEMENT_SAMPLES >> 8, 0xFF};
            out->insert(out->end(), header, header + 4);
            // frame moves once per sample, not per channel, so all eight channels start their
            // 192-frame blocks together.
            for (unsigned s = 0; s < ELEMENT_SAMPLES; ++s, ++frame)
                for (unsigned ch = 0; ch < 8; ++ch) {
                    const unsigned f = frame % 192 == 0;
                    const unsigned c = frame % 192 == 0 || frame % 192 == 9;
                    // From the lowest bit: three bits of channel number, the F bit, 24 bits of
                    // sample from bit 4, and the C bit at 30. Bit 31 is still 0 here, which the
                    // parity below needs.
                    unsigned int word = ch | f << 3 | (static_cast<unsigned>(frame * 2654435761u + ch) & 0xFFFFFF) << 4 |
                                        c << 30;
                    // Sets bit 31 so that bits 4 to 31 hold an even number of ones; the channel
                    // number and F bit are not counted.
                    word |= static_cast<unsigned>(__builtin_popcount(word >> 4) & 1) << 31;
                    for (unsigned b = 0; b < 4; ++b)
                        out->push_back(static_cast<unsigned char>(word >> (8 * b)));
                }
        }
        return out;
    }();
    return *bytes;
}

// handleData() reports back through these two overrides. They only note the rate and add up sizes,
// so the time measured is the demultiplexer's and not that of a consumer.
class CountingDemux : public Essence::Converters::S331MDemux {
public:
    CountingDemux() : S331MDemux(2) {}
    void handleChannelFormat(unsigned char, const Templates::Rational<int>& rate, unsigned char) override
    {
        rateSeen = rate;
    }
    void handleChannelData(unsigned char, KLV::Value& value) override { bytes += value.remaining(); }
    Templates::Rational<int> rateSeen;
    unsigned long long bytes = 0;
};

void BM_S331MDemux(benchmark::State& state)
{
    const std::vector<unsigned char>& bytes = elements331();
    DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
    unsigned long long out = 0;
    for (auto _ : state) {
        // Every pass reads the source to its end, so the next has to start it over.
        source.seek(0);
        // A new object for each pass, so neither the byte count nor the channel status carries
        // over.
        CountingDemux demux;
        for (unsigned long long at = 0; at < bytes.size(); at += ELEMENT_BYTES) {
            // at only counts the elements; which bytes a value covers depends on how far the
            // source has been read.
            KLV::Value value(source, ELEMENT_BYTES);
            demux.handleData(value);
        }
        out = demux.bytes;
        if (demux.rateSeen != Templates::Rational<int>(48000))
            state.SkipWithError("channel status not read");
    }
    // Three bytes for each of eight channels: 1093 elements of 1920 samples must give 50365440
    // bytes.
    if (out != bytes.size() / ELEMENT_BYTES * ELEMENT_SAMPLES * 8 * 3)
        state.SkipWithError("short demultiplex");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_WordBits(benchmark::State& state)
{
    const std::vector<unsigned char>& bytes = elements331();
    std::vector<unsigned char> out(bytes.size() / 4 * 3);
    for (auto _ : state) {
        const unsigned char* in = bytes.data();
        unsigned char* o = out.data();
        // Element headers are 4 bytes long, so they pass through as one more word and the words
        // after them stay aligned.
        for (unsigned long long i = 0; i + 4 <= bytes.size(); i += 4, o += 3) {
            // The top byte is made unsigned before the shift, as shifting it as an int could reach
            // the sign bit.
            const unsigned int word = in[i] | in[i + 1] << 8 | in[i + 2] << 16 | static_cast<unsigned>(in[i + 3]) << 24;
            // Drops the low four bits and stores the sample low byte first: the word 0x01234567
            // gives 56 34 12.
            o[0] = static_cast<unsigned char>(word >> 4);
            o[1] = static_cast<unsigned char>(word >> 12);
            o[2] = static_cast<unsigned char>(word >> 20);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

} // namespace

// Each measurement is registered next to its baseline. Real time is what the reporter's medians
// are taken from.
BENCHMARK_TEMPLATE(BM_S302MDecode, 16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_BitReversal, 16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_S302MDecode, 24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(BM_BitReversal, 24)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_S331MDemux)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WordBits)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // The names below must match the registered ones, template argument included. If the command
    // line leaves out either of a pair, its median is NaN and no ratio is printed.
    return BenchRatios::runAndPrint(argc, argv, [&](const BenchRatios::Reporter& reporter) {
        for (const char* bits : {"16", "24"})
            reporter.printRatio((std::string(bits) + "-bit: 302M decoding against table bit reversal").c_str(),
                                std::string("BM_S302MDecode<") + bits + ">",
                                std::string("BM_BitReversal<") + bits + ">", " (should stay within 2)");
        reporter.printRatio("331M demultiplexing against word bit extraction", "BM_S331MDemux", "BM_WordBits",
                            " (should stay within 2)");
    });
}
