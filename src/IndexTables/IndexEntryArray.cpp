/*
 * Holds index entries of one fixed byte size behind a private implementation built on the shared
 * array template. Two counts given at construction set that size, and entries of another size are
 * refused on insertion. Indexes are checked here before the call goes to the template. The last
 * function hands out a raw view of a segment's entries and marks the segment so that later changes
 * are counted.
 */
#include "IndexTables/IndexEntryArray.h"

#include "IndexTables/EntryStorage_impl.h"
#include "IndexTables/IndexTableSegmentCommonArray_impl.h"
#include "IndexTables/IndexTableSegment_impl.h"

namespace Velmora {
namespace IndexTables {

namespace {

// The size grows by 4 bytes for each slice and by 8 for each unit of posTableCount, on top of 11
// fixed bytes. With sliceCount 2 and posTableCount 1 it is (2 + 2) * 4 + 11 = 27.
unsigned int entrySize(unsigned char sliceCount, unsigned char posTableCount)
{
    return (sliceCount + 2u * posTableCount) * 4u + 11u;
}

} // namespace

struct IndexEntryArray::Impl : IndexTableSegmentCommonArray<IndexEntry> {
    VELMORA_CLASS_ALLOCATION
    Impl(unsigned char nsl, unsigned char npe) : IndexTableSegmentCommonArray<IndexEntry>(entrySize(nsl, npe)) {}
    Impl(KLV::Value& value, unsigned char nsl, unsigned char npe)
        : IndexTableSegmentCommonArray<IndexEntry>(value, entrySize(nsl, npe),
                                                   [nsl, npe](KLV::Value& v, IndexEntry* place) {
                                                       // A non-null place means the entry is built in
                                                       // storage that already exists; otherwise it gets its
                                                       // own heap allocation.
                                                       return place ? new (place) IndexEntry(v, nsl, npe)
                                                                    : new IndexEntry(v, nsl, npe);
                                                   })
    {
    }
};

IndexEntryArray::IndexEntryArray(unsigned char sliceCount, unsigned char posTableCount)
    : impl_(new Impl(sliceCount, posTableCount))
{
}

IndexEntryArray::IndexEntryArray(KLV::Value& value, unsigned char sliceCount, unsigned char posTableCount)
    : impl_(new Impl(value, sliceCount, posTableCount))
{
}

IndexEntryArray::~IndexEntryArray() { delete impl_; }

unsigned long long IndexEntryArray::serializedSize() const { return impl_->serializedSize(); }

void IndexEntryArray::serialize(DataIO::DataSink& sink) const { impl_->serialize(sink); }

unsigned int IndexEntryArray::size() const { return impl_->size(); }

unsigned int IndexEntryArray::elementSize() const { return impl_->elementSize; }

IndexEntry& IndexEntryArray::at(unsigned int i)
{
    if (i >= impl_->size())
        VELMORA_THROW(IndexOutOfBounds, "Trying to access an element beyond the end of the data");
    return impl_->get(i);
}

const IndexEntry& IndexEntryArray::at(unsigned int i) const
{
    if (i >= impl_->size())
        VELMORA_THROW(IndexOutOfBounds, "IndexEntryArray::at() IndexOutOfBonds");
    return impl_->get(i);
}

void IndexEntryArray::append(const IndexEntry& entry)
{
    // elementSize was fixed by the constructor, so an entry built with counts that give another
    // size is stopped here.
    if (entry.serializedSize() != impl_->elementSize)
        VELMORA_THROW(InvalidElement, "Trying to append an invalid element");
    impl_->insert(impl_->size(), entry);
}

void IndexEntryArray::insertAt(unsigned int i, const IndexEntry& entry)
{
    if (entry.serializedSize() != impl_->elementSize)
        VELMORA_THROW(InvalidElement, "TRying to insert an invalid element");
    // An index equal to size() is allowed and appends; remove() refuses the same index because no
    // element is there.
    if (i > impl_->size())
        VELMORA_THROW(IndexOutOfBounds, "Trying to insert an element beyond the end of the data");
    impl_->insert(i, entry);
}

void IndexEntryArray::remove(unsigned int i)
{
    if (i >= impl_->size())
        VELMORA_THROW(IndexOutOfBounds, "Trying to remove an element beyond the end of the data");
    impl_->erase(i);
}

Detail::EntryStorage Detail::EntryStorage::watch(const IndexTableSegment& segment)
{
    IndexTableSegment::Impl& d = *segment.impl_;
    // Set through a const segment, this makes entriesChanged() count later edits, which tells the
    // holder of the view that its pointer may be stale.
    d.watched = true;
    EntryStorage storage;
    storage.start = d.indexStartPosition.value();
    if (const IndexEntryArray* array = d.indexEntryArray) {
        const IndexEntryArray::Impl& a = *array->impl_;
        storage.count = a.size();
        storage.pointers = !a.inBlock;
        // Entries lie either in one block or behind an array of pointers; the pointers flag tells
        // the reader which of the two this untyped address leads to.
        storage.entries = a.inBlock ? static_cast<const void*>(a.block) : static_cast<const void*>(a.entries.data());
    }
    return storage;
}

} // namespace IndexTables
} // namespace Velmora
