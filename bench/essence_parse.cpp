// The essence parsers over large inputs made at run time, each against a
// plain scan of the same file in the same run: the PES parser on a program
// stream against read() with a memchr start-code scan, the AVI reader on an
// AVI file against read(), each read() into page-aligned memory as dd does.
// Prints the ratio of the medians of each pair at the end.
#include "BenchRatios.h"

#include "DataIO/File/FileSliceSource.h"
#include "DataIO/SliceReader.h"
#include "Essence/AVI/AVIReader.h"
#include "Essence/MPEG/PESParser.h"
#include "Templates/SharedPtr.h"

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

namespace {

// Times two parsers on inputs of about 256 MiB and, beside each, a plain pass over the same file.
// programStream() and aviFile() write their file on the first call and return the same path
// afterwards, so both benchmarks of a pair read identical bytes and the making stays outside the
// timed loops. Each path made is noted in madeFiles(), which removeFiles() works through when the
// process exits. The parser benchmarks build a new source in every iteration and report the full
// file size as processed, not just the payload they got back.
const unsigned long long STREAM_SIZE = 256ULL << 20;

std::vector<std::string>& madeFiles()
{
    // Held by pointer and never destroyed: main registers removeFiles before the first call here,
    // and exit handlers run in reverse order, so a plain static vector would be gone when
    // removeFiles walks it.
    static std::vector<std::string>* files = new std::vector<std::string>();
    return *files;
}

void removeFiles()
{
    for (const std::string& f : madeFiles())
        std::remove(f.c_str());
}

std::string tempPath(const char* name)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp ? tmp : "/tmp") + "/" + name;
}

// Lowest byte first, as RIFF stores its sizes, whatever the host's byte order: 30001 is 0x7531 and
// goes out as 31 75 00 00.
void put32le(std::vector<unsigned char>& out, unsigned int v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void putText(std::vector<unsigned char>& out, const char* s)
{
    out.insert(out.end(), s, s + std::strlen(s));
}

// Pseudo-random payload bytes without 00 00 01, as elementary streams
// between their own start codes.
void payload(std::vector<unsigned char>& out, size_t n, unsigned& seed)
{
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Bit 1 is set in each byte, so the smallest values are 02 and 03. Without 00 or 01 no
        // start code can arise in the payload, and the memchr scan has nothing to stop at there.
        out.push_back(static_cast<unsigned char>((seed >> 16) | 0x02));
    }
}

// 2048-byte packs: a pack header and one PES packet, video with a PTS, an
// audio packet every eighth pack.
const std::string& programStream()
{
    static const std::string* path = [] {
        std::string p = tempPath("velmora_bench_program.mpg");
        FILE* f = std::fopen(p.c_str(), "wb");
        unsigned seed = 1;
        std::vector<unsigned char> pack;
        for (unsigned long long written = 0, n = 0; written < STREAM_SIZE; written += pack.size(), ++n) {
            pack.clear();
            const unsigned char header[] = {0, 0, 1, 0xBA, 0x44, 0, 4, 0, 4, 1, 1, 0x89, 0xC3, 0xF8};
            pack.insert(pack.end(), header, header + sizeof header);
            const unsigned char id = n % 8 == 7 ? 0xC0 : 0xE0;
            // What follows the PES length field: 2048 less 14 bytes of pack header and 6 of start
            // code, id and length is 2028, stored high byte first as 07 EC.
            const size_t length = 2048 - 14 - 6;
            const unsigned char pes[] = {0,
                                         0,
                                         1,
                                         id,
                                         static_cast<unsigned char>(length >> 8),
                                         static_cast<unsigned char>(length),
                                         0x80,
                                         0x80,
                                         5,
                                         0x21,
                                         0,
                                         5,
                                         0xBF,
                                         0x21};
            pack.insert(pack.end(), pes, pes + sizeof pes);
            // Eight bytes counted by the length are already in place, two of flags, the header
            // length and five of PTS. The other 2020 fill the pack: 14 + 14 + 2020 = 2048.
            payload(pack, length - 8, seed);
            std::fwrite(pack.data(), 1, pack.size(), f);
        }
        std::fclose(f);
        madeFiles().push_back(p);
        return new std::string(p);
    }();
    return *path;
}

// One video and one audio stream, chunks of 30001 and 3840 bytes.
const std::string& aviFile()
{
    static const std::string* path = [] {
        std::string p = tempPath("velmora_bench.avi");
        std::vector<unsigned char> head;
        std::vector<unsigned char> strl[2];
        const char* types[2] = {"vids", "auds"};
        for (int s = 0; s < 2; ++s) {
            std::vector<unsigned char> fields;
            putText(fields, types[s]);
            fields.resize(56, 0);
            std::vector<unsigned char>& l = strl[s];
            putText(l, "LIST");
            // Counts what comes after this field: the word strl, then strh and strf with 8 bytes
            // of chunk header each, 116 in all. It must match the bytes appended below, or a
            // reader would look for the next list in the wrong place.
            put32le(l, 4 + 8 + 56 + 8 + 40);
            putText(l, "strl");
            putText(l, "strh");
            put32le(l, 56);
            l.insert(l.end(), fields.begin(), fields.end());
            putText(l, "strf");
            put32le(l, 40);
            l.resize(l.size() + 40, 0);
        }
        std::vector<unsigned char> hdrl;
        putText(hdrl, "LIST");
        put32le(hdrl, static_cast<unsigned>(4 + 8 + 56 + strl[0].size() + strl[1].size()));
        putText(hdrl, "hdrl");
        putText(hdrl, "avih");
        put32le(hdrl, 56);
        hdrl.resize(hdrl.size() + 56, 0);
        hdrl.insert(hdrl.end(), strl[0].begin(), strl[0].end());
        hdrl.insert(hdrl.end(), strl[1].begin(), strl[1].end());

        std::vector<unsigned char> movi;
        unsigned seed = 7;
        // Starts at 4 for the word movi, which a LIST size includes, unlike the eight bytes of tag
        // and size before it.
        unsigned long long moviSize = 4;
        std::vector<std::vector<unsigned char>> chunks(2);
        const size_t sizes[2] = {30001, 3840};
        for (int s = 0; s < 2; ++s) {
            putText(chunks[s], s ? "01wb" : "00dc");
            // The field holds the true length; the zero byte that RIFF wants after an odd chunk is
            // not counted. So 30001 bytes take 8 + 30001 + 1 = 30010 in the file, and 3840 take
            // 3848.
            put32le(chunks[s], static_cast<unsigned>(sizes[s]));
            payload(chunks[s], sizes[s], seed);
            if (sizes[s] % 2)
                chunks[s].push_back(0);
        }
        // Whole pairs only: 268435456 / 33858 gives 7928, so the file ends just under 256 MiB. The
        // count is needed before writing, because the RIFF and movi sizes go out ahead of the
        // chunks.
        const unsigned long long pairs = STREAM_SIZE / (chunks[0].size() + chunks[1].size());
        moviSize += pairs * (chunks[0].size() + chunks[1].size());

        FILE* f = std::fopen(p.c_str(), "wb");
        std::vector<unsigned char> top;
        putText(top, "RIFF");
        put32le(top, static_cast<unsigned>(4 + hdrl.size() + 8 + moviSize));
        putText(top, "AVI ");
        top.insert(top.end(), hdrl.begin(), hdrl.end());
        putText(top, "LIST");
        put32le(top, static_cast<unsigned>(moviSize));
        putText(top, "movi");
        std::fwrite(top.data(), 1, top.size(), f);
        for (unsigned long long i = 0; i < pairs; ++i)
            for (int s = 0; s < 2; ++s)
                std::fwrite(chunks[s].data(), 1, chunks[s].size(), f);
        std::fclose(f);
        madeFiles().push_back(p);
        return new std::string(p);
    }();
    return *path;
}

std::basic_string<unsigned short> wide(const std::string& s)
{
    return std::basic_string<unsigned short>(s.begin(), s.end());
}

unsigned long long fileSize(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    return static_cast<unsigned long long>(size);
}

// read() in 1 MiB pieces, counting the start codes 00 00 01 with memchr
// for the 01.
unsigned long long plainScan(const std::string& path)
{
    BenchRatios::PageBuffer buffer(1 << 20);
    int fd = ::open(path.c_str(), O_RDONLY);
    unsigned long long codes = 0, total = 0;
    // The two bytes before the current piece, the older one first, so that a start code split
    // between two reads is still counted. They begin as 1 because zeros would turn a 01 at the
    // very start of the file into a start code.
    unsigned char last[2] = {1, 1};
    for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        total += static_cast<unsigned long long>(n);
        const unsigned char* p = buffer.data();
        const unsigned char* end = p + n;
        for (const unsigned char* at = p;
             (at = static_cast<const unsigned char*>(std::memchr(at, 1, end - at))); ++at) {
            const unsigned char b1 = at - p >= 1 ? at[-1] : last[1];
            // With 00 00 ending one piece and 01 opening the next, at - p is 0 and both bytes come
            // from last. With 00 ending one piece and 00 01 opening the next, at - p is 1: b1 is
            // at[-1] and b2 is last[1].
            const unsigned char b2 = at - p >= 2 ? at[-2] : at - p == 1 ? last[1] : last[0];
            if (b1 == 0 && b2 == 0)
                ++codes;
        }
        // This has to come before last[1] is set: after a one-byte read the old last[1] moves down
        // to last[0].
        last[0] = n >= 2 ? end[-2] : last[1];
        last[1] = end[-1];
    }
    ::close(fd);
    // The count is not returned, so without this the compiler could drop the search.
    benchmark::DoNotOptimize(codes);
    return total;
}

void PlainStartCodeScan(benchmark::State& state)
{
    const std::string& path = programStream();
    for (auto _ : state)
        if (plainScan(path) != fileSize(path))
            state.SkipWithError("short read");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize(path)));
}

void PESParserStream(benchmark::State& state)
{
    const std::string& path = programStream();
    auto name = wide(path);
    for (auto _ : state) {
        Templates::SharedPtr<DataIO::SliceSource> source(
            new DataIO::File::FileSliceSource(name.c_str(), 1 << 20, 1 << 20), true);
        Essence::MPEG::PESParser parser(source, 1 << 20, false);
        unsigned long long total = 0;
        // A null slice ends the stream. Only the first byte of each slice is touched, so the time
        // is that of reading and parsing, not of a pass over the payload.
        for (Templates::auto_ptr<DataIO::Slice> s = parser.read(1 << 20); s.get(); s = parser.read(1 << 20)) {
            benchmark::DoNotOptimize(*s->begin());
            total += s->size();
        }
        if (total == 0)
            state.SkipWithError("no payload");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize(path)));
}

void PlainFileRead(benchmark::State& state)
{
    BenchRatios::readBaseline(state, aviFile(), fileSize(aviFile()), 1 << 20);
}

void AVIReaderWalk(benchmark::State& state)
{
    const std::string& path = aviFile();
    auto name = wide(path);
    for (auto _ : state) {
        Templates::SharedPtr<DataIO::SliceSource> source(
            new DataIO::File::FileSliceSource(name.c_str(), 1 << 20, 1 << 20), true);
        DataIO::SliceReader reader(source);
        Essence::AVI::AVIReader avi(reader);
        if (!avi.initialize())
            state.SkipWithError("not an AVI");
        unsigned long long total = 0;
        unsigned int id = 0;
        for (;;) {
            // A new chain for each call, so that the total below counts the slices of one call
            // only.
            DataIO::Chain data;
            if (!avi.read(id, data))
                break;
            for (DataIO::Chain::const_iterator it = data.begin(); it != data.end(); ++it) {
                benchmark::DoNotOptimize(*(*it)->begin());
                total += (*it)->size();
            }
        }
        if (total == 0)
            state.SkipWithError("no chunks");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * fileSize(path)));
}

} // namespace

BENCHMARK(PlainStartCodeScan)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PESParserStream)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainFileRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AVIReaderWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    std::atexit(removeFiles);
    return BenchRatios::runAndPrint(argc, argv, [&](const BenchRatios::Reporter& reporter) {
        reporter.printRatio("PES parser against read() and a start-code scan", "PESParserStream",
                            "PlainStartCodeScan");
        reporter.printRatio("AVI reader against read()", "AVIReaderWalk", "PlainFileRead");
    });
}
