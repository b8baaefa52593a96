// Loading and writing (orders 0 and 1) synthetic header metadata with 5,000
// and 50,000 source clips in sequences of 1,000, against a plain copy of the
// same bytes into page-aligned memory; prints, from the medians, the time
// per set at 50,000 against that at 5,000 and the load against the copy.
#include "BenchRatios.h"

#include "StandardDictionary.h"

#include "DataIO/DataSink.h"
#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "Metadata/ArrayReferenceElement.h"
#include "Metadata/BatchReferenceElement.h"
#include "Metadata/MetadataSet.h"
#include "Metadata/PartitionDictionary.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/ReferenceElement.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
#include "Metadata/Visitors/ElementVisitor.h"
#include "Packs/PrimerPack.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using Metadata::MetadataSet;
using Metadata::PartitionMetadata;
namespace Keys = Metadata::Structural::StructuralMetadataKeys;
namespace ULs = Metadata::Structural::StructuralMetadataULs;

namespace {

// Checks that the cost per metadata set stays level as the number of sets grows tenfold.
// synthetic() builds a tree of linked sets, and fixture() serializes it once per clip count and
// keeps the bytes. Load parses those bytes through load(), Write serializes a loaded tree into a
// reused BufferSink, and PlainCopy copies the bytes as the floor. Each of them leaves its number
// of sets in a counter through perSet(), and main divides the measured times by it.
std::unique_ptr<PartitionMetadata> emptyMetadata()
{
    Templates::auto_ptr<Packs::PrimerPack> primer(new Packs::PrimerPack);
    Templates::auto_ptr<Metadata::PartitionDictionary> d(
        new Metadata::PartitionDictionary(VelmoraDictionary::standardDictionary(), primer));
    return std::unique_ptr<PartitionMetadata>(new PartitionMetadata(d));
}

// Links two sets without the caller knowing the kind of reference behind the label: the element
// found picks the matching visit. A single reference is set, while arrays and batches get one more
// entry, so repeated calls build up a list.
void refer(MetadataSet& from, const Types::UniversalLabel& label, MetadataSet& to)
{
    struct V : Metadata::Visitors::NullNonConstElementVisitor {
        using NullNonConstElementVisitor::visit;
        void visit(Metadata::ReferenceElement& e) override { e.set(target); }
        void visit(Metadata::ArrayReferenceElement& e) override { e.append(target); }
        void visit(Metadata::BatchReferenceElement& e) override { e.append(target); }
        MetadataSet* target = nullptr;
    } v;
    v.target = &to;
    from.find(label).accept(v);
}

// Preface, content storage, one material package with one track and
// sequence per 1,000 clips.
std::unique_ptr<PartitionMetadata> synthetic(int clips)
{
    std::unique_ptr<PartitionMetadata> m = emptyMetadata();
    MetadataSet* preface = m->createMetadataSet(Keys::preface());
    MetadataSet* storage = m->createMetadataSet(Keys::contentStorage());
    MetadataSet* package = m->createMetadataSet(Keys::materialPackage());
    refer(*preface, ULs::contentStorage(), *storage);
    refer(*storage, ULs::packages(), *package);
    MetadataSet* sequence = nullptr;
    for (int i = 0; i < clips; ++i) {
        // True for i = 0, so sequence is set before the first clip needs it. 5,000 clips make 5
        // tracks and 5 sequences, with the three sets above 5,013 in all; 50,000 make 50,103.
        if (i % 1000 == 0) {
            MetadataSet* track = m->createMetadataSet(Keys::timelineTrack());
            sequence = m->createMetadataSet(Keys::sequence());
            refer(*package, ULs::tracks(), *track);
            refer(*track, ULs::sequence(), *sequence);
        }
        refer(*sequence, ULs::structuralComponents(), *m->createMetadataSet(Keys::sourceClip()));
    }
    return m;
}

struct Fixture {
    std::vector<unsigned char> bytes; // primer and sets, order 0
    unsigned long long sets;
};

const Fixture& fixture(int clips)
{
    static std::map<int, Fixture> made;
    // Indexing creates an empty entry for a new count, and empty bytes mark it as still to be
    // made. Map entries stay where they are when others are added, so references returned earlier
    // remain valid.
    Fixture& f = made[clips];
    if (f.bytes.empty()) {
        std::unique_ptr<PartitionMetadata> m = synthetic(clips);
        DataIO::Memory::MemoryDataSink sink;
        m->serialize(sink, true, PartitionMetadata::PREFACE_FIRST_BY_KEY, true);
        f.bytes.assign(sink.rawBuffer(), sink.rawBuffer() + sink.serializedSize());
        f.sets = m->size();
    }
    return f;
}

std::unique_ptr<PartitionMetadata> load(const std::vector<unsigned char>& bytes)
{
    DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
    KLV::Reader reader(source);
    unsigned long long skipped = 0;
    Templates::auto_ptr<KLV::Packet> first = reader.nextKLV(skipped, 0);
    // The primer has to be the first packet in the bytes: it maps the local tags used in the sets,
    // so the dictionary built from it must exist before a set is loaded.
    Templates::auto_ptr<Packs::PrimerPack> primer(new Packs::PrimerPack(*first));
    first.reset();
    Templates::auto_ptr<Metadata::PartitionDictionary> d(
        new Metadata::PartitionDictionary(VelmoraDictionary::standardDictionary(), primer));
    std::unique_ptr<PartitionMetadata> m(new PartitionMetadata(d));
    while (!source.endOfStream()) {
        Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
        m->load(*packet);
    }
    return m;
}

void perSet(benchmark::State& state, unsigned long long sets)
{
    // A plain total, not a rate: main reads it back to turn seconds per iteration into seconds per
    // set.
    state.counters["sets"] = static_cast<double>(sets);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * sets));
}

void Load(benchmark::State& state)
{
    const Fixture& f = fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Destroyed at the end of each iteration, so the time covers freeing the sets as well as
        // loading them.
        std::unique_ptr<PartitionMetadata> m = load(f.bytes);
        benchmark::DoNotOptimize(m->size());
    }
    perSet(state, f.sets);
}

// Writes into one buffer reused by every iteration, as a writer's sink would.
class BufferSink : public DataIO::DataSink {
public:
    // Gives the vector its full size at once, so its memory is allocated and zeroed before timing
    // starts.
    explicit BufferSink(std::size_t capacity) : bytes_(capacity), position_(0) {}
    void write(const unsigned char* data, unsigned long long n) override
    {
        // Grows only when a write passes the end, and then to just the size needed; otherwise old
        // bytes are overwritten in place.
        if (position_ + n > bytes_.size())
            bytes_.resize(static_cast<std::size_t>(position_ + n));
        std::memcpy(bytes_.data() + position_, data, static_cast<std::size_t>(n));
        position_ += n;
    }
    unsigned long long absoluteOffset() const override { return position_; }
    // Moves only the position and keeps the memory. absoluteOffset() is 0 again, so each
    // serialization starts from the same offset as the first.
    void rewind() { position_ = 0; }

private:
    std::vector<unsigned char> bytes_;
    unsigned long long position_;
};

void Write(benchmark::State& state)
{
    const Fixture& f = fixture(static_cast<int>(state.range(0)));
    std::unique_ptr<PartitionMetadata> m = load(f.bytes);
    // The second argument is the order's numeric value, 0 or 1 as registered below.
    const PartitionMetadata::SerializationOrder order = static_cast<PartitionMetadata::SerializationOrder>(state.range(1));
    BufferSink sink(f.bytes.size());
    m->serializedSize(true, true); // the tags and sizes a writer asks for first
    for (auto _ : state) {
        sink.rewind();
        m->serialize(sink, true, order, true);
        benchmark::DoNotOptimize(sink.absoluteOffset());
    }
    perSet(state, f.sets);
}

// The baseline: copying the same bytes once.
void PlainCopy(benchmark::State& state)
{
    const Fixture& f = fixture(static_cast<int>(state.range(0)));
    BenchRatios::PageBuffer copy(f.bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), f.bytes.data(), f.bytes.size());
        // Makes the compiler assume the copy is read, or it could leave the memcpy out.
        benchmark::ClobberMemory();
    }
    perSet(state, f.sets);
}

} // namespace

BENCHMARK(Load)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Write)
    ->Args({5000, 0})
    ->Args({50000, 0})
    ->Args({5000, 1})
    ->Args({50000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(PlainCopy)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return BenchRatios::runAndPrint(argc, argv, [&](const BenchRatios::Reporter& reporter) {
        // Divides by the real number of sets, not by the clip count in the name. If loading took
        // 10 ms for 5,013 sets and 150 ms for 50,103, the ratio printed would be 15 * 5013 / 50103
        // = 1.50.
        auto perSet = [&reporter](const char* name) {
            return reporter.seconds(name) / reporter.counter(name, "sets");
        };
        // The names must follow the registrations above, arguments in order: clips, then for Write
        // the serialization order.
        const char* pairs[][3] = {
            {"load", "Load/5000", "Load/50000"},
            {"write order 0", "Write/5000/0", "Write/50000/0"},
            {"write order 1", "Write/5000/1", "Write/50000/1"},
            {"plain copy", "PlainCopy/5000", "PlainCopy/50000"},
        };
        std::printf("\ntime per set at 50,000 sets / at 5,000 sets (target at most 1.5):\n");
        // A run limited to some benchmarks may lack one side of a pair; such a line is left out.
        for (auto& p : pairs)
            if (reporter.has(p[1]) && reporter.has(p[2]))
                std::printf("  %-14s %.2f\n", p[0], perSet(p[2]) / perSet(p[1]));
        if (reporter.has("Load/50000") && reporter.has("PlainCopy/50000"))
            std::printf("load / plain copy at 50,000 sets: %.0fx\n",
                        perSet("Load/50000") / perSet("PlainCopy/50000"));
    });
}
