// Shared by the header-metadata fuzz targets: the input loaded as a
// partition's header metadata over the standard dictionary.
#pragma once

#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Key.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "Metadata/PartitionDictionary.h"
#include "Metadata/PartitionMetadata.h"
#include "Packs/PrimerPack.h"
#include "StandardDictionary.h"
#include "Templates/auto_ptr.h"

#include <cstddef>
#include <cstdint>

namespace MetadataFuzzing {

// A primer pack, then every packet loaded in turn; packets the header
// metadata refuses are passed over (counted in refused) and the first
// unreadable one ends the input, as does the packet after maxPackets.
// Empty when the input does not start with a primer pack.
inline Velmora::Templates::auto_ptr<Velmora::Metadata::PartitionMetadata>
loadHeaderMetadata(const uint8_t* data, size_t size, size_t maxPackets = static_cast<size_t>(-1),
                   size_t* refused = nullptr)
{
    using namespace Velmora;
    DataIO::Memory::MemoryDataSource source(data, size);
    KLV::Reader reader(source);
    Templates::auto_ptr<Metadata::PartitionMetadata> m;
    try {
        unsigned long long skipped = 0;
        Templates::auto_ptr<KLV::Packet> first = reader.nextKLV(skipped, 0);
        Templates::auto_ptr<Packs::PrimerPack> primer(new Packs::PrimerPack(*first));
        first.reset();
        Templates::auto_ptr<Metadata::PartitionDictionary> dictionary(
            new Metadata::PartitionDictionary(VelmoraDictionary::standardDictionary(), primer));
        m.reset(new Metadata::PartitionMetadata(dictionary));
    } catch (const Exceptions::BaseException&) {
        return m;
    }
    size_t packets = 0;
    while (!source.endOfStream() && packets++ < maxPackets) {
        Templates::auto_ptr<KLV::Packet> packet;
        try {
            unsigned long long skipped = 0;
            packet = reader.nextKLV(skipped, 0);
        } catch (const Exceptions::BaseException&) {
            break;
        }
        if (KLV::isFillItem(packet->key()))
            continue;
        try {
            m->load(*packet);
        } catch (const Exceptions::BaseException&) {
            if (refused)
                ++*refused;
        }
    }
    return m;
}

} // namespace MetadataFuzzing
