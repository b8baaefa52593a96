// The delta entry array of an index table segment (local item 3F09).
#pragma once

#include "IndexTables/DeltaEntry.h"
#include "Platform/Memory.h"

namespace Velmora {
namespace DataIO {
class DataSink;
}
namespace KLV {
class Value;
}
namespace IndexTables {

class DeltaEntryArray {
public:
    VELMORA_CLASS_ALLOCATION

    // Empty, element size 6.
    DeltaEntryArray();
    // Reads the count, the element size and the entries, each at the
    // declared element size. Exceptions::InvalidLength for a value that
    // ends early or an element size below 6 (with a non-zero count).
    explicit DeltaEntryArray(KLV::Value& value);
    DeltaEntryArray(const DeltaEntryArray&) = delete;
    DeltaEntryArray& operator=(const DeltaEntryArray&) = delete;
    virtual ~DeltaEntryArray();

    // 8 + size() * elementSize().
    virtual unsigned long long serializedSize() const;
    virtual void serialize(DataIO::DataSink& sink) const;

    unsigned int size() const;
    unsigned int elementSize() const;
    // References stay valid until their entry is removed.
    DeltaEntry& at(unsigned int i);
    const DeltaEntry& at(unsigned int i) const;
    void append(const DeltaEntry& entry);
    void insertAt(unsigned int i, const DeltaEntry& entry);
    void remove(unsigned int i);

private:
    struct Impl;
    Impl* impl_;
};

} // namespace IndexTables
} // namespace Velmora
