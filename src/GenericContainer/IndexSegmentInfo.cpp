/*
 * Holds the description of one index segment as a plain value: rate, lengths and wrap kind are set
 * when it is built, and entries are appended one at a time afterwards. The data sits behind a
 * pointer each object owns, so copying and assigning duplicate the whole of it.
 */
#include "GenericContainer/IndexSegmentInfo.h"

#include "Templates/Containers.h"

namespace Velmora {
namespace GenericContainer {

// The constructor fills these fields by position, so their order must match its initializer;
// swapping klLength and paddedSize would still compile.
struct IndexSegmentInfo::Impl {
    VELMORA_CLASS_ALLOCATION
    Templates::Rational<int> indexRate;
    unsigned int klLength;
    unsigned int paddedSize;
    ContentWrapKind wrapKind;
    bool extendedTable;
    Templates::vector<IndexEntryData> entries;
};

IndexSegmentInfo::IndexSegmentInfo(const Templates::Rational<int>& indexRate, unsigned int klLength,
                                   unsigned int paddedSize, ContentWrapKind wrapKind, bool extendedTable)
    : impl_(new Impl{indexRate, klLength, paddedSize, wrapKind, extendedTable, {}})
{
}

IndexSegmentInfo::IndexSegmentInfo(const IndexSegmentInfo& other) : impl_(new Impl(*other.impl_)) {}

IndexSegmentInfo& IndexSegmentInfo::operator=(const IndexSegmentInfo& other)
{
    if (this != &other)
        *impl_ = *other.impl_;
    return *this;
}

IndexSegmentInfo::~IndexSegmentInfo() { delete impl_; }

const Templates::Rational<int>& IndexSegmentInfo::indexRate() const { return impl_->indexRate; }
unsigned int IndexSegmentInfo::klLength() const { return impl_->klLength; }
unsigned int IndexSegmentInfo::paddedSize() const { return impl_->paddedSize; }
IndexSegmentInfo::ContentWrapKind IndexSegmentInfo::wrapKind() const { return impl_->wrapKind; }
bool IndexSegmentInfo::extendedTable() const { return impl_->extendedTable; }

unsigned int IndexSegmentInfo::indexEntryDataCount() const
{
    return static_cast<unsigned int>(impl_->entries.size());
}

const IndexSegmentInfo::IndexEntryData* IndexSegmentInfo::indexEntryData(unsigned int i) const
{
    // Gives null past the end. The pointer leads into the vector, so it should not be kept once
    // another entry is added.
    return i < impl_->entries.size() ? &impl_->entries[i] : nullptr;
}

void IndexSegmentInfo::indexEntryData(const IndexEntryData& data) { impl_->entries.push_back(data); }

} // namespace GenericContainer
} // namespace Velmora
