#include "IndexTables/IndexEntry.h"

#include "DataIO/DataSink.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Value.h"
#include "Packs/PackCoding_impl.h"
#include "Templates/Containers.h"
#include "Templates/auto_ptr.h"

namespace Velmora {
namespace IndexTables {

namespace {

const unsigned char RANDOM_ACCESS = 0x80;
const unsigned char SEQUENCE_HEADER = 0x40;
const unsigned char FORWARD_PREDICTION = 0x20;
const unsigned char BACKWARD_PREDICTION = 0x10;
const unsigned int FIXED_SIZE = 11;
const std::size_t MAX_ITEMS = 255;

unsigned char withBit(unsigned char flags, unsigned char mask, bool set)
{
    return static_cast<unsigned char>(set ? (flags | mask) : (flags & ~mask));
}

} // namespace

struct IndexEntry::Impl {
    VELMORA_CLASS_ALLOCATION

    Impl(signed char temporal, signed char keyFrame, unsigned char f, unsigned long long offset)
        : temporalOffset(temporal), keyFrameOffset(keyFrame), flags(f), streamOffset(offset)
    {
    }

    signed char temporalOffset;
    signed char keyFrameOffset;
    unsigned char flags;
    unsigned long long streamOffset;
    Templates::vector<unsigned int> sliceOffsets;
    // Numerator and denominator as stored, so that a read entry writes back
    // the bytes it was read from.
    Templates::vector<Templates::pair<int, int>> posTable;
};

IndexEntry::IndexEntry(signed char temporalOffset, signed char keyFrameOffset, bool randomAccess,
                       bool sequenceHeader, bool forwardPrediction, bool backwardPrediction,
                       unsigned long long streamOffset)
    : impl_(new Impl(temporalOffset, keyFrameOffset,
                     static_cast<unsigned char>((randomAccess ? RANDOM_ACCESS : 0) |
                                                (sequenceHeader ? SEQUENCE_HEADER : 0) |
                                                (forwardPrediction ? FORWARD_PREDICTION : 0) |
                                                (backwardPrediction ? BACKWARD_PREDICTION : 0)),
                     streamOffset))
{
}

IndexEntry::IndexEntry(unsigned long long streamOffset) : impl_(new Impl(0, 0, RANDOM_ACCESS, streamOffset)) {}

IndexEntry::IndexEntry(KLV::Value& value, unsigned char sliceCount, unsigned char posTableCount) : impl_(nullptr)
{
    const unsigned int size = FIXED_SIZE + 4u * sliceCount + 8u * posTableCount;
    unsigned char bytes[FIXED_SIZE + 4 * 255 + 8 * 255];
    value.readValue(bytes, size);
    Templates::auto_ptr<Impl> impl(new Impl(static_cast<signed char>(bytes[0]), static_cast<signed char>(bytes[1]),
                                            bytes[2], Packs::Detail::getBigEndian(bytes + 3, 8)));
    const unsigned char* p = bytes + FIXED_SIZE;
    impl->sliceOffsets.reserve(sliceCount);
    for (unsigned int i = 0; i < sliceCount; ++i, p += 4)
        impl->sliceOffsets.push_back(static_cast<unsigned int>(Packs::Detail::getBigEndian(p, 4)));
    impl->posTable.reserve(posTableCount);
    for (unsigned int i = 0; i < posTableCount; ++i, p += 8)
        impl->posTable.push_back(Templates::pair<int, int>(static_cast<int>(Packs::Detail::getBigEndian(p, 4)),
                                                           static_cast<int>(Packs::Detail::getBigEndian(p + 4, 4))));
    impl_ = impl.release();
}

IndexEntry::IndexEntry(const IndexEntry& other) : IndexTableSegmentEntry(other), impl_(new Impl(*other.impl_)) {}

IndexEntry& IndexEntry::operator=(const IndexEntry& other)
{
    if (this != &other)
        *impl_ = *other.impl_;
    return *this;
}

IndexEntry::~IndexEntry() { delete impl_; }

signed char IndexEntry::temporalOffset() const { return impl_->temporalOffset; }
void IndexEntry::temporalOffset(signed char offset) { impl_->temporalOffset = offset; }
signed char IndexEntry::keyFrameOffset() const { return impl_->keyFrameOffset; }
void IndexEntry::keyFrameOffset(signed char offset) { impl_->keyFrameOffset = offset; }
unsigned char IndexEntry::flags() const { return impl_->flags; }
void IndexEntry::flags(unsigned char flags) { impl_->flags = flags; }
unsigned long long IndexEntry::streamOffset() const { return impl_->streamOffset; }

bool IndexEntry::randomAccess() const { return (impl_->flags & RANDOM_ACCESS) != 0; }
void IndexEntry::randomAccess(bool set) { impl_->flags = withBit(impl_->flags, RANDOM_ACCESS, set); }
bool IndexEntry::sequenceHeader() const { return (impl_->flags & SEQUENCE_HEADER) != 0; }
void IndexEntry::sequenceHeader(bool set) { impl_->flags = withBit(impl_->flags, SEQUENCE_HEADER, set); }
bool IndexEntry::forwardPrediction() const { return (impl_->flags & FORWARD_PREDICTION) != 0; }
void IndexEntry::forwardPrediction(bool set) { impl_->flags = withBit(impl_->flags, FORWARD_PREDICTION, set); }
bool IndexEntry::backwardPrediction() const { return (impl_->flags & BACKWARD_PREDICTION) != 0; }
void IndexEntry::backwardPrediction(bool set) { impl_->flags = withBit(impl_->flags, BACKWARD_PREDICTION, set); }

unsigned char IndexEntry::sliceOffsetCount() const { return static_cast<unsigned char>(impl_->sliceOffsets.size()); }

unsigned int IndexEntry::sliceOffset(unsigned char i) const
{
    if (i >= impl_->sliceOffsets.size())
        VELMORA_THROW(IndexOutOfBounds, "Trying to access a element beyond the end of data.");
    return impl_->sliceOffsets[i];
}

void IndexEntry::addSliceOffset(unsigned char i, unsigned int value)
{
    if (i > impl_->sliceOffsets.size())
        VELMORA_THROW(IndexOutOfBounds, "Trying to access a element beyond the end of data");
    // The count is stored in one byte.
    if (impl_->sliceOffsets.size() >= MAX_ITEMS)
        VELMORA_THROW(IndexOutOfBounds, "An index entry holds at most 255 slice offsets");
    impl_->sliceOffsets.insert(impl_->sliceOffsets.begin() + i, value);
}

void IndexEntry::removeSliceOffset(unsigned char i)
{
    if (i >= impl_->sliceOffsets.size())
        VELMORA_THROW(IndexOutOfBounds, "Trying to access a element beyond the end of data");
    impl_->sliceOffsets.erase(impl_->sliceOffsets.begin() + i);
}

unsigned char IndexEntry::posTableCount() const { return static_cast<unsigned char>(impl_->posTable.size()); }

Templates::Rational<int> IndexEntry::posTable(unsigned char i) const
{
    if (i >= impl_->posTable.size())
        VELMORA_THROW(IndexOutOfBounds, "Trying to access a element beyond the end of data");
    return Templates::Rational<int>(impl_->posTable[i].first, impl_->posTable[i].second);
}

void IndexEntry::addPosTable(unsigned char i, const Templates::Rational<int>& value)
{
    if (i > impl_->posTable.size())
        VELMORA_THROW(IndexOutOfBounds, "Trying to access a element beyond the end of data");
    if (impl_->posTable.size() >= MAX_ITEMS)
        VELMORA_THROW(IndexOutOfBounds, "An index entry holds at most 255 position-table entries");
    impl_->posTable.insert(impl_->posTable.begin() + i,
                           Templates::pair<int, int>(value.numerator(), value.denominator()));
}

void IndexEntry::removePosTable(unsigned char i)
{
    if (i >= impl_->posTable.size())
        VELMORA_THROW(IndexOutOfBounds, "Trying to access a element beyond the end of data");
    impl_->posTable.erase(impl_->posTable.begin() + i);
}

void IndexEntry::serialize(DataIO::DataSink& sink) const
{
    // One write per entry: segments hold thousands of them.
    unsigned char bytes[FIXED_SIZE + 4 * 255 + 8 * 255];
    bytes[0] = static_cast<unsigned char>(impl_->temporalOffset);
    bytes[1] = static_cast<unsigned char>(impl_->keyFrameOffset);
    bytes[2] = impl_->flags;
    Packs::Detail::putBigEndian(bytes + 3, impl_->streamOffset, 8);
    unsigned char* p = bytes + FIXED_SIZE;
    for (std::size_t i = 0; i < impl_->sliceOffsets.size(); ++i, p += 4)
        Packs::Detail::putBigEndian(p, impl_->sliceOffsets[i], 4);
    for (std::size_t i = 0; i < impl_->posTable.size(); ++i, p += 8) {
        Packs::Detail::putBigEndian(p, static_cast<unsigned int>(impl_->posTable[i].first), 4);
        Packs::Detail::putBigEndian(p + 4, static_cast<unsigned int>(impl_->posTable[i].second), 4);
    }
    sink.write(bytes, static_cast<unsigned long long>(p - bytes));
}

unsigned short IndexEntry::serializedSize() const
{
    return static_cast<unsigned short>((impl_->posTable.size() * 2 + impl_->sliceOffsets.size()) * 4 + FIXED_SIZE);
}

} // namespace IndexTables
} // namespace Velmora
