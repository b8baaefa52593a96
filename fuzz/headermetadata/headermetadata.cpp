// Arbitrary bytes as a partition's header metadata (a primer pack, then
// packets) read with the standard dictionary, then written in orders 0 to 5
// with and without dark data and primer: every write that succeeds writes
// exactly the bytes serializedSize announced, and writes the same bytes again
// (the regrouped orders reorder packages and tracks once, which changes no
// size and leaves nothing to reorder the second time).
#include "../MetadataFuzzing.h"
#include "StandardDictionary.h"

#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Key.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "Metadata/PartitionDictionary.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/PartitionMetadataUtilities.h"
#include "Packs/PrimerPack.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace Velmora;

namespace {

bool written(Metadata::PartitionMetadata& m, bool dark, int order, bool primer, DataIO::Memory::MemoryDataSink& sink)
{
    try {
        m.serialize(sink, dark, static_cast<Metadata::PartitionMetadata::SerializationOrder>(order), primer);
        return true;
    } catch (const Exceptions::BaseException&) {
        return false;
    }
}

bool same(const DataIO::Memory::MemoryDataSink& a, const DataIO::Memory::MemoryDataSink& b)
{
    return a.serializedSize() == b.serializedSize() &&
           (a.serializedSize() == 0 ||
            std::memcmp(a.rawBuffer(), b.rawBuffer(), static_cast<std::size_t>(a.serializedSize())) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Templates::auto_ptr<Metadata::PartitionMetadata> m = MetadataFuzzing::loadHeaderMetadata(data, size);
    if (!m.get())
        return 0;
    try {
        Metadata::verifyPartitionMetadataStatus(*m, true);
    } catch (const Exceptions::BaseException&) {
    }
    for (int order = 0; order <= 5; ++order) {
        for (int flags = 0; flags < 4; ++flags) {
            const bool dark = flags & 1, primer = flags & 2;
            unsigned long long expected = 0;
            try {
                expected = m->serializedSize(dark, primer);
            } catch (const Exceptions::BaseException&) {
                continue;
            }
            DataIO::Memory::MemoryDataSink sink;
            if (!written(*m, dark, order, primer, sink))
                continue;
            if (sink.serializedSize() != expected)
                std::abort();
            DataIO::Memory::MemoryDataSink again;
            if (!written(*m, dark, order, primer, again) || !same(sink, again))
                std::abort();
        }
    }
    return 0;
}
