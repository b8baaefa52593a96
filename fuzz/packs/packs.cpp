// Arbitrary bytes as the value of a partition pack, a primer pack and a
// random index pack. Byte 0 picks the partition kind and status and whether
// the packet claims more bytes than the input holds; byte 1 the BER length
// size of the packet read (high nibble) and of the pack written (low
// nibble); the rest is the value. Each pack that parses is written, read
// back through the KLV reader to an equal pack, and its lookups answer as
// the parsed entries say.
#include "../FuzzSupport.h"

#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Key.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "Packs/PartitionPack.h"
#include "Packs/PrimerPack.h"
#include "Packs/RandomIndexPack.h"
#include "Types/Batch.h"
#include "Types/UniversalLabel.h"

#include <memory>
#include <set>
#include <utility>
#include <type_traits>
#include <vector>

using namespace Velmora;
using FuzzSupport::bytesOf;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes serialized(const Types::BaseType& value)
{
    DataIO::Memory::MemoryDataSink sink;
    value.serialize(sink);
    return bytesOf(sink);
}

bool sameLabel(const Types::UniversalLabel& a, const Types::UniversalLabel& b)
{
    return std::memcmp(a.rawBuffer(), b.rawBuffer(), 16) == 0;
}

bool sameTag(const Types::LocalTag& a, const Types::LocalTag& b)
{
    return std::memcmp(a.rawBuffer(), b.rawBuffer(), 2) == 0;
}

void equal(const Packs::PartitionPack& a, const Packs::PartitionPack& b)
{
    FUZZ_CHECK(a.key() == b.key() && a.berLength() == b.berLength());
    FUZZ_CHECK(a.majorVersion() == b.majorVersion() && a.minorVersion() == b.minorVersion());
    FUZZ_CHECK(a.kagSize() == b.kagSize() && a.thisPartition() == b.thisPartition());
    FUZZ_CHECK(a.previousPartition() == b.previousPartition() && a.footerPartition() == b.footerPartition());
    FUZZ_CHECK(a.headerByteCount() == b.headerByteCount() && a.indexByteCount() == b.indexByteCount());
    FUZZ_CHECK(a.indexSID() == b.indexSID() && a.bodyOffset() == b.bodyOffset() && a.bodySID() == b.bodySID());
    FUZZ_CHECK(sameLabel(a.operationalPattern(), b.operationalPattern()));
    FUZZ_CHECK(serialized(a.essenceContainers()) == serialized(b.essenceContainers()));
    FUZZ_CHECK(a.partitionKind() == b.partitionKind() && a.isOpen() == b.isOpen());
    FUZZ_CHECK(a.isComplete() == b.isComplete() && a.isGenericStreamsPartition() == b.isGenericStreamsPartition());
}

void consistent(const Packs::PartitionPack&) {}

// Entries in ascending tag order, each found by tag and by label.
void consistent(const Packs::PrimerPack& p)
{
    for (unsigned i = 0; i < p.count(); ++i) {
        const Packs::PrimerPack::Entry e = p.at(i);
        if (i > 0)
            FUZZ_CHECK(p.at(i - 1).first < e.first);
        const Types::UniversalLabel* label = p.find(e.first);
        const Types::LocalTag* tag = p.find(e.second);
        FUZZ_CHECK(label && sameLabel(*label, e.second));
        // The two maps are kept apart: a label registered under a second tag
        // still names the first one, which is then recorded as a duplicate.
        FUZZ_CHECK(tag && p.find(*tag));
        FUZZ_CHECK(sameTag(*tag, e.first) || p.countDuplicates() > 0);
    }
    for (unsigned i = 0; i < p.countDuplicates(); ++i) {
        const Packs::PrimerPack::Entry d = p.atDuplicates(i);
        FUZZ_CHECK(p.find(d.first) || p.find(d.second));
    }
    bool outOfBounds = false;
    try {
        p.at(p.count());
    } catch (const Exceptions::IndexOutOfBounds&) {
        outOfBounds = true;
    }
    FUZZ_CHECK(outOfBounds);
    FUZZ_CHECK(p.serializedSize() == 16ull + p.berLength() + 8 + 18ull * p.count());
}

void equal(const Packs::PrimerPack& a, const Packs::PrimerPack& b)
{
    FUZZ_CHECK(a.count() == b.count() && a.berLength() == b.berLength());
    for (unsigned i = 0; i < a.count(); ++i) {
        FUZZ_CHECK(sameTag(a.at(i).first, b.at(i).first));
        FUZZ_CHECK(sameLabel(a.at(i).second, b.at(i).second));
    }
}

// Both maps hold every entry once; find lists a SID's offsets in order.
void consistent(const Packs::RandomIndexPack& p)
{
    FUZZ_CHECK(p.offsetIndexedMap().size() == p.size() && p.sidIndexedMap().size() == p.size());
    for (Packs::RandomIndexPack::OffsetIterator it = p.offsetIndexedBegin(); it != p.offsetIndexedEnd(); ++it) {
        const Templates::vector<unsigned long long> offsets = p.find(it->second);
        bool listed = false;
        for (size_t i = 0; i < offsets.size(); ++i) {
            listed = listed || offsets[i] == it->first;
            FUZZ_CHECK(i == 0 || offsets[i - 1] < offsets[i]);
            FUZZ_CHECK(p.offsetIndexedMap().at(offsets[i]) == it->second);
        }
        FUZZ_CHECK(listed);
    }
    // A SID without offsets: one above the largest, when there is one.
    unsigned int absent = 0;
    for (Packs::RandomIndexPack::SidIterator it = p.sidIndexedBegin(); it != p.sidIndexedEnd(); ++it)
        absent = it->first + 1;
    if (absent != 0 || p.size() == 0) {
        bool notFound = false;
        try {
            p.find(absent);
        } catch (const Exceptions::NotFound&) {
            notFound = true;
        }
        FUZZ_CHECK(notFound);
    }
    FUZZ_CHECK(p.valueLength() == 12ull * p.size() + 4);
    FUZZ_CHECK(p.serializedSize() == p.berLength() + 12ull * p.size() + 20);
}

void equal(const Packs::RandomIndexPack& a, const Packs::RandomIndexPack& b)
{
    // Offsets of one SID are held in the order read, which the writer sorts.
    using Pairs = std::set<std::pair<unsigned int, unsigned long long>>;
    FUZZ_CHECK(a.offsetIndexedMap() == b.offsetIndexedMap());
    FUZZ_CHECK(Pairs(a.sidIndexedBegin(), a.sidIndexedEnd()) == Pairs(b.sidIndexedBegin(), b.sidIndexedEnd()));
    FUZZ_CHECK(a.berLength() == b.berLength());
}

template <typename Pack>
Bytes write(const Pack& pack)
{
    DataIO::Memory::MemoryDataSink sink;
    try {
        pack.serialize(sink);
    } catch (const Exceptions::InvalidLength&) {
        // A length the BER size cannot hold: refused before any byte.
        FUZZ_CHECK(sink.serializedSize() == 0);
        throw;
    }
    FUZZ_CHECK(sink.serializedSize() == pack.serializedSize());
    return bytesOf(sink);
}

template <typename Pack>
std::unique_ptr<Pack> parse(const Bytes& bytes)
{
    DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
    KLV::Reader reader(source);
    unsigned long long skipped = 0;
    Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
    FUZZ_CHECK(skipped == 0 && packet->klvLength() == bytes.size());
    std::unique_ptr<Pack> pack(new Pack(*packet));
    FUZZ_CHECK(packet->value().remaining() == 0 || std::is_same<Pack, Packs::PartitionPack>::value);
    FUZZ_CHECK(pack->berLength() == packet->berLength());
    return pack;
}

template <typename Pack>
void roundTrip(const KLV::Key& key, const uint8_t* data, size_t size, bool overstate, unsigned char readBer,
               unsigned char writeBer)
{
    DataIO::Memory::MemoryDataSource source(data, size);
    const unsigned long long length = overstate ? size * 16ull + 1000000 : size;
    std::unique_ptr<Pack> pack;
    try {
        KLV::Packet packet(key, readBer, length, source, 0);
        pack.reset(new Pack(packet));
    } catch (const Exceptions::BaseException&) {
        return;
    }
    FUZZ_CHECK(pack->berLength() == readBer);
    consistent(*pack);
    pack->berLength(writeBer);
    FUZZ_CHECK(pack->berLength() == writeBer);
    Bytes bytes;
    try {
        bytes = write(*pack);
    } catch (const Exceptions::InvalidLength&) {
        return;
    }
    std::unique_ptr<Pack> again = parse<Pack>(bytes);
    consistent(*again);
    equal(*pack, *again);
    FUZZ_CHECK(write(*again) == bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t selector = data[0];
    const unsigned char readBer = static_cast<unsigned char>(1 + (data[1] >> 4) % 9);
    const unsigned char writeBer = static_cast<unsigned char>(1 + (data[1] & 0x0f) % 9);
    data += 2;
    size -= 2;
    const bool overstate = (selector & 0x80) != 0;

    unsigned char partition[16] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01, 0x01,
                                   0x0d, 0x01, 0x02, 0x01, 0x01, 0x02, 0x04, 0x00};
    partition[13] = static_cast<unsigned char>(1 + (selector & 0x03) + ((selector >> 6) & 1));
    partition[14] = static_cast<unsigned char>((selector >> 2) & 0x0f) == 0x0f ? 0x11 : ((selector >> 2) & 0x07);
    roundTrip<Packs::PartitionPack>(KLV::Key(partition), data, size, overstate, readBer, writeBer);
    roundTrip<Packs::PrimerPack>(Packs::PrimerPack::key(), data, size, overstate, readBer, writeBer);
    roundTrip<Packs::RandomIndexPack>(Packs::RandomIndexPack::key(), data, size, overstate, readBer, writeBer);
    return 0;
}
