// Layouts, packages and written segments for the index generation tests.
#pragma once

#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "GenericContainer/DefaultIndexTableGenerator.h"
#include "GenericContainer/IndexEntryBuilder.h"
#include "GenericContainer/IndexSegmentInfo.h"
#include "IndexTables/IndexTableSegment.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "TestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace GCIndexTesting {

using Velmora::GenericContainer::IndexSegmentInfo;
using Data = IndexSegmentInfo::IndexEntryData;

// An element by its fields: entryByteCount, boundedSize, then the flags.
struct Element {
    // Key, length and value, plus the fill where that is constant too. Zero marks an element of
    // variable size.
    unsigned int entryByteCount;
    // The value alone: 3,840 of the 3,860 bytes of a frame-wrapped sound element, the other 20
    // being key and length.
    unsigned int boundedSize;
    // Separate from entryByteCount, as an element can have a byte count and still not be constant.
    bool constantSize;
    bool fillFollows;
    bool extendedEntry;
    bool temporalDependencies;
    bool padded;
    // The size the item is padded to, for use with padded; 0 otherwise.
    unsigned int itemPadSize;
};

inline Element constantElement(unsigned int bytes, unsigned int bounded, bool fillFollows = false,
                               bool extended = false)
{
    return Element{bytes, bounded, true, fillFollows, extended, false, false, 0};
}
// Both sizes stay 0, which is how the layout tells that the bytes must come from the packages.
inline Element variableElement(bool extended = false, bool temporal = false)
{
    return Element{0, 0, false, false, extended, temporal, false, 0};
}

inline IndexSegmentInfo layoutOf(const std::vector<Element>& elements, bool extendedTable,
                                 IndexSegmentInfo::ContentWrapKind wrap = IndexSegmentInfo::FRAME_WRAP,
                                 unsigned int paddedSize = 0)
{
    // Key and length take 20 bytes in frame wrapping and 24 in clip wrapping. The sizes given to
    // constantElement have to include the same number, as in 10,024 for a clip value of 10,000.
    IndexSegmentInfo info(Velmora::Templates::Rational<int>(25, 1),
                          wrap == IndexSegmentInfo::FRAME_WRAP ? 20u : 24u, paddedSize, wrap, extendedTable);
    for (const Element& e : elements) {
        Data data;
        data.entryByteCount = e.entryByteCount;
        data.boundedSize = e.boundedSize;
        data.itemPadSize = e.itemPadSize;
        data.temporalDependencies = e.temporalDependencies;
        data.extendedEntry = e.extendedEntry;
        data.fillFollows = e.fillFollows;
        data.padded = e.padded;
        data.constantSize = e.constantSize;
        // Each call appends, so the order of the elements becomes the order of the index entry
        // data.
        info.indexEntryData(data);
    }
    return info;
}

using SegmentPtr = std::unique_ptr<Velmora::IndexTables::IndexTableSegment>;

// The segments a write puts in a sink, parsed back, and the bytes written.
struct Written {
    std::vector<SegmentPtr> segments;
    // The size of the whole input, not a sum over the parsed packets, so it can be held against a
    // predicted byte count.
    unsigned long long bytes = 0;
};

inline Written parseSegments(const unsigned char* data, unsigned long long size)
{
    Written out;
    out.bytes = size;
    Velmora::DataIO::Memory::MemoryDataSource source(data, size);
    Velmora::KLV::Reader reader(source);
    // Reads packet after packet until nothing remains; an empty input gives no segments.
    while (source.remaining() != 0) {
        unsigned long long skipped = 0;
        Velmora::Templates::auto_ptr<Velmora::KLV::Packet> packet = reader.nextKLV(skipped, 0);
        out.segments.emplace_back(new Velmora::IndexTables::IndexTableSegment(*packet, nullptr));
    }
    return out;
}

inline Written writeSegments(Velmora::GenericContainer::DefaultIndexTableGenerator& generator, bool finalPartition)
{
    Velmora::DataIO::Memory::MemoryDataSink sink;
    generator.writeIndexSegments(finalPartition, sink);
    // Parsed while the sink is still alive, since the source reads straight from its buffer.
    return parseSegments(sink.rawBuffer(), sink.serializedSize());
}

// One content package through the builder as the engine drives it: per
// element its bytes (key, length and value) and the fill after it.
struct PackageElement {
    unsigned int bytes;
    unsigned int fill;
    bool variable;
};

// Calls must keep this order: open the entry, report each element, append the entry, then tell the
// generator where the stream stands. The stream offset is passed in and out, so successive calls
// lay packages end to end.
inline void feedPackage(Velmora::GenericContainer::IndexEntryBuilder& builder,
                        Velmora::GenericContainer::GenericContainerIndexTableGenerator& generator,
                        unsigned long long packageCount, unsigned long long& streamOffset,
                        const std::vector<PackageElement>& elements, const std::vector<bool>& extended = {})
{
    using Velmora::Templates::Rational;
    const Rational<int> rate(25, 1);
    builder.prepareNewEntry(streamOffset);
    unsigned int running = 0;
    const Rational<long long> position(static_cast<long long>(packageCount), 25);
    Rational<long long> limit(static_cast<long long>(packageCount + 1), 25);
    // The limit lies 1/2500 s before the next package: for package 0 it is 100/2500 - 1/2500 =
    // 99/2500 s.
    limit -= Rational<long long>(1, 2500);
    for (size_t i = 0; i < elements.size(); ++i) {
        // A missing flag counts as false; the size test comes first so that a short list is never
        // read past its end.
        builder.processIndexEntryTemporalOffset(packageCount, i < extended.size() && extended[i],
                                                Rational<long long>(0, 1), position, limit, rate);
        // Added before the slice call, which expects the offset just past the element and its
        // fill: 5,000 + 120 gives 5,120, and a 3,860-byte element after it 8,980.
        running += elements[i].bytes + elements[i].fill;
        builder.processAnalyzerIndexEntrySliceOffset(elements[i].variable, elements[i].fill, running);
        builder.processAnalyzerIndexEntry(packageCount, false, 0x80, 0);
    }
    builder.appendIndexEntry();
    streamOffset += running;
    // Passes the number of packages finished, hence one more than the index of this one.
    generator.currentContentInfo(packageCount + 1, streamOffset);
}

} // namespace GCIndexTesting
