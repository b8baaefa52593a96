// Arbitrary bytes as the value of a partition pack, a primer pack and a
// random index pack; whatever parses is written back.
#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Key.h"
#include "KLV/Packet.h"
#include "Packs/PartitionPack.h"
#include "Packs/PrimerPack.h"
#include "Packs/RandomIndexPack.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace Velmora;

namespace {

// The first byte picks the partition kind and status and whether the packet
// claims more bytes than the input holds; the rest is the value.
template <typename Pack>
void parseAndWrite(const KLV::Key& key, const uint8_t* data, size_t size, bool overstate)
{
    DataIO::Memory::MemoryDataSource source(data, size);
    const unsigned long long length = overstate ? size * 16ull + 1000000 : size;
    try {
        KLV::Packet packet(key, 4, length, source, 0);
        Pack pack(packet);
        DataIO::Memory::MemoryDataSink sink;
        pack.serialize(sink);
    } catch (const Exceptions::BaseException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    ++data;
    --size;
    const bool overstate = (selector & 0x80) != 0;

    unsigned char partition[16] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01, 0x01,
                                   0x0d, 0x01, 0x02, 0x01, 0x01, 0x02, 0x04, 0x00};
    partition[13] = static_cast<unsigned char>(1 + (selector & 0x03) + ((selector >> 6) & 1));
    partition[14] = static_cast<unsigned char>((selector >> 2) & 0x0f) == 0x0f ? 0x11 : ((selector >> 2) & 0x07);
    parseAndWrite<Packs::PartitionPack>(KLV::Key(partition), data, size, overstate);
    parseAndWrite<Packs::PrimerPack>(Packs::PrimerPack::key(), data, size, overstate);
    parseAndWrite<Packs::RandomIndexPack>(Packs::RandomIndexPack::key(), data, size, overstate);
    return 0;
}
