/*
 * Turns plans into MXF bytes by letting the library's own classes serialize into memory sinks and
 * copying the result into byte vectors. Index segments and essence come first, since a partition
 * plan takes them as finished bytes. craftFile then needs two passes: one works out where each
 * partition falls, the next writes packs that refer to those places. Nothing is kept between
 * calls.
 */
#include "CraftedFiles.h"

#include "DataIO/Memory/MemoryDataSink.h"
#include "IndexTables/IndexTableSegment.h"
#include "KLV/Key.h"
#include "Packs/PartitionPack.h"
#include "Packs/RandomIndexPack.h"
#include "Types/Integers.h"
#include "Types/Rational.h"
#include "Types/UniversalLabel.h"

using namespace Velmora;

namespace SeekTesting {

namespace {

// A null buffer becomes an empty vector, so the range constructor is not reached with a null
// pointer.
Bytes bytesOf(const DataIO::Memory::MemoryDataSink& sink)
{
    const unsigned char* data = sink.rawBuffer();
    return data == nullptr ? Bytes() : Bytes(data, data + sink.serializedSize());
}

void append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

const unsigned char OP1A[16] = {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01,
                                0x0d, 0x01, 0x02, 0x01, 0x01, 0x01, 0x09, 0x00};

} // namespace

Bytes segmentBytes(const SegmentPlan& plan)
{
    IndexTables::IndexTableSegment segment;
    segment.indexEditRate(Types::Rational(25, 1));
    segment.indexStartPosition(Types::Position(plan.start));
    segment.indexDuration(Types::Length(plan.duration));
    if (plan.editUnitByteCount != 0)
        segment.editUnitByteCount(Types::UInt32(plan.editUnitByteCount));
    segment.indexSID(Types::UInt32(plan.indexSID));
    segment.bodySID(Types::UInt32(plan.bodySID));
    segment.sliceCount(Types::UInt8(plan.sliceCount));
    segment.posTableCount(Types::UInt8(plan.posTableCount));
    // The position in the plan is the entry's index, so the order of the vectors is the order in
    // the segment.
    for (unsigned int i = 0; i < plan.deltas.size(); ++i)
        segment.addDeltaEntry(i, plan.deltas[i]);
    for (unsigned int i = 0; i < plan.entries.size(); ++i)
        segment.addIndexEntry(i, plan.entries[i]);
    DataIO::Memory::MemoryDataSink sink;
    segment.serialize(sink);
    return bytesOf(sink);
}

Bytes klv(const Bytes& key, unsigned long long length)
{
    Bytes out = key;
    // 0x83 says that three length bytes follow, highest first, so length must stay below 16777216.
    // A length of 380 gives 83 00 01 7C, and the whole KLV takes 16 + 4 + 380 = 400 bytes. Tests
    // rely on these 20 bytes of overhead when they work out offsets.
    out.push_back(0x83);
    out.push_back(static_cast<unsigned char>(length >> 16));
    out.push_back(static_cast<unsigned char>(length >> 8));
    out.push_back(static_cast<unsigned char>(length));
    out.resize(out.size() + length, 0);
    return out;
}

// The track number fills the last four key bytes, highest first: 0x15010500 ends the key in 15 01
// 05 00.
Bytes elementKey(unsigned int track)
{
    return Bytes{0x06,
                 0x0e,
                 0x2b,
                 0x34,
                 0x01,
                 0x02,
                 0x01,
                 0x01,
                 0x0d,
                 0x01,
                 0x03,
                 0x01,
                 static_cast<unsigned char>(track >> 24),
                 static_cast<unsigned char>(track >> 16),
                 static_cast<unsigned char>(track >> 8),
                 static_cast<unsigned char>(track)};
}

Bytes fillKey()
{
    return Bytes{0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x02, 0x03, 0x01, 0x02, 0x10, 0x01, 0x00, 0x00, 0x00};
}

Bytes craftFile(const std::vector<PartitionPlan>& partitions, bool withRIP)
{
    // Every pack has the same size, so the offsets follow from the parts.
    std::vector<unsigned long long> offsets;
    unsigned long long at = 0;
    // Stays 0 when no plan has kind 4, and every pack then carries 0 as its footer offset.
    unsigned long long footer = 0;
    // Measured by serializing a sample body pack with a null label batch, as the real packs have.
    // Giving the packs a batch in only one of the two places would shift every offset.
    const unsigned long long packSize = [] {
        DataIO::Memory::MemoryDataSink sink;
        Packs::PartitionPack(Packs::buildPartitionPackKey(Packs::PartitionPack::BODY_PARTITION,
                                                          Packs::PartitionPack::CLOSED_COMPLETE),
                             1, 0, 0, Types::UniversalLabel(OP1A), Templates::auto_ptr<Types::Batch>())
            .serialize(sink);
        return sink.serializedSize();
    }();
    // Offsets are settled before anything is written because even the first pack must name the
    // footer. With packs of P bytes, a bare header and a body of 100 bytes, the body lies at P and
    // the footer at 2P + 100.
    for (const PartitionPlan& p : partitions) {
        offsets.push_back(at);
        if (p.kind == 4)
            footer = at;
        at += packSize;
        for (const Bytes& s : p.segments)
            at += s.size();
        at += p.body.size();
    }
    Bytes file;
    Packs::RandomIndexPack rip;
    for (unsigned int i = 0; i < partitions.size(); ++i) {
        const PartitionPlan& p = partitions[i];
        Packs::PartitionPack pack(
            Packs::buildPartitionPackKey(static_cast<Packs::PartitionPack::PartitionKind>(p.kind),
                                         Packs::PartitionPack::CLOSED_COMPLETE),
            1, offsets[i], p.bodyOffset, Types::UniversalLabel(OP1A), Templates::auto_ptr<Types::Batch>());
        // The first partition has no predecessor and records 0.
        pack.previousPartition(i == 0 ? 0 : offsets[i - 1]);
        pack.footerPartition(footer);
        pack.bodySID(p.bodySID);
        pack.indexSID(p.indexSID);
        unsigned long long indexBytes = 0;
        for (const Bytes& s : p.segments)
            indexBytes += s.size();
        // Must equal the segment bytes appended after the pack, as it tells a reader where the
        // index ends and the essence begins.
        pack.indexByteCount(indexBytes);
        DataIO::Memory::MemoryDataSink sink;
        pack.serialize(sink);
        append(file, bytesOf(sink));
        for (const Bytes& s : p.segments)
            append(file, s);
        append(file, p.body);
        // Header and footer are listed too, under whatever BodySID their plan has, 0 by default.
        rip.add(p.bodySID, offsets[i]);
    }
    if (withRIP) {
        DataIO::Memory::MemoryDataSink sink;
        rip.serialize(sink);
        append(file, bytesOf(sink));
    }
    return file;
}

} // namespace SeekTesting
