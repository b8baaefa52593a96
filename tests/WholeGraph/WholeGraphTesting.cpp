#include "WholeGraphTesting.h"

#include "StandardDictionary.h"
#include "TestSupport.h"

#include "DataIO/Memory/MemoryDataSource.h"
#include "KLV/Reader.h"
#include "Metadata/PartitionDictionary.h"
#include "Metadata/Structural/DataDefinitionULs.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Packs/PrimerPack.h"
#include "Types/Integers.h"
#include "Metadata/Structural/PackageHelpers.h"
#include "Types/Rational.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using Metadata::MetadataSet;
using Metadata::PartitionMetadata;

namespace WholeGraphTesting {

namespace {

template <typename C> C* make(PartitionMetadata& m, const KLV::Key& key)
{
    C* set = dynamic_cast<C*>(m.createMetadataSet(key));
    EXPECT_NE(nullptr, set);
    return set;
}

std::string hexText(const unsigned char* b, std::size_t n)
{
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return s;
}

} // namespace

TimelineTrack* addTrack(PartitionMetadata& m, GenericPackage& package, unsigned id,
                        const Types::UniversalLabel& kind)
{
    TimelineTrack* track = make<TimelineTrack>(m, StructuralMetadataKeys::timelineTrack());
    const Types::UInt32 trackID(id);
    const Types::Rational rate(25, 1);
    const Types::Position origin(0);
    const Types::Length duration(10);
    track->trackID(&trackID);
    track->trackNumber(&trackID);
    track->editRate(&rate);
    track->origin(&origin);
    Sequence* sequence = make<Sequence>(m, StructuralMetadataKeys::sequence());
    sequence->dataDefinition(&kind);
    sequence->duration(&duration);
    StructuralComponent* component = nullptr;
    if (isTimecodeDataDefinition(kind))
        component = make<TimecodeComponent>(m, StructuralMetadataKeys::timecodeComponent());
    else
        component = make<SourceClip>(m, StructuralMetadataKeys::sourceClip());
    component->dataDefinition(&kind);
    component->duration(&duration);
    sequence->addStructuralComponent(0, component);
    track->sequence(sequence);
    package.addTrack(package.tracksCount(), track);
    return track;
}

Small smallGraph(Templates::SharedPtr<MetaMetadata::Dictionary> dictionary)
{
    Small s;
    s.m = HeaderMetadataTesting::emptyMetadata(dictionary);
    PartitionMetadata& m = *s.m;
    s.preface = make<Preface>(m, StructuralMetadataKeys::preface());
    s.storage = make<ContentStorage>(m, StructuralMetadataKeys::contentStorage());
    s.preface->contentStorage(s.storage);
    s.source = make<SourcePackage>(m, StructuralMetadataKeys::sourcePackage());
    s.material = make<MaterialPackage>(m, StructuralMetadataKeys::materialPackage());
    s.storage->appendPackage(s.source);
    s.storage->appendPackage(s.material);
    s.tracks.push_back(addTrack(m, *s.material, 1, DataDefinitionULs::picture()));
    s.tracks.push_back(addTrack(m, *s.material, 2, DataDefinitionULs::audio()));
    s.tracks.push_back(addTrack(m, *s.material, 3, DataDefinitionULs::timecode12MInactive()));
    return s;
}

std::vector<std::string> graph(PartitionMetadata& m)
{
    std::vector<std::string> out;
    for (PartitionMetadata::const_iterator i = m.begin(); i != m.end(); ++i) {
        const MetadataSet& set = *i->second;
        DataIO::Memory::MemoryDataSink sink;
        set.serialize(sink, m.partitionDictionary(), true);
        const Bytes bytes = HeaderMetadataTesting::sinkBytes(sink);
        out.push_back(uidText(set.instanceUID()) + " " + hexText(set.key().rawBuffer(), 16) + " " +
                      std::to_string(set.invalidSize()) + " " + hexText(bytes.data(), bytes.size()));
    }
    std::sort(out.begin(), out.end());
    for (PartitionMetadata::dark_iterator d = m.darkBegin(); d != m.darkEnd(); ++d) {
        DataIO::Memory::MemoryDataSink sink;
        (*d)->serialize(sink);
        const Bytes bytes = HeaderMetadataTesting::sinkBytes(sink);
        out.push_back("dark " + hexText(bytes.data(), bytes.size()));
    }
    return out;
}

Reloaded reload(const Bytes& written)
{
    Reloaded r;
    DataIO::Memory::MemoryDataSource source(written.data(), written.size());
    KLV::Reader reader(source);
    unsigned long long skipped = 0;
    Templates::auto_ptr<KLV::Packet> first = reader.nextKLV(skipped, 0);
    Templates::auto_ptr<Packs::PrimerPack> primer(new Packs::PrimerPack(*first));
    first.reset();
    Templates::auto_ptr<Metadata::PartitionDictionary> dictionary(
        new Metadata::PartitionDictionary(VelmoraDictionary::standardDictionary(), primer));
    r.m.reset(new PartitionMetadata(dictionary));
    while (!source.endOfStream()) {
        Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
        if (KLV::isFillItem(packet->key()))
            continue;
        if (MetadataSet* set = r.m->load(*packet))
            r.order.push_back(set);
    }
    return r;
}

Types::UUID uuid(unsigned char last)
{
    unsigned char b[16] = {0x5a, 0x11, 0xde, 0xad};
    b[15] = last;
    return Types::UUID(b);
}

std::string uidText(const Types::UUID* id) { return id ? hexText(id->rawBuffer(), 16) : "none"; }

} // namespace WholeGraphTesting
