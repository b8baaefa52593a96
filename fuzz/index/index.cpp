// Arbitrary bytes as the value of an index table segment, and as delta and
// index entry arrays; whatever parses is written back and indexed.
#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "IndexTables/DeltaEntryArray.h"
#include "IndexTables/IndexEntryArray.h"
#include "IndexTables/IndexTable.h"
#include "IndexTables/IndexTableSegment.h"
#include "KLV/Key.h"
#include "KLV/Packet.h"
#include "KLV/Value.h"
#include "Types/Integers.h"

#include <cstddef>
#include <cstdint>
#include <limits>

using namespace Velmora;

namespace {

// Reads one byte of every item it is told of, when asked to.
class NibblingListener : public IndexTables::IndexTableSegmentListener {
public:
    void localItemRead(const Types::LocalTag&, KLV::Value& value) override
    {
        unsigned char byte;
        value.read(&byte, 1);
    }
};

void segment(const uint8_t* data, size_t size, uint8_t selector)
{
    DataIO::Memory::MemoryDataSource source(data, size);
    const unsigned long long length = (selector & 0x80) ? size * 16ull + 1000000 : size;
    NibblingListener listener;
    try {
        KLV::Packet packet(IndexTables::IndexTableSegment::key(), 4, length, source, 0);
        Templates::auto_ptr<IndexTables::IndexTableSegment> parsed(
            new IndexTables::IndexTableSegment(packet, (selector & 0x40) ? &listener : nullptr));
        DataIO::Memory::MemoryDataSink sink;
        parsed->serialize(sink);
        const long long start = parsed->indexStartPosition().value();
        IndexTables::IndexTable table(parsed->indexSID() ? parsed->indexSID()->value() : 0,
                                      parsed->bodySID().value());
        table.add(parsed, true);
        table.find(start);
        if (start > std::numeric_limits<long long>::min())
            table.find(start - 1);
    } catch (const Exceptions::BaseException&) {
    }
}

void arrays(const uint8_t* data, size_t size, uint8_t selector)
{
    // The window may promise more than the source holds.
    const unsigned long long length = (selector & 0x80) ? size * 16ull + 0x100000000ull : size;
    try {
        DataIO::Memory::MemoryDataSource source(data, size);
        KLV::Value value(source, length);
        IndexTables::DeltaEntryArray deltas(value);
        DataIO::Memory::MemoryDataSink sink;
        deltas.serialize(sink);
    } catch (const Exceptions::BaseException&) {
    }
    try {
        DataIO::Memory::MemoryDataSource source(data, size);
        KLV::Value value(source, length);
        IndexTables::IndexEntryArray entries(value, selector & 0x07, (selector >> 3) & 0x07);
        DataIO::Memory::MemoryDataSink sink;
        entries.serialize(sink);
    } catch (const Exceptions::BaseException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    segment(data + 1, size - 1, selector);
    arrays(data + 1, size - 1, selector);
    return 0;
}
