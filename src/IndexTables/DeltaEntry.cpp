/*
 * Holds one delta entry and converts it to and from its stored form: a signed byte, an unsigned
 * byte and a four-byte big-endian number. The reading constructor and serialize must agree on
 * these offsets.
 */
#include "IndexTables/DeltaEntry.h"

#include "DataIO/DataSink.h"
#include "KLV/Value.h"
#include "Packs/PackCoding_impl.h"

namespace Velmora {
namespace IndexTables {

struct DeltaEntry::Impl {
    VELMORA_CLASS_ALLOCATION
    signed char posTableIndex;
    unsigned char slice;
    unsigned int elementDelta;
};

DeltaEntry::DeltaEntry(signed char posTableIndex, unsigned char slice, unsigned int elementDelta)
    : impl_(new Impl{posTableIndex, slice, elementDelta})
{
}

DeltaEntry::DeltaEntry(KLV::Value& value) : impl_(nullptr)
{
    unsigned char bytes[SIZE];
    // Read into a local buffer before anything is allocated, so a read that throws leaves no Impl
    // behind.
    value.readValue(bytes, SIZE);
    impl_ = new Impl{static_cast<signed char>(bytes[0]), bytes[1],
                     static_cast<unsigned int>(Packs::Detail::getBigEndian(bytes + 2, 4))};
}

// Each entry owns its Impl, so copying duplicates the contents and not the pointer.
DeltaEntry::DeltaEntry(const DeltaEntry& other) : IndexTableSegmentEntry(other), impl_(new Impl(*other.impl_)) {}

DeltaEntry& DeltaEntry::operator=(const DeltaEntry& other)
{
    *impl_ = *other.impl_;
    return *this;
}

DeltaEntry::~DeltaEntry() { delete impl_; }

signed char DeltaEntry::posTableIndex() const { return impl_->posTableIndex; }
unsigned char DeltaEntry::slice() const { return impl_->slice; }
unsigned int DeltaEntry::elementDelta() const { return impl_->elementDelta; }

void DeltaEntry::serialize(DataIO::DataSink& sink) const
{
    unsigned char bytes[SIZE];
    // The cast keeps the bit pattern: -1 is stored as 0xFF and read back as -1.
    bytes[0] = static_cast<unsigned char>(impl_->posTableIndex);
    bytes[1] = impl_->slice;
    Packs::Detail::putBigEndian(bytes + 2, impl_->elementDelta, 4);
    sink.write(bytes, SIZE);
}

unsigned short DeltaEntry::serializedSize() const { return SIZE; }

} // namespace IndexTables
} // namespace Velmora
