// One edit unit of an index table segment: temporal and key-frame offsets,
// flags, stream offset, slice offsets (NSL) and position-table entries (NPE).
#pragma once

#include "IndexTables/IndexTableSegmentEntry.h"
#include "Templates/Rational.h"

namespace Velmora {
namespace KLV {
class Value;
}
namespace IndexTables {

class IndexEntry : public IndexTableSegmentEntry {
public:
    // Entries on the heap come from a pool of small cells.
    VELMORA_POOLED_CLASS_ALLOCATION

    // Flags 0x80, 0x40, 0x20 and 0x10 for the booleans that are true.
    IndexEntry(signed char temporalOffset, signed char keyFrameOffset, bool randomAccess, bool sequenceHeader,
               bool forwardPrediction, bool backwardPrediction, unsigned long long streamOffset);
    // A random-access entry (flags 0x80) at streamOffset.
    explicit IndexEntry(unsigned long long streamOffset);
    // Reads 11 + 4 * sliceCount + 8 * posTableCount bytes; a shorter value
    // throws Exceptions::InvalidLength.
    IndexEntry(KLV::Value& value, unsigned char sliceCount, unsigned char posTableCount);
    IndexEntry(const IndexEntry& other);
    IndexEntry& operator=(const IndexEntry& other);
    ~IndexEntry() override;

    signed char temporalOffset() const;
    void temporalOffset(signed char offset);
    signed char keyFrameOffset() const;
    void keyFrameOffset(signed char offset);
    unsigned char flags() const;
    void flags(unsigned char flags);
    unsigned long long streamOffset() const;

    bool randomAccess() const;
    void randomAccess(bool set);
    bool sequenceHeader() const;
    void sequenceHeader(bool set);
    bool forwardPrediction() const;
    void forwardPrediction(bool set);
    bool backwardPrediction() const;
    void backwardPrediction(bool set);

    // At most 255 slice offsets and 255 position-table entries; positions
    // outside the entries throw Exceptions::IndexOutOfBounds.
    unsigned char sliceOffsetCount() const;
    unsigned int sliceOffset(unsigned char i) const;
    void addSliceOffset(unsigned char i, unsigned int value);
    void removeSliceOffset(unsigned char i);

    unsigned char posTableCount() const;
    Templates::Rational<int> posTable(unsigned char i) const;
    void addPosTable(unsigned char i, const Templates::Rational<int>& value);
    void removePosTable(unsigned char i);

    void serialize(DataIO::DataSink& sink) const override;
    // 11 + 4 * NSL + 8 * NPE.
    unsigned short serializedSize() const override;

private:
    struct Impl;
    Impl& impl();
    const Impl& impl() const;
    // The state lives inside the object: a segment holds thousands of
    // entries, and an entry without slice offsets or position-table entries
    // needs nothing more.
    alignas(8) unsigned char impl_[24];
};

} // namespace IndexTables
} // namespace Velmora
