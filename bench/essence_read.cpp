// Reads a large OP1a file through EssenceReader, every element's value into
// a buffer, against read() of the same file in the same run, and measures a
// seek plus the first element at random edit units in the first and in the
// last tenth of the file, with a per-entry index and with a constant
// EditUnitByteCount. Run by hand; the files (1200 MiB each by default,
// ESSENCE_READ_MIB to change) are made at start from the library's packs,
// index segments and header-metadata sets in the temporary directory and
// removed at exit. Prints the ratios at the end.
#include "StandardDictionary.h"

#include "ByteCoders/BER.h"
#include "DataIO/File/FileDataSink.h"
#include "DataIO/File/FileDataSource.h"
#include "DataIO/Memory/MemoryDataSink.h"
#include "IndexTables/DeltaEntry.h"
#include "IndexTables/IndexEntry.h"
#include "IndexTables/IndexTableSegment.h"
#include "MXFIO/ContentStorageProfile.h"
#include "MXFIO/EssenceReader.h"
#include "MXFIO/Partition.h"
#include "MXFIO/Reader2.h"
#include "Metadata/PartitionDictionary.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/EssenceContainerData.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/Track.h"
#include "Metadata/Structural/TrackableMetadataSet.h"
#include "Packs/PartitionPack.h"
#include "Packs/PrimerPack.h"
#include "Packs/RandomIndexPack.h"
#include "Platform/Portability.h"
#include "Templates/WideText.h"
#include "Types/Batch.h"
#include "Types/Factories/UID.h"
#include "Utils/Padding.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using Metadata::PartitionMetadata;

namespace {

const unsigned int KAG = 512;
const unsigned long long EDIT_UNITS_PER_PARTITION = 300;
const unsigned int PICTURE = 0x15010501;
const unsigned int SOUND = 0x16010101;
const unsigned long long SOUND_BYTES = 1920 * 2;
const Types::UniversalLabel& op1a()
{
    static const Types::UniversalLabel label(VELMORA_W("06.0e.2b.34.04.01.01.01.0d.01.02.01.01.01.09.00"),
                                             Types::DOTTED_HEX);
    return label;
}
const Types::UniversalLabel& mpegFrameWrapped()
{
    static const Types::UniversalLabel label(VELMORA_W("06.0e.2b.34.04.01.01.02.0d.01.03.01.02.04.60.01"),
                                             Types::DOTTED_HEX);
    return label;
}

Templates::wstring widen(const std::string& s) { return Platform::stringToWstring(s.c_str()); }

KLV::Key elementKey(unsigned int trackNumber)
{
    unsigned char b[16] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x02, 0x01, 0x01, 0x0d, 0x01, 0x03, 0x01};
    for (int i = 0; i < 4; ++i)
        b[12 + i] = static_cast<unsigned char>(trackNumber >> (24 - 8 * i));
    return KLV::Key(b);
}

unsigned long long pictureBytes(unsigned long long editUnit, bool constant)
{
    return constant ? 150000 : 140000 + (editUnit * 7919) % 20000;
}

// KLV with a 4-byte length, then fill to the KAG.
unsigned long long elementKLVBytes(unsigned long long value)
{
    const unsigned long long klv = 20 + value;
    return klv + Utils::alignBytes(KAG, klv, 20);
}

// Preface, content storage, a material package and a file package with a
// picture and a sound track each, their clips, a multiple descriptor and
// the EssenceContainerData.
std::unique_ptr<PartitionMetadata> headerMetadata(long long editUnits)
{
    Templates::auto_ptr<Packs::PrimerPack> primer(new Packs::PrimerPack);
    Templates::auto_ptr<Metadata::PartitionDictionary> dictionary(
        new Metadata::PartitionDictionary(VelmoraDictionary::standardDictionary(), primer));
    std::unique_ptr<PartitionMetadata> m(new PartitionMetadata(dictionary));
    namespace K = StructuralMetadataKeys;
    Preface* preface = dynamic_cast<Preface*>(m->createMetadataSet(K::preface()));
    ContentStorage* storage = dynamic_cast<ContentStorage*>(m->createMetadataSet(K::contentStorage()));
    preface->contentStorage(storage);
    preface->operationalPattern(&op1a());
    using namespace Types::Factories::UID;
    MaterialPackage* material = dynamic_cast<MaterialPackage*>(m->createMetadataSet(K::materialPackage()));
    SourcePackage* file = dynamic_cast<SourcePackage*>(m->createMetadataSet(K::sourcePackage()));
    const Types::UMID32 materialUID = generateBasicUMID(MATERIAL_TYPE_MIXED_GROUP, MNMI_SMPTE, INMI_PSEUDO_RANDOM_24,
                                                        TIME_SNAP_VERSION_1, 0);
    const Types::UMID32 fileUID = generateBasicUMID(MATERIAL_TYPE_MIXED_GROUP, MNMI_SMPTE, INMI_PSEUDO_RANDOM_24,
                                                    TIME_SNAP_VERSION_1, 0);
    material->packageUID(&materialUID);
    file->packageUID(&fileUID);
    storage->appendPackage(material);
    storage->appendPackage(file);
    const Templates::Rational<int> rate(25, 1);
    struct TrackSpec {
        unsigned int id;
        unsigned int number;
        const Types::UniversalLabel& definition;
    };
    for (const TrackSpec& t : {TrackSpec{2, PICTURE, DataDefinitionULs::picture()},
                               TrackSpec{3, SOUND, DataDefinitionULs::audio()}}) {
        TimelineTrack* fileTrack =
            createTimelineTrack(*m, *file, t.definition, t.id, t.number, Types::Position(0), rate, editUnits);
        addSourceClip(*m, fileTrack->sequence(), t.definition, 0, editUnits);
        TimelineTrack* materialTrack =
            createTimelineTrack(*m, *material, t.definition, t.id, 0, Types::Position(0), rate, editUnits);
        SourceClip* clip = addSourceClip(*m, materialTrack->sequence(), t.definition, 0, editUnits);
        clip->sourcePackage(file);
        clip->sourceTrack(fileTrack);
    }
    MultipleDescriptor* descriptor = dynamic_cast<MultipleDescriptor*>(m->createMetadataSet(K::multipleDescriptor()));
    const Types::Rational sampleRate(25, 1);
    descriptor->sampleRate(&sampleRate);
    descriptor->essenceContainer(&mpegFrameWrapped());
    file->descriptor(descriptor);
    EssenceContainerData* data = dynamic_cast<EssenceContainerData*>(m->createMetadataSet(K::essenceContainerData()));
    data->linkedPackage(file);
    const Types::UInt32 bodySID(1), indexSID(2);
    data->bodySID(&bodySID);
    data->indexSID(&indexSID);
    storage->appendEssenceContainerData(data);
    return m;
}

Packs::PartitionPack pack(Packs::PartitionPack::PartitionKind kind, unsigned long long at)
{
    return Packs::PartitionPack(Packs::buildPartitionPackKey(kind, Packs::PartitionPack::CLOSED_COMPLETE), KAG, at, 0,
                                op1a(), Templates::auto_ptr<Types::Batch>(new Types::Batch(16)));
}

std::vector<unsigned char> bytesOf(const Packs::PartitionPack& p)
{
    DataIO::Memory::MemoryDataSink sink;
    p.serialize(sink);
    return std::vector<unsigned char>(sink.rawBuffer(), sink.rawBuffer() + sink.serializedSize());
}

// One index segment: the entries of [start, start + count), or with
// constant the EditUnitByteCount of the whole container.
std::vector<unsigned char> segment(unsigned long long start, unsigned long long count, bool constant,
                                   unsigned long long streamOffset)
{
    IndexTables::IndexTableSegment s;
    s.indexEditRate(Types::Rational(25, 1));
    s.indexStartPosition(Types::Position(static_cast<long long>(start)));
    s.indexDuration(Types::Length(static_cast<long long>(count)));
    s.bodySID(Types::UInt32(1));
    s.indexSID(Types::UInt32(2));
    s.addDeltaEntry(0, IndexTables::DeltaEntry(0, 0, 0));
    s.addDeltaEntry(1, IndexTables::DeltaEntry(0, 0, static_cast<unsigned int>(elementKLVBytes(pictureBytes(0, constant)))));
    if (constant) {
        s.editUnitByteCount(
            Types::UInt32(static_cast<unsigned int>(elementKLVBytes(pictureBytes(0, true)) + elementKLVBytes(SOUND_BYTES))));
    } else {
        s.editUnitByteCount(Types::UInt32(0));
        for (unsigned long long i = 0; i < count; ++i) {
            s.addIndexEntry(static_cast<unsigned int>(i), IndexTables::IndexEntry(streamOffset));
            streamOffset += elementKLVBytes(pictureBytes(start + i, false)) + elementKLVBytes(SOUND_BYTES);
        }
    }
    DataIO::Memory::MemoryDataSink sink;
    s.serialize(sink);
    return std::vector<unsigned char>(sink.rawBuffer(), sink.rawBuffer() + sink.serializedSize());
}

class EssenceFile {
public:
    EssenceFile(const char* tag, bool constant) : constant_(constant)
    {
        const char* tmp = std::getenv("TMPDIR");
        path_ = std::string(tmp ? tmp : "/tmp") + "/essence_read_" + tag + "_" + std::to_string(::getpid()) + ".mxf";
        unsigned long long mib = 1200;
        if (const char* env = std::getenv("ESSENCE_READ_MIB"))
            mib = std::strtoull(env, nullptr, 10);
        const unsigned long long perUnit = elementKLVBytes(pictureBytes(0, constant)) + elementKLVBytes(SOUND_BYTES);
        editUnits_ = (mib << 20) / perUnit;
        write();
    }
    ~EssenceFile() { std::remove(path_.c_str()); }

    const std::string& path() const { return path_; }
    unsigned long long bytes() const { return bytes_; }
    long long editUnits() const { return static_cast<long long>(editUnits_); }

private:
    void write()
    {
        DataIO::File::FileDataSink sink(widen(path_).c_str(), false, 1 << 20);
        Packs::RandomIndexPack rip;
        std::unique_ptr<PartitionMetadata> metadata = headerMetadata(static_cast<long long>(editUnits_));
        DataIO::Memory::MemoryDataSink headerSink;
        metadata->serialize(headerSink, true, PartitionMetadata::PREFACE_FIRST_BY_KEY, true);
        Packs::PartitionPack header = pack(Packs::PartitionPack::HEADER_PARTITION, 0);
        const unsigned long long headerPackBytes = bytesOf(header).size();
        const unsigned long long metadataStart = headerPackBytes + Utils::alignBytes(KAG, headerPackBytes, 20);
        const unsigned long long metadataBytes = headerSink.serializedSize();
        header.headerByteCount(metadataBytes + Utils::alignBytes(KAG, metadataStart + metadataBytes, 20));
        std::vector<unsigned char> payload(160000, 0x5a);
        unsigned long long previous = 0, streamOffset = 0;
        std::vector<unsigned long long> partitions;
        // The header first with FooterPartition 0; rewritten at the end.
        writePack(sink, header);
        rip.add(0, 0);
        sink.write(headerSink.rawBuffer(), metadataBytes);
        Utils::kagAlign(sink, KAG, 4);
        for (unsigned long long first = 0; first < editUnits_; first += EDIT_UNITS_PER_PARTITION) {
            const unsigned long long count = std::min(EDIT_UNITS_PER_PARTITION, editUnits_ - first);
            const unsigned long long at = sink.absoluteOffset();
            Packs::PartitionPack body = pack(Packs::PartitionPack::BODY_PARTITION, at);
            body.previousPartition(previous);
            body.bodySID(1);
            body.bodyOffset(streamOffset);
            std::vector<unsigned char> index;
            if (!constant_ || first == 0)
                index = segment(first, constant_ ? editUnits_ : count, constant_, streamOffset);
            if (!index.empty()) {
                body.indexSID(2);
                const unsigned long long packBytes = bytesOf(body).size();
                const unsigned long long indexStart = at + packBytes + Utils::alignBytes(KAG, at + packBytes, 20);
                body.indexByteCount(index.size() + Utils::alignBytes(KAG, indexStart + index.size(), 20));
            }
            writePack(sink, body);
            rip.add(1, at);
            if (!index.empty()) {
                sink.write(index.data(), index.size());
                Utils::kagAlign(sink, KAG, 4);
            }
            for (unsigned long long e = first; e < first + count; ++e) {
                streamOffset += writeElement(sink, elementKey(PICTURE), payload, pictureBytes(e, constant_));
                streamOffset += writeElement(sink, elementKey(SOUND), payload, SOUND_BYTES);
            }
            previous = at;
        }
        const unsigned long long footerAt = sink.absoluteOffset();
        Packs::PartitionPack footer = pack(Packs::PartitionPack::FOOTER_PARTITION, footerAt);
        footer.previousPartition(previous);
        footer.footerPartition(footerAt);
        writePack(sink, footer);
        rip.add(0, footerAt);
        rip.serialize(sink);
        bytes_ = sink.absoluteOffset();
        header.footerPartition(footerAt);
        sink.seek(0);
        header.serialize(sink);
        sink.flush();
    }

    static void writePack(DataIO::DataSink& sink, const Packs::PartitionPack& p)
    {
        p.serialize(sink);
        Utils::kagAlign(sink, KAG, 4);
    }

    static unsigned long long writeElement(DataIO::DataSink& sink, const KLV::Key& key,
                                           const std::vector<unsigned char>& payload, unsigned long long bytes)
    {
        const unsigned long long start = sink.absoluteOffset();
        unsigned char ber[4];
        ByteCoders::codeBER(bytes, 4, ber);
        sink.write(key.rawBuffer(), 16);
        sink.write(ber, 4);
        sink.write(payload.data(), bytes);
        Utils::kagAlign(sink, KAG, 4);
        return sink.absoluteOffset() - start;
    }

    bool constant_;
    std::string path_;
    unsigned long long bytes_ = 0;
    unsigned long long editUnits_ = 0;
};

EssenceFile& indexedFile()
{
    static EssenceFile file("index", false);
    return file;
}
EssenceFile& constantFile()
{
    static EssenceFile file("cbe", true);
    return file;
}

// Seconds per iteration of each measurement, for the ratios.
std::map<std::string, double>& timings()
{
    static std::map<std::string, double> t;
    return t;
}

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_ReadBaseline(benchmark::State& state)
{
    EssenceFile& file = indexedFile();
    // As large as the largest element, as the library's buffer.
    std::vector<unsigned char> buffer(160000);
    double total = 0;
    for (auto _ : state) {
        const double start = now();
        const int fd = ::open(file.path().c_str(), O_RDONLY);
        unsigned long long got = 0;
        for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;)
            got += static_cast<unsigned long long>(n);
        ::close(fd);
        benchmark::DoNotOptimize(got);
        total += now() - start;
    }
    timings()["read"] = total / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes()));
}

int sourceBuffer()
{
    const char* env = std::getenv("ESSENCE_READ_BUFFER");
    return env ? std::atoi(env) : 1 << 16;
}

struct Opened {
    explicit Opened(const EssenceFile& file)
        : source(widen(file.path()).c_str(), sourceBuffer()),
          reader(source, VelmoraDictionary::standardDictionary(), 65536),
          metadata(reader.firstPartitionWithFinalMetadata()->metadata())
    {
        const ContentStorage* storage = findPreface(*metadata)->contentStorage();
        for (unsigned int i = 0; i < storage->packagesCount(); ++i)
            if (const MaterialPackage* m = dynamic_cast<const MaterialPackage*>(storage->package(i)))
                essence.reset(new MXFIO::EssenceReader(reader, *findPreface(*metadata), *m, false, true,
                                                       Templates::SharedPtr<MXFIO::ContentStorageProfile>()));
    }
    DataIO::File::FileDataSource source;
    MXFIO::Reader2 reader;
    Templates::SharedPtr<PartitionMetadata> metadata;
    std::unique_ptr<MXFIO::EssenceReader> essence;
};

void BM_EssenceRead(benchmark::State& state)
{
    EssenceFile& file = indexedFile();
    // As large as the largest element, as the baseline's.
    std::vector<unsigned char> buffer(160000);
    double total = 0;
    double opening = 0;
    for (auto _ : state) {
        const double start = now();
        Opened opened(file);
        opening += now() - start;
        MXFIO::EssenceReader::ElementEditUnit unit;
        unsigned long long elements = 0;
        for (;;) {
            opened.essence->nextElementEditUnit(4096, unit);
            if (unit.packet.get() == nullptr)
                break;
            const unsigned long long length = unit.packet->length();
            unit.packet->value().readValue(buffer.data(), length);
            if (buffer[0] != 0x5a || buffer[length - 1] != 0x5a)
                state.SkipWithError("a value was not read");
            ++elements;
        }
        if (elements != 2 * static_cast<unsigned long long>(file.editUnits()))
            state.SkipWithError("not every element was read");
        total += now() - start;
    }
    timings()["essence"] = total / static_cast<double>(state.iterations());
    timings()["opening"] = opening / static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.bytes()));
}

// Seek plus the first element at random edit units of one tenth of the file.
void seekTenth(benchmark::State& state, EssenceFile& file, const std::string& name)
{
    const long long tenth = state.range(0);
    Opened opened(file);
    std::mt19937_64 random(42);
    const long long span = file.editUnits() / 10;
    double total = 0;
    for (auto _ : state) {
        const long long e = tenth * span + static_cast<long long>(random() % static_cast<unsigned long long>(span));
        const double start = now();
        opened.essence->seek(Templates::Rational<long long>(e, 25));
        MXFIO::EssenceReader::ElementEditUnit unit;
        opened.essence->nextElementEditUnit(4096, unit);
        total += now() - start;
        if (unit.packet.get() == nullptr)
            state.SkipWithError("no element after the seek");
    }
    timings()[name + std::to_string(tenth)] = total / static_cast<double>(state.iterations());
}

void BM_SeekIndexed(benchmark::State& state) { seekTenth(state, indexedFile(), "seek index "); }
void BM_SeekConstant(benchmark::State& state) { seekTenth(state, constantFile(), "seek cbe "); }

} // namespace

BENCHMARK(BM_ReadBaseline)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EssenceRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SeekIndexed)->Arg(0)->Arg(9)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_SeekConstant)->Arg(0)->Arg(9)->Unit(benchmark::kMicrosecond)->Iterations(2000);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::map<std::string, double>& t = timings();
    if (t.count("read") && t.count("essence"))
        std::printf("EssenceReader against read(): %.2fx the time (opening the file %.1f ms of it)\n",
                    t["essence"] / t["read"], t["opening"] * 1000);
    for (const char* kind : {"seek index ", "seek cbe "}) {
        const std::string first = std::string(kind) + "0", last = std::string(kind) + "9";
        if (t.count(first) && t.count(last))
            std::printf("%slast tenth against first: %.2fx the time\n", kind, t[last] / t[first]);
    }
    benchmark::Shutdown();
    return 0;
}
