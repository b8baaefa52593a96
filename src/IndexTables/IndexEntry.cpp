/*
 * Holds one index entry: two signed offsets, a flag byte, a 64-bit stream offset and, where
 * needed, lists of slice offsets and position-table values. The state lives inside the entry, in
 * the raw bytes of impl_, so constructors build it with placement new and the destructor ends it
 * by hand. Only the lists are allocated separately, which keeps an entry without them within one
 * pool cell. The stored form is 11 fixed bytes, then 4 per slice offset and 8 per position value;
 * it does not contain the two counts, so whoever reads an entry must supply them.
 */
#include "IndexTables/IndexEntry.h"

#include "DataIO/DataSink.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Value.h"
#include "Packs/PackCoding_impl.h"
#include "Platform/FixedSizeAllocator.h"
#include "Templates/Containers.h"
#include "Templates/auto_ptr.h"

#include <atomic>
#include <new>

namespace Velmora {
namespace IndexTables {

namespace {

const unsigned char RANDOM_ACCESS = 0x80;
const unsigned char SEQUENCE_HEADER = 0x40;
const unsigned char FORWARD_PREDICTION = 0x20;
const unsigned char BACKWARD_PREDICTION = 0x10;
// Three single bytes followed by the eight-byte stream offset.
const unsigned int FIXED_SIZE = 11;
const std::size_t MAX_ITEMS = 255;

unsigned char withBit(unsigned char flags, unsigned char mask, bool set)
{
    return static_cast<unsigned char>(set ? (flags | mask) : (flags & ~mask));
}

// One cell holds an entry.
const unsigned long long CELL = 32;
using EntryAllocator = Platform::FixedSizeAllocator_T<CELL, 65536 / CELL - 1>;

std::atomic<EntryAllocator*> entryPool{nullptr};

EntryAllocator& pool() { return Platform::sharedAllocator(entryPool, "ostrand_memory_manager_index_entry_name"); }

} // namespace

// The slice offsets and the position table, held only by entries that have any.
struct IndexEntryLists {
    VELMORA_CLASS_ALLOCATION

    Templates::vector<unsigned int> sliceOffsets;
    // Numerator and denominator as stored, so that a read entry writes back
    // the bytes it was read from.
    Templates::vector<Templates::pair<int, int>> posTable;
};

// Owns its lists, so copying duplicates them and destruction frees them.
struct IndexEntry::Impl {
    Impl(signed char temporal, signed char keyFrame, unsigned char f, unsigned long long offset)
        : temporalOffset(temporal), keyFrameOffset(keyFrame), flags(f), streamOffset(offset), lists(nullptr)
    {
    }
    Impl(const Impl& other)
        : temporalOffset(other.temporalOffset), keyFrameOffset(other.keyFrameOffset), flags(other.flags),
          streamOffset(other.streamOffset), lists(other.lists ? new IndexEntryLists(*other.lists) : nullptr)
    {
    }
    Impl& operator=(const Impl& other)
    {
        // The copy is made before anything is changed. If the allocation throws, the target keeps
        // its old state, and assigning an object to itself does not read lists that were already
        // deleted.
        Templates::auto_ptr<IndexEntryLists> copy(other.lists ? new IndexEntryLists(*other.lists) : nullptr);
        temporalOffset = other.temporalOffset;
        keyFrameOffset = other.keyFrameOffset;
        flags = other.flags;
        streamOffset = other.streamOffset;
        delete lists;
        lists = copy.release();
        return *this;
    }
    ~Impl() { delete lists; }

    // A null pointer counts as empty, so the checks in the accessors also cover entries that have
    // no lists at all.
    std::size_t sliceOffsetCount() const { return lists ? lists->sliceOffsets.size() : 0; }
    std::size_t posTableCount() const { return lists ? lists->posTable.size() : 0; }
    // Creates the lists at the first insertion. They stay allocated even when their last element
    // is removed.
    IndexEntryLists& makeLists()
    {
        if (!lists)
            lists = new IndexEntryLists;
        return *lists;
    }

    // With 8-byte pointers these members take 3 bytes, 5 of padding, 8 and 8, so 24 in all. A
    // further member can break the size assertions in impl().
    signed char temporalOffset;
    signed char keyFrameOffset;
    unsigned char flags;
    unsigned long long streamOffset;
    IndexEntryLists* lists;
};

VELMORA_DEFINE_POOLED_ALLOCATION(IndexEntry, pool)

IndexEntry::Impl& IndexEntry::impl()
{
    // The storage is a plain byte buffer, so these checks are what keeps a larger Impl from being
    // built past its end.
    static_assert(sizeof(Impl) <= sizeof impl_ && alignof(Impl) <= 8, "the state fits the entry");
    static_assert(sizeof(IndexEntry) <= CELL, "an entry fits a cell");
    return *reinterpret_cast<Impl*>(impl_);
}

const IndexEntry::Impl& IndexEntry::impl() const { return *reinterpret_cast<const Impl*>(impl_); }

IndexEntry::IndexEntry(signed char temporalOffset, signed char keyFrameOffset, bool randomAccess,
                       bool sequenceHeader, bool forwardPrediction, bool backwardPrediction,
                       unsigned long long streamOffset)
{
    new (impl_) Impl(temporalOffset, keyFrameOffset,
                     static_cast<unsigned char>((randomAccess ? RANDOM_ACCESS : 0) |
                                                (sequenceHeader ? SEQUENCE_HEADER : 0) |
                                                (forwardPrediction ? FORWARD_PREDICTION : 0) |
                                                (backwardPrediction ? BACKWARD_PREDICTION : 0)),
                     streamOffset);
}

// An entry given only its position is a random access point with both offsets zero.
IndexEntry::IndexEntry(unsigned long long streamOffset) { new (impl_) Impl(0, 0, RANDOM_ACCESS, streamOffset); }

// Reads an entry whose counts the caller knows. Everything is assembled in a local Impl first and
// handed to the entry at the end.
IndexEntry::IndexEntry(KLV::Value& value, unsigned char sliceCount, unsigned char posTableCount)
{
    // Two slice offsets and one position value give 11 + 8 + 8 = 27 bytes.
    const unsigned int size = FIXED_SIZE + 4u * sliceCount + 8u * posTableCount;
    // Sized for the largest counts that fit their one-byte parameters: 11 + 1020 + 2040 = 3071
    // bytes.
    unsigned char bytes[FIXED_SIZE + 4 * 255 + 8 * 255];
    value.readValue(bytes, size);
    // If filling the lists throws, this local's destructor frees them; the entry's own destructor
    // would not run for an unfinished constructor.
    Impl impl(static_cast<signed char>(bytes[0]), static_cast<signed char>(bytes[1]), bytes[2],
              Packs::Detail::getBigEndian(bytes + 3, 8));
    const unsigned char* p = bytes + FIXED_SIZE;
    if (sliceCount != 0 || posTableCount != 0) {
        // Reserving first means each list allocates its elements once. The slice offsets come
        // before the position table, in the order serialize writes them.
        IndexEntryLists& lists = impl.makeLists();
        lists.sliceOffsets.reserve(sliceCount);
        for (unsigned int i = 0; i < sliceCount; ++i, p += 4)
            lists.sliceOffsets.push_back(static_cast<unsigned int>(Packs::Detail::getBigEndian(p, 4)));
        lists.posTable.reserve(posTableCount);
        for (unsigned int i = 0; i < posTableCount; ++i, p += 8) {
            const int numerator = static_cast<int>(Packs::Detail::getBigEndian(p, 4));
            const int denominator = static_cast<int>(Packs::Detail::getBigEndian(p + 4, 4));
            lists.posTable.push_back(Templates::pair<int, int>(numerator, denominator));
        }
    }
    // The lists, if any, pass to the entry's own state.
    Impl* state = new (impl_) Impl(impl.temporalOffset, impl.keyFrameOffset, impl.flags, impl.streamOffset);
    state->lists = impl.lists;
    // Without this the local's destructor would delete the lists that the entry now owns.
    impl.lists = nullptr;
}

// The storage has no state yet, so it is constructed from the other entry and not assigned.
IndexEntry::IndexEntry(const IndexEntry& other) : IndexTableSegmentEntry(other) { new (impl_) Impl(other.impl()); }

IndexEntry& IndexEntry::operator=(const IndexEntry& other)
{
    if (this != &other)
        impl() = other.impl();
    return *this;
}

// The compiler sees only raw bytes in impl_, so the state has to be destroyed explicitly or its
// lists would leak.
IndexEntry::~IndexEntry() { impl().~Impl(); }

signed char IndexEntry::temporalOffset() const { return impl().temporalOffset; }
void IndexEntry::temporalOffset(signed char offset) { impl().temporalOffset = offset; }
signed char IndexEntry::keyFrameOffset() const { return impl().keyFrameOffset; }
void IndexEntry::keyFrameOffset(signed char offset) { impl().keyFrameOffset = offset; }
unsigned char IndexEntry::flags() const { return impl().flags; }
// Replaces all eight bits, including the low four, which the named accessors below neither read
// nor change.
void IndexEntry::flags(unsigned char flags) { impl().flags = flags; }
unsigned long long IndexEntry::streamOffset() const { return impl().streamOffset; }

bool IndexEntry::randomAccess() const { return (impl().flags & RANDOM_ACCESS) != 0; }
void IndexEntry::randomAccess(bool set) { impl().flags = withBit(impl().flags, RANDOM_ACCESS, set); }
bool IndexEntry::sequenceHeader() const { return (impl().flags & SEQUENCE_HEADER) != 0; }
void IndexEntry::sequenceHeader(bool set) { impl().flags = withBit(impl().flags, SEQUENCE_HEADER, set); }
bool IndexEntry::forwardPrediction() const { return (impl().flags & FORWARD_PREDICTION) != 0; }
void IndexEntry::forwardPrediction(bool set) { impl().flags = withBit(impl().flags, FORWARD_PREDICTION, set); }
bool IndexEntry::backwardPrediction() const { return (impl().flags & BACKWARD_PREDICTION) != 0; }
void IndexEntry::backwardPrediction(bool set) { impl().flags = withBit(impl().flags, BACKWARD_PREDICTION, set); }

// The count fits one byte: a read entry gets at most 255, and addSliceOffset refuses to go beyond
// that.
unsigned char IndexEntry::sliceOffsetCount() const { return static_cast<unsigned char>(impl().sliceOffsetCount()); }

// The check also guards the pointer: without lists the count is 0, so every index throws before
// lists is used.
unsigned int IndexEntry::sliceOffset(unsigned char i) const
{
    if (i >= impl().sliceOffsetCount())
        VELMORA_THROW(IndexOutOfBounds, "Trying to access a element beyond the end of data.");
    return impl().lists->sliceOffsets[i];
}

// Inserts before position i and moves later offsets up; an index equal to the count appends. The
// lists are created only after both checks, so a refused call allocates nothing.
void IndexEntry::addSliceOffset(unsigned char i, unsigned int value)
{
    if (i > impl().sliceOffsetCount())
        VELMORA_THROW(IndexOutOfBounds, "Trying to access a element beyond the end of data");
    // The count is stored in one byte.
    if (impl().sliceOffsetCount() >= MAX_ITEMS)
        VELMORA_THROW(IndexOutOfBounds, "An index entry holds at most 255 slice offsets");
    Templates::vector<unsigned int>& offsets = impl().makeLists().sliceOffsets;
    offsets.insert(offsets.begin() + i, value);
}

void IndexEntry::removeSliceOffset(unsigned char i)
{
    if (i >= impl().sliceOffsetCount())
        VELMORA_THROW(IndexOutOfBounds, "Trying to access a element beyond the end of data");
    Templates::vector<unsigned int>& offsets = impl().lists->sliceOffsets;
    offsets.erase(offsets.begin() + i);
}

unsigned char IndexEntry::posTableCount() const { return static_cast<unsigned char>(impl().posTableCount()); }

// Builds the rational from the stored pair at each call and leaves the pair itself unchanged for
// serialize.
Templates::Rational<int> IndexEntry::posTable(unsigned char i) const
{
    if (i >= impl().posTableCount())
        VELMORA_THROW(IndexOutOfBounds, "Trying to access a element beyond the end of data");
    const Templates::pair<int, int>& entry = impl().lists->posTable[i];
    return Templates::Rational<int>(entry.first, entry.second);
}

// Follows the same index rule as addSliceOffset. The numerator and denominator are stored just as
// the rational reports them.
void IndexEntry::addPosTable(unsigned char i, const Templates::Rational<int>& value)
{
    if (i > impl().posTableCount())
        VELMORA_THROW(IndexOutOfBounds, "Trying to access a element beyond the end of data");
    if (impl().posTableCount() >= MAX_ITEMS)
        VELMORA_THROW(IndexOutOfBounds, "An index entry holds at most 255 position-table entries");
    Templates::vector<Templates::pair<int, int>>& table = impl().makeLists().posTable;
    table.insert(table.begin() + i, Templates::pair<int, int>(value.numerator(), value.denominator()));
}

void IndexEntry::removePosTable(unsigned char i)
{
    if (i >= impl().posTableCount())
        VELMORA_THROW(IndexOutOfBounds, "Trying to access a element beyond the end of data");
    Templates::vector<Templates::pair<int, int>>& table = impl().lists->posTable;
    table.erase(table.begin() + i);
}

// Writes the layout the reading constructor expects. The counts are not written, so they have to
// be kept elsewhere.
void IndexEntry::serialize(DataIO::DataSink& sink) const
{
    // One write per entry: segments hold thousands of them.
    unsigned char bytes[FIXED_SIZE + 4 * 255 + 8 * 255];
    // The casts keep the bit patterns of negative offsets: -2 is written as 0xFE.
    bytes[0] = static_cast<unsigned char>(impl().temporalOffset);
    bytes[1] = static_cast<unsigned char>(impl().keyFrameOffset);
    bytes[2] = impl().flags;
    Packs::Detail::putBigEndian(bytes + 3, impl().streamOffset, 8);
    unsigned char* p = bytes + FIXED_SIZE;
    if (const IndexEntryLists* lists = impl().lists) {
        for (std::size_t i = 0; i < lists->sliceOffsets.size(); ++i, p += 4)
            Packs::Detail::putBigEndian(p, lists->sliceOffsets[i], 4);
        for (std::size_t i = 0; i < lists->posTable.size(); ++i, p += 8) {
            // Goes through unsigned int so that a negative value is passed on as its 32-bit
            // pattern.
            Packs::Detail::putBigEndian(p, static_cast<unsigned int>(lists->posTable[i].first), 4);
            Packs::Detail::putBigEndian(p + 4, static_cast<unsigned int>(lists->posTable[i].second), 4);
        }
    }
    // The pointer has moved past the last item written, so the length covers only the used part of
    // the buffer and equals serializedSize().
    sink.write(bytes, static_cast<unsigned long long>(p - bytes));
}

// One position value and two slice offsets give (2 + 2) * 4 + 11 = 27. The largest entry takes
// 3071 bytes, well within 16 bits.
unsigned short IndexEntry::serializedSize() const
{
    return static_cast<unsigned short>((impl().posTableCount() * 2 + impl().sliceOffsetCount()) * 4 + FIXED_SIZE);
}

} // namespace IndexTables
} // namespace Velmora
