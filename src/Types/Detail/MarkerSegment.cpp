/*
 * Keeps a segment as one memory block: a fixed part of itemOffset_ bytes, then the item. The block
 * is read from a Value or put together from the two parts, and is copied, written and compared as
 * a whole. item() presents the second part as a DataStream, made on first use and then cached, so
 * code that replaces the block must reset that cache.
 */
#include "Types/Detail/MarkerSegment.h"

#include "DataIO/DataSink.h"
#include "DataIO/Memory/MemoryBlockFactory.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Value.h"
#include "Templates/SafeCast.h"
#include "Types/DataStream.h"
#include "Types/Detail/ReadBytes.h"

#include <cstring>

namespace Velmora {
namespace Types {
namespace Detail {

namespace {

DataIO::BlockHolder newBlock(unsigned long long size)
{
    return DataIO::Memory::MemoryBlockFactory::instance().create(size);
}

// A size of 0 gives an empty block without touching bytes, which may then be null.
DataIO::BlockHolder copyOf(const unsigned char* bytes, unsigned long long size)
{
    DataIO::BlockHolder block = newBlock(size);
    if (size != 0)
        std::memcpy(block.block()->data(), bytes, size);
    return block;
}

DataIO::BlockHolder readBlock(KLV::Value& source)
{
    unsigned int n = Templates::SafeCast<unsigned int, Exceptions::InvalidLength>(source.remaining());
    // Small bodies go straight into their block; larger ones are gathered
    // as they arrive, so a false length allocates nothing.
    if (n <= 64 * 1024) {
        DataIO::BlockHolder block = newBlock(n);
        source.readValue(block.block()->data(), n);
        return block;
    }
    Templates::vector<unsigned char> bytes;
    readBytes(source, n, bytes);
    return copyOf(bytes.data(), bytes.size());
}

// An item size beyond 32 bits goes to SafeCast alone, because adding the offset could wrap: the
// largest 64-bit value plus 2 is 1 and would be accepted.
unsigned int totalSize(unsigned int itemOffset, unsigned long long itemSize)
{
    return Templates::SafeCast<unsigned int, Exceptions::InvalidLength>(
        itemSize > 0xffffffffull ? itemSize : itemSize + itemOffset);
}

} // namespace

MarkerSegment::MarkerSegment(KLV::Value& source, unsigned int itemOffset)
    : block_(readBlock(source)), itemOffset_(itemOffset)
{
}

MarkerSegment::MarkerSegment(const unsigned char* fixed, unsigned int itemOffset, const unsigned char* item,
                             unsigned long long itemSize)
    : block_(newBlock(totalSize(itemOffset, itemSize))), itemOffset_(itemOffset)
{
    unsigned char* bytes = block_.block()->data();
    // fixed must hold itemOffset bytes, as its length is also where the item starts.
    std::memcpy(bytes, fixed, itemOffset);
    if (itemSize != 0)
        std::memcpy(bytes + itemOffset, item, itemSize);
}

// The cached item is not copied; the new segment makes its own when asked.
MarkerSegment::MarkerSegment(const MarkerSegment& other)
    : block_(copyOf(other.data(), other.size())), itemOffset_(other.itemOffset_)
{
}

MarkerSegment& MarkerSegment::operator=(const MarkerSegment& other)
{
    if (this != &other) {
        // The copy is made before anything changes, so if it throws, the old block, offset and
        // cached item still belong together.
        block_ = copyOf(other.data(), other.size());
        itemOffset_ = other.itemOffset_;
        item_.reset();
    }
    return *this;
}

MarkerSegment::~MarkerSegment() {}

const unsigned char* MarkerSegment::data() const
{
    return block_.block()->data();
}

unsigned long long MarkerSegment::size() const
{
    return block_.block()->size();
}

// Throws InvalidLength for a segment above 65535 bytes, a limit that serialize does not have.
unsigned short MarkerSegment::serializedSize() const
{
    return Templates::SafeCast<unsigned short, Exceptions::InvalidLength>(size());
}

void MarkerSegment::serialize(DataIO::DataSink& sink) const
{
    sink.write(data(), size());
}

// The reference stays valid until this segment is assigned to or destroyed.
const DataStream& MarkerSegment::item() const
{
    if (!item_.get())
        item_.reset(new DataStream(data() + itemOffset_, static_cast<unsigned int>(size() - itemOffset_)));
    return *item_;
}

bool MarkerSegment::operator==(const MarkerSegment& other) const
{
    // Sizes are compared first, so memcmp stays within both blocks. The item offset plays no part
    // in equality.
    return size() == other.size() && std::memcmp(data(), other.data(), size()) == 0;
}

} // namespace Detail
} // namespace Types
} // namespace Velmora
