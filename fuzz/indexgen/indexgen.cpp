// The generic-container index generator and entry builder driven by
// arbitrary layouts and writer calls. The input gives the elements (variable,
// constant, or written at a bounded size with a fill of varying size; with or
// without fill delta entries and position tables; at most one in coded
// order), the wrap kind, the strategies and layout, and then a run of
// writer steps (packages of varying sizes, new segments, partitions).
// Properties: every index entry is taken by its segment; every byte count
// equals the bytes then written and does not change when asked again; the
// written segments parse back; in each segment every delta entry placed by
// an entry's slice offsets lands on the first byte of its element or fill;
// a constant container's EditUnitByteCount is the package size.
#include "../FuzzSupport.h"

#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "GenericContainer/DefaultIndexTableGenerator.h"
#include "GenericContainer/IndexEntryBuilder.h"
#include "GenericContainer/IndexSegmentInfo.h"
#include "IndexTables/DeltaEntry.h"
#include "IndexTables/IndexEntry.h"
#include "IndexTables/IndexTableSegment.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "Types/Integers.h"

#include <memory>
#include <vector>

using namespace Velmora;
using GenericContainer::IndexSegmentInfo;
using Templates::Rational;

namespace {

enum Kind { VARIABLE, CONSTANT, BOUNDED };

struct Element {
    Kind kind;
    unsigned int bounded; // value bytes at most
    unsigned int fill;    // constant fill after a constant element
    IndexSegmentInfo::IndexEntryData data;
};

struct Piece {
    unsigned int bytes;
    unsigned int fill;
};

const unsigned int KL = 20;

void checkSegments(const uint8_t* bytes, size_t size, const std::vector<Element>& elements,
                   const std::vector<std::vector<Piece>>& packages, bool frame, MXFIO::IndexTableSegmentType layout)
{
    DataIO::Memory::MemoryDataSource source(bytes, size);
    KLV::Reader reader(source);
    while (source.remaining() != 0) {
        unsigned long long skipped = 0;
        Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
        IndexTables::IndexTableSegment segment(*packet, nullptr);
        const unsigned long long start = static_cast<unsigned long long>(segment.indexStartPosition().value());
        bool allConstant = !elements.empty();
        unsigned long long packageSize = 0;
        for (const Element& e : elements) {
            allConstant = allConstant && e.data.entryByteCount != 0;
            packageSize += e.data.entryByteCount;
        }
        if (frame && allConstant) {
            FUZZ_CHECK(segment.editUnitByteCount() && segment.editUnitByteCount()->value() == packageSize);
        }
        if (!frame || (layout != MXFIO::INDEX_SEGMENT_VARIABLE && layout != MXFIO::INDEX_SEGMENT_VARIABLE_WITH_FILL))
            continue;
        for (unsigned int i = 0; i < segment.indexEntryCount(); ++i) {
            FUZZ_CHECK(start + i < packages.size());
            const IndexTables::IndexEntry& entry = segment.indexEntry(i);
            std::vector<unsigned long long> sliceStart = {0};
            for (unsigned char s = 0; s < entry.sliceOffsetCount(); ++s)
                sliceStart.push_back(entry.sliceOffset(s));
            unsigned int d = 0;
            unsigned long long at = 0;
            const std::vector<Piece>& package = packages[start + i];
            for (size_t k = 0; k < elements.size(); ++k) {
                FUZZ_CHECK(d < segment.deltaEntryCount());
                const IndexTables::DeltaEntry element = segment.deltaEntry(d++);
                FUZZ_CHECK(element.slice() < sliceStart.size());
                FUZZ_CHECK(sliceStart[element.slice()] + element.elementDelta() == at);
                if (layout == MXFIO::INDEX_SEGMENT_VARIABLE_WITH_FILL && elements[k].data.fillFollows) {
                    FUZZ_CHECK(d < segment.deltaEntryCount());
                    const IndexTables::DeltaEntry fill = segment.deltaEntry(d++);
                    FUZZ_CHECK(fill.slice() < sliceStart.size());
                    FUZZ_CHECK(sliceStart[fill.slice()] + fill.elementDelta() == at + package[k].bytes);
                }
                at += package[k].bytes + package[k].fill;
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Input in(data, size);
    const uint8_t shape = in.byte();
    const bool frame = (shape & 0x80) == 0;
    const unsigned int count = shape & 0x07;
    bool temporalTaken = false;
    bool extendedTable = false;
    std::vector<Element> elements;
    IndexSegmentInfo info(Rational<int>(25, 1), frame ? KL : 24, 0,
                          frame ? IndexSegmentInfo::FRAME_WRAP : IndexSegmentInfo::CLIP_WRAP, false);
    for (unsigned int i = 0; i < count; ++i) {
        const uint8_t flags = in.byte();
        Element e;
        e.kind = static_cast<Kind>((flags & 0x03) % 3);
        e.bounded = 1 + (in.byte() << 4);
        e.fill = (flags & 0x04) ? KL + in.byte() : 0;
        e.data.boundedSize = e.kind == VARIABLE ? 0 : e.bounded;
        e.data.extendedEntry = (flags & 0x08) != 0;
        e.data.temporalDependencies = !temporalTaken && (flags & 0x10) != 0;
        temporalTaken = temporalTaken || e.data.temporalDependencies;
        extendedTable = extendedTable || e.data.extendedEntry;
        switch (e.kind) {
        case VARIABLE:
            e.data.fillFollows = (flags & 0x20) != 0;
            break;
        case CONSTANT:
            e.data.constantSize = true;
            e.data.entryByteCount = KL + e.bounded + e.fill;
            e.data.fillFollows = e.fill != 0;
            break;
        case BOUNDED:
            // Room for the value at its bound and a fill item after it.
            e.data.entryByteCount = KL + e.bounded + KL + e.fill;
            e.data.fillFollows = true;
            break;
        }
        info.indexEntryData(e.data);
        elements.push_back(e);
    }
    IndexSegmentInfo withTable(Rational<int>(25, 1), info.klLength(), 0, info.wrapKind(), extendedTable);
    for (unsigned int i = 0; i < info.indexEntryDataCount(); ++i)
        withTable.indexEntryData(*info.indexEntryData(i));

    const uint8_t strategies = in.byte();
    const auto body = static_cast<MXFIO::IndexTableGeneration>(strategies & 0x03);
    const auto final = static_cast<MXFIO::IndexTableGeneration>((strategies >> 2) & 0x03);
    const auto requested = static_cast<MXFIO::IndexTableSegmentType>(((strategies >> 4) & 0x07) % 7);

    GenericContainer::DefaultIndexTableGenerator generator;
    GenericContainer::IndexEntryBuilder builder;
    builder.indexTableGenerator(&generator);
    generator.setupIndexSegments(withTable);
    generator.indexSID(1);
    generator.bodySID(2);
    generator.indexStrategies(body, final, requested);
    MXFIO::IndexTableSegmentType layout;
    try {
        layout = generator.indexSegmentType();
    } catch (const Exceptions::NotImplemented&) {
        FUZZ_CHECK(!frame && count > 1);
        return 0;
    }
    FUZZ_CHECK(layout >= 0 && layout <= 4);

    FuzzSupport::Steps steps(in.u32(), 7);
    std::vector<std::vector<Piece>> packages;
    std::vector<uint8_t> written;
    unsigned long long offset = 0;
    // At most 248 steps: each written index is parsed back whole, so the
    // work grows with the square of the steps.
    const unsigned int stepCount = (in.byte() % 32) * 8u;
    for (unsigned int s = 0; s < stepCount; ++s) {
        const uint32_t step = steps.next();
        if (step % 16 == 0) {
            generator.updateIndex();
            continue;
        }
        if (step % 16 == 1 || s + 1 == stepCount) {
            const bool finalPartition = s + 1 == stepCount;
            const unsigned int bytes = generator.rawIndexByteCount(finalPartition);
            FUZZ_CHECK(bytes == generator.rawIndexByteCount(finalPartition));
            if (bytes != 0) {
                DataIO::Memory::MemoryDataSink sink;
                generator.writeIndexSegments(finalPartition, sink);
                FUZZ_CHECK(sink.serializedSize() == bytes);
                checkSegments(sink.rawBuffer(), sink.serializedSize(), elements, packages, frame, layout);
            }
            continue;
        }
        // One content package as the engine lays it out.
        const unsigned long long n = packages.size();
        std::vector<Piece> package;
        builder.prepareNewEntry(offset);
        unsigned int running = 0;
        Rational<long long> position(static_cast<long long>(n), 25);
        Rational<long long> limit(static_cast<long long>(n + 1), 25);
        limit -= Rational<long long>(1, 2500);
        for (const Element& e : elements) {
            const uint32_t r = steps.next();
            Piece p;
            switch (e.kind) {
            case VARIABLE:
                p.bytes = KL + r % 5000;
                p.fill = (r >> 16) % 2 ? KL + (r >> 20) % 100 : 0;
                break;
            case CONSTANT:
                p.bytes = KL + e.bounded;
                p.fill = e.fill;
                break;
            default:
                p.bytes = KL + r % (e.bounded + 1);
                p.fill = e.data.entryByteCount - p.bytes;
                break;
            }
            builder.processIndexEntryTemporalOffset(n, e.data.extendedEntry, Rational<long long>(r % 3, 75), position,
                                                    limit, Rational<int>(25, 1));
            running += p.bytes + p.fill;
            const bool variable = e.data.entryByteCount == 0;
            builder.processAnalyzerIndexEntrySliceOffset(variable, p.fill, running);
            const uint8_t kinds[4] = {0xC0, 0x22, 0x33, 0x40};
            builder.processAnalyzerIndexEntry(n, e.data.temporalDependencies, kinds[r % 4],
                                              static_cast<signed char>(r % 12));
            package.push_back(p);
        }
        // Every entry fits its segment: addIndexEntry refuses one that does not.
        try {
            if (running != 0)
                builder.appendIndexEntry();
        } catch (const Exceptions::BaseException&) {
            FUZZ_CHECK(false); // an index entry was refused
        }
        offset += running;
        packages.push_back(package);
        generator.currentContentInfo(packages.size(), offset);
    }
    return 0;
}
