// Index table segments and their entry arrays from arbitrary bytes. Byte 0
// selects: with 0x20 the rest is a KLV stream whose index segments all go
// into one IndexTable; otherwise the rest is the value of one segment and of
// a delta and an index entry array (0x80: the value claims more bytes than
// exist; 0x40: a listener takes a byte of each item; bits 0-2 and 3-5: the
// slice and position-table counts of the index entries). Each parsed
// segment and array is written, read back to equal bytes, and every entry
// accessor is called; the table finds what a plain search over the segments
// finds.
#include "../FuzzSupport.h"

#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "IndexTables/DeltaEntryArray.h"
#include "IndexTables/IndexEntryArray.h"
#include "IndexTables/IndexTable.h"
#include "IndexTables/IndexTableSegment.h"
#include "KLV/Key.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "KLV/Value.h"
#include "Types/Integers.h"
#include "Types/Rational.h"
#include "Types/UUID.h"

#include <limits>
#include <memory>
#include <utility>
#include <vector>

using namespace Velmora;
using FuzzSupport::bytesOf;
using Bytes = std::vector<uint8_t>;
using IndexTables::IndexTableSegment;
// Sums of two 64-bit values are formed in 128 bits: a start of 2^63 - 1 with a duration of 1 ends
// at 2^63, which long long cannot hold.
__extension__ typedef __int128 Wide;

namespace {

// Reads one byte of every item it is told of.
class NibblingListener : public IndexTables::IndexTableSegmentListener {
public:
    // The byte itself is dropped; what matters is that the value has moved on when control returns
    // to the segment's constructor, which must still find the next item.
    void localItemRead(const Types::LocalTag&, KLV::Value& value) override
    {
        unsigned char byte;
        value.read(&byte, 1);
    }
};

// Serves segments and entry arrays alike, and holds each to its announced size before the bytes
// are compared by the callers.
template <typename T>
Bytes write(const T& item)
{
    DataIO::Memory::MemoryDataSink sink;
    item.serialize(sink);
    FUZZ_CHECK(sink.serializedSize() == item.serializedSize());
    return bytesOf(sink);
}

// Every entry through the segment and through its arrays.
void entries(const IndexTableSegment& s)
{
    // The array pointer is null when the segment has no such array. The count must then be 0,
    // which also keeps the loop below from using the null pointer.
    const IndexTables::DeltaEntryArray* deltas = s.deltaEntryArray();
    FUZZ_CHECK(s.deltaEntryCount() == (deltas ? deltas->size() : 0));
    for (unsigned i = 0; i < s.deltaEntryCount(); ++i) {
        const IndexTables::DeltaEntry& e = s.deltaEntry(i);
        // Addresses are compared, not contents: the segment must hand out the array's own element
        // rather than a copy.
        FUZZ_CHECK(&e == &deltas->at(i));
        (void)(e.posTableIndex() + e.slice() + e.elementDelta());
        FUZZ_CHECK(e.serializedSize() == IndexTables::DeltaEntry::SIZE);
    }
    const IndexTables::IndexEntryArray* index = s.indexEntryArray();
    FUZZ_CHECK(s.indexEntryCount() == (index ? index->size() : 0));
    for (unsigned i = 0; i < s.indexEntryCount(); ++i) {
        const IndexTables::IndexEntry& e = s.indexEntry(i);
        FUZZ_CHECK(&e == &index->at(i));
        (void)(e.temporalOffset() + e.keyFrameOffset() + e.streamOffset());
        // Each predicate must mirror one bit of the flags: 0xC0 means random access and a sequence
        // header, with neither prediction set.
        FUZZ_CHECK(e.randomAccess() == ((e.flags() & 0x80) != 0) && e.sequenceHeader() == ((e.flags() & 0x40) != 0));
        FUZZ_CHECK(e.forwardPrediction() == ((e.flags() & 0x20) != 0) &&
                   e.backwardPrediction() == ((e.flags() & 0x10) != 0));
        for (unsigned j = 0; j < e.sliceOffsetCount(); ++j)
            (void)e.sliceOffset(static_cast<unsigned char>(j));
        for (unsigned j = 0; j < e.posTableCount(); ++j)
            (void)e.posTable(static_cast<unsigned char>(j));
        // An entry has 11 fixed bytes, 4 per slice offset and 8 per position table value, so 2
        // slices and 1 table give 11 + 8 + 8 = 27.
        FUZZ_CHECK(e.serializedSize() == 11u + 4u * e.sliceOffsetCount() + 8u * e.posTableCount());
        // The array's element size is the stride between entries and may exceed what an entry
        // needs, so this is a bound and not an equality.
        FUZZ_CHECK(e.serializedSize() <= index->elementSize());
    }
    (void)s.instanceUID().rawBuffer();
    (void)s.indexEditRate().numerator();
    (void)(s.editUnitByteCount() ? s.editUnitByteCount()->value() : 0);
    (void)(s.sliceCount() ? s.sliceCount()->value() : 0);
    (void)(s.posTableCount() ? s.posTableCount()->value() : 0);
    (void)s.unknownElements().size();
}

// The bytes of a segment, read back by the KLV reader, write the same bytes.
void roundTrip(const IndexTableSegment& segment)
{
    Bytes bytes;
    try {
        bytes = write(segment);
    } catch (const Exceptions::InvalidIndexSegment&) {
        // A segment can parse and still be refused by the writer; there are then no bytes to
        // compare.
        return;
    }
    DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
    KLV::Reader reader(source);
    unsigned long long skipped = 0;
    Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
    // The written bytes must be exactly one packet: nothing skipped before it, nothing left after
    // it.
    FUZZ_CHECK(skipped == 0 && packet->klvLength() == bytes.size() && packet->key() == IndexTableSegment::key());
    IndexTableSegment again(*packet, nullptr);
    FUZZ_CHECK(packet->value().remaining() == 0);
    // Unknown items of the parsed segment are not expected in the written form, so rereading must
    // find none.
    FUZZ_CHECK(again.unknownElements().empty());
    FUZZ_CHECK(again.deltaEntryCount() == segment.deltaEntryCount());
    FUZZ_CHECK(again.indexEntryCount() == segment.indexEntryCount());
    entries(again);
    // The comparison is with the first write, not with the input, which may hold unknown items or
    // a different layout that writing does not reproduce.
    FUZZ_CHECK(write(again) == bytes);
}

// The range is half open, and a duration of 0 leaves it without an end. Start 10 with duration 5
// covers 10 to 14 but not 15; a negative duration covers nothing.
bool covers(const IndexTableSegment& s, long long position)
{
    const long long start = s.indexStartPosition().value();
    const long long duration = s.indexDuration().value();
    return start <= position && (duration == 0 || Wide(position) < Wide(start) + duration);
}

// find answers as a search over the held segments whose key is at or
// before the position.
void probe(const IndexTables::IndexTable& table, long long position)
{
    bool any = false;
    for (IndexTables::IndexTable::SegmentIterator it = table.segmentIteratorBegin();
         it != table.segmentIteratorEnd(); ++it)
        any = any || (it->first <= position && covers(*it->second, position));
    // Held segments may overlap, so the table is free to return any one that covers the position.
    // Only whether one exists, and that the answer covers the position, is compared.
    const IndexTableSegment* found = table.find(position);
    FUZZ_CHECK((found != nullptr) == any);
    FUZZ_CHECK(!found || covers(*found, position));
}

// Tests both edges of a range from inside and outside: start 10 with duration 5 probes 10, 9, 14
// and 15. Positions that long long cannot hold are left out.
void probeAround(const IndexTables::IndexTable& table, long long start, long long duration)
{
    const long long min = std::numeric_limits<long long>::min();
    const long long max = std::numeric_limits<long long>::max();
    probe(table, start);
    if (start > min)
        probe(table, start - 1);
    const Wide end = Wide(start) + duration;
    // With end above min, end - 1 still fits at the low side. For start 2^63 - 1 and duration 1
    // this probes the last position, and the probe at end itself is skipped.
    if (end > min && end - 1 <= max)
        probe(table, static_cast<long long>(end - 1));
    if (end >= min && end <= max)
        probe(table, static_cast<long long>(end));
}

// Throws when the packet does not parse. A segment that is returned has passed the entry checks
// and the round trip, and belongs to the caller.
Templates::auto_ptr<IndexTableSegment> parse(KLV::Packet& packet, IndexTables::IndexTableSegmentListener* listener)
{
    Templates::auto_ptr<IndexTableSegment> parsed(new IndexTableSegment(packet, listener));
    entries(*parsed);
    roundTrip(*parsed);
    return parsed;
}

// Several segments of one stream into one table.
void stream(const uint8_t* data, size_t size)
{
    DataIO::Memory::MemoryDataSource source(data, size);
    KLV::Reader reader(source);
    Templates::auto_ptr<IndexTables::IndexTable> table;
    std::vector<std::pair<long long, long long>> ranges;
    while (!source.endOfStream()) {
        const unsigned long long at = source.absoluteOffset();
        try {
            unsigned long long skipped = 0;
            Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 64);
            if (!KLV::isIndexTableKlvSegment(packet->key()))
                continue;
            Templates::auto_ptr<IndexTableSegment> segment = parse(*packet, nullptr);
            // The first index segment fixes the table's two IDs, with 0 for an absent index SID.
            // Later segments may carry others, which is why InvalidID is expected from add.
            if (!table.get())
                table.reset(new IndexTables::IndexTable(segment->indexSID() ? segment->indexSID()->value() : 0,
                                                        segment->bodySID().value()));
            const unsigned long long before = table->size();
            // Alternates with each segment, starting with true, so one table sees both modes. With
            // false, add may leave the size as it was.
            const bool keepAll = ranges.size() % 2 == 0;
            // Recorded before add is handed the segment pointer, so the range does not depend on
            // who holds the segment afterwards.
            ranges.push_back(std::make_pair(segment->indexStartPosition().value(), segment->indexDuration().value()));
            try {
                table->add(segment, keepAll);
                FUZZ_CHECK(table->size() == before + 1 || (!keepAll && table->size() == before));
            } catch (const Exceptions::InvalidID&) {
                // A refused segment must leave the table's size unchanged. Its range stays in the
                // list, which does no harm because probe compares only against segments the table
                // holds.
                FUZZ_CHECK(table->size() == before);
            }
        } catch (const Exceptions::BaseException&) {
            // A reader that fails takes at least one byte, or the loop would not end.
            FUZZ_CHECK(source.absoluteOffset() > at || source.endOfStream());
        }
    }
    if (!table.get())
        return;
    long long previous = std::numeric_limits<long long>::min();
    for (IndexTables::IndexTable::SegmentIterator it = table->segmentIteratorBegin();
         it != table->segmentIteratorEnd(); ++it) {
        // Keys must not decrease, but equal ones are allowed, since several segments may start at
        // the same position. Each key must be its segment's start.
        FUZZ_CHECK(it->first >= previous && it->first == it->second->indexStartPosition().value());
        previous = it->first;
    }
    for (const auto& range : ranges)
        probeAround(*table, range.first, range.second);
}

void segment(const uint8_t* data, size_t size, uint8_t selector)
{
    DataIO::Memory::MemoryDataSource source(data, size);
    // With 0x80, 10 bytes of data claim 10 * 16 + 1000000 = 1000160, so the parser meets the end
    // of the source inside the value.
    const unsigned long long length = (selector & 0x80) ? size * 16ull + 1000000 : size;
    NibblingListener listener;
    try {
        KLV::Packet packet(IndexTableSegment::key(), 4, length, source, 0);
        Templates::auto_ptr<IndexTableSegment> parsed = parse(packet, (selector & 0x40) ? &listener : nullptr);
        // Start and duration are taken out before the table is given the segment pointer.
        const long long start = parsed->indexStartPosition().value();
        const long long duration = parsed->indexDuration().value();
        // The table is built with the segment's own IDs, so the two agree when it is added.
        IndexTables::IndexTable table(parsed->indexSID() ? parsed->indexSID()->value() : 0,
                                      parsed->bodySID().value());
        table.add(parsed, true);
        probeAround(table, start, duration);
    } catch (const Exceptions::BaseException&) {
    }
}

// The counts are constructor arguments, not something read from the value, so the same ones must
// be passed again when the written bytes are reread.
template <typename Array, typename... Counts>
void array(const uint8_t* data, size_t size, unsigned long long length, Counts... counts)
{
    std::unique_ptr<Array> parsed;
    try {
        DataIO::Memory::MemoryDataSource source(data, size);
        KLV::Value value(source, length);
        parsed.reset(new Array(value, counts...));
    } catch (const Exceptions::BaseException&) {
        // Only the first parse may fail. Everything after it runs outside the try block, so an
        // exception while writing or rereading an accepted array escapes and ends the run.
        return;
    }
    // An 8-byte header precedes the elements: 3 elements of 11 bytes make 8 + 33 = 41. The product
    // is taken in 64 bits so that it cannot wrap at 32.
    FUZZ_CHECK(parsed->serializedSize() == 8ull + parsed->size() * static_cast<unsigned long long>(parsed->elementSize()));
    for (unsigned i = 0; i < parsed->size(); ++i)
        FUZZ_CHECK(parsed->at(i).serializedSize() <= parsed->elementSize());
    const Bytes bytes = write(*parsed);
    DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
    KLV::Value value(source, bytes.size());
    Array again(value, counts...);
    FUZZ_CHECK(value.remaining() == 0 && again.size() == parsed->size());
    FUZZ_CHECK(write(again) == bytes);
}

void arrays(const uint8_t* data, size_t size, uint8_t selector)
{
    // The window may promise more than the source holds.
    const unsigned long long length = (selector & 0x80) ? size * 16ull + 0x100000000ull : size;
    array<IndexTables::DeltaEntryArray>(data, size, length);
    // Selector 0x1A gives 2 slices and 3 position tables, so an entry that uses them all takes 11
    // + 8 + 24 = 43 bytes.
    array<IndexTables::IndexEntryArray>(data, size, length, static_cast<unsigned char>(selector & 0x07),
                                        static_cast<unsigned char>((selector >> 3) & 0x07));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The selector is a required byte, while the data after it may be empty.
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    if (selector & 0x20) {
        stream(data + 1, size - 1);
        return 0;
    }
    // Both calls get the same bytes and open sources of their own, so neither depends on how far
    // the other has read.
    segment(data + 1, size - 1, selector);
    arrays(data + 1, size - 1, selector);
    return 0;
}
