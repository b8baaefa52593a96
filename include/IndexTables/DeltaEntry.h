// One element of an edit unit: its position-table index, slice and offset
// within the slice. Serialized in 6 bytes.
#pragma once

#include "IndexTables/IndexTableSegmentEntry.h"

namespace Velmora {
namespace KLV {
class Value;
}
namespace IndexTables {

class DeltaEntry : public IndexTableSegmentEntry {
public:
    VELMORA_CLASS_ALLOCATION

    static const unsigned short SIZE = 6;

    DeltaEntry(signed char posTableIndex, unsigned char slice, unsigned int elementDelta);
    // Reads 6 bytes; a shorter value throws Exceptions::InvalidLength.
    explicit DeltaEntry(KLV::Value& value);
    DeltaEntry(const DeltaEntry& other);
    DeltaEntry& operator=(const DeltaEntry& other);
    ~DeltaEntry() override;

    signed char posTableIndex() const;
    unsigned char slice() const;
    unsigned int elementDelta() const;

    void serialize(DataIO::DataSink& sink) const override;
    unsigned short serializedSize() const override;

private:
    struct Impl;
    Impl* impl_;
};

} // namespace IndexTables
} // namespace Velmora
