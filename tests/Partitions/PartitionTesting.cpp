/*
 * Walks a file's bytes once with the plain KLV reader to learn where its partitions, index
 * segments, body packets and RIP lie, then uses those positions to build altered copies for tests.
 * straightWalk fills a Layout whose metadataOffsets, indexSegments and bodyPackets run parallel to
 * partitions, so one index serves them all. The variant makers locate fields through
 * packValueOffset and overwrite them with put64, which leaves the length unchanged and the other
 * positions valid. They work on copies, and except for the two run-in makers they expect the first
 * pack at offset 0.
 */
#include "PartitionTesting.h"

#include "StandardDictionary.h"

#include "KLV/Reader.h"
#include "Packs/PartitionPack.h"
#include "Packs/RandomIndexPack.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace Velmora;

namespace PartitionTesting {

namespace {

const unsigned char FILL_KEY[16] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x02,
                                    0x03, 0x01, 0x02, 0x10, 0x01, 0x00, 0x00, 0x00};

// Bytes 14 and 15 are not compared, so packs differing only there all match. The range on byte 13
// keeps the RIP key out, which shares the first 13 bytes but has 0x11 there.
bool isPack(const Bytes& key)
{
    static const unsigned char prefix[13] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01,
                                             0x01, 0x0d, 0x01, 0x02, 0x01, 0x01};
    return std::memcmp(key.data(), prefix, 13) == 0 && key[13] >= 2 && key[13] <= 4;
}

bool isIndexSegment(const Bytes& key)
{
    static const unsigned char segment[14] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x53, 0x01,
                                              0x01, 0x0d, 0x01, 0x02, 0x01, 0x01, 0x10};
    return std::memcmp(key.data(), segment, 14) == 0 && (key[14] == 0x01 || key[14] == 0x00) && key[15] == 0;
}

bool isFill(const Bytes& key)
{
    // Byte 7, the version byte of the label, is left out, so fill items written with a different
    // version there still count as fill.
    return std::memcmp(key.data(), FILL_KEY, 7) == 0 && std::memcmp(key.data() + 8, FILL_KEY + 8, 8) == 0;
}

bool isRIPKey(const Bytes& key)
{
    static const unsigned char rip[14] = {0x06, 0x0e, 0x2b, 0x34, 0x02, 0x05, 0x01,
                                          0x01, 0x0d, 0x01, 0x02, 0x01, 0x01, 0x11};
    return std::memcmp(key.data(), rip, 14) == 0;
}

} // namespace

// The absolute offset takes part, so rows of the same partition found behind run-ins of different
// lengths are unequal until the offsets are shifted.
bool PackRow::operator==(const PackRow& o) const
{
    return offset == o.offset && kind == o.kind && open == o.open && complete == o.complete &&
           thisPartition == o.thisPartition && previousPartition == o.previousPartition &&
           footerPartition == o.footerPartition && headerByteCount == o.headerByteCount &&
           indexByteCount == o.indexByteCount && indexSID == o.indexSID && bodySID == o.bodySID;
}

void PrintTo(const PackRow& r, std::ostream* os)
{
    *os << "{@" << r.offset << " kind " << r.kind << (r.open ? " open" : " closed")
        << (r.complete ? " complete" : " incomplete") << " this " << r.thisPartition << " prev "
        << r.previousPartition << " footer " << r.footerPartition << " hbc " << r.headerByteCount << " ibc "
        << r.indexByteCount << " index " << r.indexSID << " body " << r.bodySID << "}";
}

namespace {

PackRow rowOfPack(const Packs::PartitionPack& p, unsigned long long offset)
{
    // The values are matched to the members by position, so this order must follow the declaration
    // of PackRow. The offset comes from the caller because the pack stores only positions counted
    // from the run-in's end.
    return PackRow{offset,
                   static_cast<int>(p.partitionKind()),
                   p.isOpen(),
                   p.isComplete(),
                   p.thisPartition(),
                   p.previousPartition(),
                   p.footerPartition(),
                   p.headerByteCount(),
                   p.indexByteCount(),
                   p.indexSID(),
                   p.bodySID()};
}

} // namespace

PackRow rowOf(const MXFIO::Partition& partition)
{
    return rowOfPack(partition.partitionPack(), partition.partitionAbsoluteOffset());
}

// runIn must be the exact offset of the first key: with a maximum skip of 0, nothing between
// packets is passed over. Exceptions of the reader and the packs go to the caller, so this is
// meant for undamaged bytes.
Layout straightWalk(const Bytes& file, unsigned long long runIn)
{
    Layout layout;
    DataIO::Memory::MemoryDataSource source(file.data(), file.size());
    source.seek(runIn);
    KLV::Reader reader(source);
    while (source.remaining() > 0) {
        unsigned long long skipped = 0;
        Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
        Packet row{packet->keyAbsoluteOffset(), packet->klvLength(),
                   Bytes(packet->key().rawBuffer(), packet->key().rawBuffer() + 16)};
        if (isPack(row.key)) {
            Packs::PartitionPack pack(*packet);
            layout.partitions.push_back(rowOfPack(pack, row.offset));
        } else if (isRIPKey(row.key) && packet->keyAbsoluteOffset() + packet->klvLength() == file.size()) {
            Packs::RandomIndexPack rip(*packet);
            layout.hasRIP = true;
            layout.ripOffset = row.offset;
            for (auto it = rip.offsetIndexedBegin(); it != rip.offsetIndexedEnd(); ++it)
                layout.rip[it->first] = it->second;
        }
        layout.packets.push_back(row);
    }
    const std::vector<Packet>& packets = layout.packets;
    for (const PackRow& p : layout.partitions) {
        size_t i = 0;
        // The search needs no bound, since each partition row was stored together with a packet at
        // the same offset.
        while (packets[i].offset != p.offset)
            ++i;
        // Metadata begins after the pack and one fill item directly behind it. A pack of 124 bytes
        // at offset 0 with 388 bytes of fill gives 512.
        unsigned long long metadata = p.offset + packets[i].klvLength;
        if (i + 1 < packets.size() && isFill(packets[i + 1].key))
            metadata += packets[i + 1].klvLength;
        layout.metadataOffsets.push_back(metadata);
        // The header, index and body areas follow one another. With metadata at 512, 1536 header
        // bytes and 512 index bytes, the index area is 2048 to 2559 and the body starts at 2560.
        unsigned long long indexStart = metadata + p.headerByteCount;
        unsigned long long bodyStart = indexStart + p.indexByteCount;
        std::vector<unsigned long long> segments, body;
        for (size_t j = i + 1; j < packets.size() && !isPack(packets[j].key); ++j) {
            if (p.indexSID != 0 && packets[j].offset >= indexStart && packets[j].offset < bodyStart &&
                isIndexSegment(packets[j].key))
                segments.push_back(packets[j].offset);
            if (p.bodySID != 0 && packets[j].offset >= bodyStart)
                body.push_back(packets[j].offset);
        }
        if (p.indexByteCount == 0)
            segments.clear();
        // Pushed even when empty, so that entry i still belongs to partition i.
        layout.indexSegments.push_back(segments);
        layout.bodyPackets.push_back(body);
    }
    return layout;
}

unsigned long long packValueOffset(const Bytes& file, unsigned long long keyOffset)
{
    unsigned char first = file[keyOffset + 16];
    // A first length byte below 0x80 is the length itself, so the value starts at key + 17.
    // Otherwise its low seven bits count the length bytes that follow: 0x83 gives key + 20.
    return keyOffset + 16 + (first < 0x80 ? 1 : 1 + (first & 0x7f));
}

// Big-endian, filled from the last byte backward. The eight bytes must already exist, because
// nothing is appended.
void put64(Bytes& file, unsigned long long at, unsigned long long value)
{
    for (int i = 7; i >= 0; --i, value >>= 8)
        file[at + i] = static_cast<unsigned char>(value);
}

unsigned long long get64(const Bytes& file, unsigned long long at)
{
    unsigned long long value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | file[at + i];
    return value;
}

Bytes garbageRunIn(const Bytes& file, unsigned long long length)
{
    Bytes result;
    for (unsigned long long i = 0; i < length; ++i)
        result.push_back(static_cast<unsigned char>(0x41 + i % 26));
    result.insert(result.end(), file.begin(), file.end());
    return result;
}

Bytes fillRunIn(const Bytes& file, unsigned long long length)
{
    Bytes result(FILL_KEY, FILL_KEY + 16);
    // length covers the whole item: 16 key bytes, 4 length bytes and the value. For 300 the value
    // is 280, written as 83 00 01 18.
    unsigned long long value = length - 16 - 4;
    result.push_back(0x83);
    result.push_back(static_cast<unsigned char>(value >> 16));
    result.push_back(static_cast<unsigned char>(value >> 8));
    result.push_back(static_cast<unsigned char>(value));
    result.resize(length, 0);
    result.insert(result.end(), file.begin(), file.end());
    return result;
}

Bytes stripRIP(const Bytes& file)
{
    Layout layout = straightWalk(file);
    if (!layout.hasRIP)
        return file;
    // The RIP reaches the end of the file, so cutting at its key removes nothing else.
    return Bytes(file.begin(), file.begin() + static_cast<long>(layout.ripOffset));
}

Bytes zeroFooterPartition(const Bytes& file)
{
    Bytes result = file;
    for (const PackRow& p : straightWalk(file).partitions)
        put64(result, packValueOffset(file, p.offset) + FOOTER_PARTITION, 0);
    return result;
}

// The file must hold at least one partition and be walkable by straightWalk. Each variant starts
// from a fresh copy, so damage does not add up, and its name carries the index of the partition or
// packet concerned.
std::vector<Variant> damagedVariants(const Bytes& file)
{
    std::vector<Variant> variants;
    Layout layout = straightWalk(file);
    const std::vector<PackRow>& parts = layout.partitions;
    auto add = [&](const std::string& name, Bytes bytes) { variants.push_back({name, std::move(bytes)}); };

    const PackRow& last = parts.back();
    if (last.kind == Packs::PartitionPack::FOOTER_PARTITION) {
        add("cut before the footer", Bytes(file.begin(), file.begin() + static_cast<long>(last.offset)));
        add("cut inside the footer pack", Bytes(file.begin(), file.begin() + static_cast<long>(last.offset + 30)));
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!layout.bodyPackets[i].empty()) {
            const unsigned long long first = layout.bodyPackets[i].front();
            add("cut mid-essence " + std::to_string(i), Bytes(file.begin(), file.begin() + static_cast<long>(first + 40)));
            // Stops at the first partition with body packets, so a file yields at most one such
            // cut.
            break;
        }
    }
    add("cut to 3 bytes", Bytes(file.begin(), file.begin() + 3));
    add("empty", Bytes());

    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string n = std::to_string(i);
        const unsigned long long value = packValueOffset(file, parts[i].offset);
        Bytes b = file;
        put64(b, value + THIS_PARTITION, get64(b, value + THIS_PARTITION) ^ 0x4000);
        add("ThisPartition flipped " + n, b);
        b = file;
        // A backward walk that trusted this link would return to the same partition without end.
        put64(b, value + PREVIOUS_PARTITION, parts[i].thisPartition);
        add("PreviousPartition names itself " + n, b);
        b = file;
        put64(b, value + PREVIOUS_PARTITION, ~0ull - 5);
        add("PreviousPartition wraps " + n, b);
        b = file;
        // The sum overflows to a small number: (2^64 - 101) + 200 wraps to 99, so a check on the
        // sum alone would accept it.
        put64(b, value + HEADER_BYTE_COUNT, ~0ull - 100);
        put64(b, value + INDEX_BYTE_COUNT, 200);
        add("byte counts wrap " + n, b);
        b = file;
        put64(b, value + FOOTER_PARTITION, parts[i].thisPartition);
        add("FooterPartition names this partition " + n, b);
        b = file;
        put64(b, value + FOOTER_PARTITION, ~0ull);
        add("FooterPartition far beyond " + n, b);
        if (parts[i].headerByteCount != 0) {
            b = file;
            // Ten bytes cannot hold even the 16-byte key of the primer.
            put64(b, value + HEADER_BYTE_COUNT, 10);
            add("HeaderByteCount below the primer " + n, b);
        }
        if (!layout.indexSegments[i].empty()) {
            b = file;
            const unsigned long long indexStart = layout.metadataOffsets[i] + parts[i].headerByteCount;
            const unsigned long long lastSegment = layout.indexSegments[i].back();
            // The index area then ends 20 bytes into the last segment. With the index at 2048 and
            // that segment at 2348, the count is 320 and the area ends at 2368.
            put64(b, value + INDEX_BYTE_COUNT, lastSegment - indexStart + 20);
            add("IndexByteCount into a segment " + n, b);
        }
        b = file;
        b[parts[i].offset + 13] = 0x07;
        add("pack kind damaged " + n, b);
        b = file;
        // 0x88 announces eight length bytes, so a pack with a shorter length field has the start
        // of its value read as length.
        b[parts[i].offset + 16] = 0x88;
        add("pack BER damaged " + n, b);
    }
    // Flipped bytes spread over the file, and lengths damaged.
    unsigned long long state = 12345;
    for (int i = 0; i < 12 && file.size() > 0; ++i) {
        Bytes b = file;
        for (int j = 0; j < 8; ++j) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            b[(state >> 33) % b.size()] ^= static_cast<unsigned char>(1u << ((state >> 20) % 8));
        }
        add("flipped bytes " + std::to_string(i), b);
    }
    // Takes about eight packets spread over the file: 100 packets give a step of 12 and nine
    // variants. The minimum of 1 keeps the loop moving when there are fewer than eight.
    for (size_t i = 0; i < layout.packets.size(); i += std::max<size_t>(1, layout.packets.size() / 8)) {
        Bytes b = file;
        const unsigned long long at = layout.packets[i].offset + 16;
        b[at] = 0x88;
        for (int j = 1; j <= 8 && at + j < b.size(); ++j)
            b[at + j] = 0xff;
        add("huge length at packet " + std::to_string(i), b);
    }
    if (layout.hasRIP) {
        Bytes b = file;
        b[b.size() - 1] ^= 0x55;
        add("RIP length damaged", b);
        b = file;
        // The first entry's offset lies behind its four-byte BodySID, hence the 4.
        put64(b, packValueOffset(b, layout.ripOffset) + 4, ~0ull - 3);
        add("RIP entry wraps", b);
    }
    return variants;
}

InMemory::InMemory(const Bytes& b, unsigned long long maxRunIn)
    : bytes(b), source(bytes.data(), bytes.size()), reader(source, VelmoraDictionary::standardDictionary(), maxRunIn)
{
}

} // namespace PartitionTesting
