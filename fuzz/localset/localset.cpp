// Arbitrary bytes as a primer pack followed by one local set, loaded with the
// standard dictionary (strictly, then leniently) and written back: what was
// written must load again and write the very same bytes.
#include "StandardDictionary.h"

#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "Metadata/MetadataSet.h"
#include "Metadata/PartitionDictionary.h"
#include "MetaMetadata/Dictionary.h"
#include "Packs/PrimerPack.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Velmora;

namespace {

typedef std::vector<unsigned char> Bytes;

// Loads the packet into a new set; the bytes it writes back, or false when
// loading or writing fails.
bool loadAndWrite(KLV::Packet& packet, const Metadata::PartitionDictionary& dictionary, bool strict, Bytes& out)
{
    const MetaMetadata::MetaMetadataSet* definition = dictionary.dictionary()->find(packet.key());
    try {
        Metadata::MetadataSet set(packet.key(), definition, nullptr);
        set.load(packet, dictionary, strict);
        DataIO::Memory::MemoryDataSink sink;
        set.serialize(sink, dictionary, true);
        if (sink.serializedSize() != set.serializedSize(true)) {
            std::fprintf(stderr, "serializedSize %llu, written %llu\n", set.serializedSize(true),
                         sink.serializedSize());
            std::abort();
        }
        const unsigned char* p = sink.rawBuffer();
        out.assign(p, p + sink.serializedSize());
        return true;
    } catch (const Exceptions::BaseException&) {
        return false;
    }
}

void roundTrip(const Bytes& set, const Metadata::PartitionDictionary& dictionary, bool strict)
{
    Bytes first;
    {
        DataIO::Memory::MemoryDataSource source(set.data(), set.size());
        KLV::Reader reader(source);
        unsigned long long skipped = 0;
        Templates::auto_ptr<KLV::Packet> packet;
        try {
            packet = reader.nextKLV(skipped, 0);
        } catch (const Exceptions::BaseException&) {
            return;
        }
        if (!packet.get() || !loadAndWrite(*packet, dictionary, strict, first))
            return;
    }
    DataIO::Memory::MemoryDataSource source(first.data(), first.size());
    KLV::Reader reader(source);
    unsigned long long skipped = 0;
    Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
    Bytes second;
    if (!loadAndWrite(*packet, dictionary, strict, second) || second != first) {
        std::fprintf(stderr, "a written set does not write back the same bytes\n");
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Templates::SharedPtr<MetaMetadata::Dictionary> dictionary = VelmoraDictionary::standardDictionary();
    DataIO::Memory::MemoryDataSource source(data, size);
    KLV::Reader reader(source);
    Templates::auto_ptr<Packs::PrimerPack> primer;
    unsigned long long setStart = 0;
    try {
        unsigned long long skipped = 0;
        Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
        if (packet.get() && Packs::isPrimerPack(packet->key())) {
            primer.reset(new Packs::PrimerPack(*packet));
            packet.reset();
            setStart = source.absoluteOffset();
        }
    } catch (const Exceptions::BaseException&) {
        primer.reset();
        setStart = 0;
    }
    if (!primer.get())
        primer.reset(new Packs::PrimerPack);
    Metadata::PartitionDictionary partition(dictionary, primer);
    const Bytes set(data + setStart, data + size);
    roundTrip(set, partition, true);
    roundTrip(set, partition, false);
    return 0;
}
