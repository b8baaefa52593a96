/*
 * Gives delta entries an ordered, serializable container by wrapping the array template shared by
 * index table segments. The wrapper adds the checks made before the template is called: indexes
 * must lie in range, and an entry's serialized size must equal the element size.
 */
#include "IndexTables/DeltaEntryArray.h"

#include "IndexTables/IndexTableSegmentCommonArray_impl.h"

namespace Velmora {
namespace IndexTables {

namespace {

// Passed to the template as its way to read an element: it constructs the entry in the memory
// given, or on the heap when place is null.
DeltaEntry* readDeltaEntry(KLV::Value& value, DeltaEntry* place)
{
    return place ? new (place) DeltaEntry(value) : new DeltaEntry(value);
}

} // namespace

struct DeltaEntryArray::Impl : IndexTableSegmentCommonArray<DeltaEntry> {
    VELMORA_CLASS_ALLOCATION
    Impl() : IndexTableSegmentCommonArray<DeltaEntry>(DeltaEntry::SIZE) {}
    explicit Impl(KLV::Value& value) : IndexTableSegmentCommonArray<DeltaEntry>(value, DeltaEntry::SIZE, readDeltaEntry)
    {
    }
};

DeltaEntryArray::DeltaEntryArray() : impl_(new Impl()) {}

// Elements are read from the value through readDeltaEntry while the array is constructed.
DeltaEntryArray::DeltaEntryArray(KLV::Value& value) : impl_(new Impl(value)) {}

DeltaEntryArray::~DeltaEntryArray() { delete impl_; }

unsigned long long DeltaEntryArray::serializedSize() const { return impl_->serializedSize(); }

void DeltaEntryArray::serialize(DataIO::DataSink& sink) const { impl_->serialize(sink); }

unsigned int DeltaEntryArray::size() const { return impl_->size(); }

unsigned int DeltaEntryArray::elementSize() const { return impl_->elementSize; }

DeltaEntry& DeltaEntryArray::at(unsigned int i)
{
    if (i >= impl_->size())
        VELMORA_THROW(IndexOutOfBounds, "Trying to access a element beyond the end of data");
    return impl_->get(i);
}

const DeltaEntry& DeltaEntryArray::at(unsigned int i) const
{
    if (i >= impl_->size())
        VELMORA_THROW(IndexOutOfBounds, "Trying to access a element beyond the end of data");
    return impl_->get(i);
}

// Inserts at the index just past the last entry, after checking the size.
void DeltaEntryArray::append(const DeltaEntry& entry)
{
    if (entry.serializedSize() != impl_->elementSize)
        VELMORA_THROW(InvalidElement, "Trying to append an invalid entry.");
    impl_->insert(impl_->size(), entry);
}

// An index equal to the size is allowed and appends; with three entries, 3 is accepted and 4
// throws.
void DeltaEntryArray::insertAt(unsigned int i, const DeltaEntry& entry)
{
    if (entry.serializedSize() != impl_->elementSize)
        VELMORA_THROW(InvalidElement, "Trying to append an invalid entry.");
    if (i > impl_->size())
        VELMORA_THROW(IndexOutOfBounds, "Trying to access a element beyond the end of data");
    impl_->insert(i, entry);
}

// Here the index must name an existing entry, so an empty array always throws.
void DeltaEntryArray::remove(unsigned int i)
{
    if (i >= impl_->size())
        VELMORA_THROW(IndexOutOfBounds, "Trying to access a element beyond the end of data");
    impl_->erase(i);
}

} // namespace IndexTables
} // namespace Velmora
