// The index entry array of an index table segment (local item 3F0A).
#pragma once

#include "IndexTables/IndexEntry.h"
#include "Platform/Memory.h"

namespace Velmora {
namespace DataIO {
class DataSink;
}
namespace KLV {
class Value;
}
namespace IndexTables {

namespace Detail {
struct EntryStorage;
}

class IndexEntryArray {
public:
    VELMORA_CLASS_ALLOCATION

    // Empty, element size 11 + 4 * sliceCount + 8 * posTableCount.
    IndexEntryArray(unsigned char sliceCount, unsigned char posTableCount);
    // Reads the count, the element size and the entries with the given
    // counts, each at the declared element size. Exceptions::InvalidLength
    // for a value that ends early or an element size below the entry size
    // (with a non-zero count).
    IndexEntryArray(KLV::Value& value, unsigned char sliceCount, unsigned char posTableCount);
    IndexEntryArray(const IndexEntryArray&) = delete;
    IndexEntryArray& operator=(const IndexEntryArray&) = delete;
    virtual ~IndexEntryArray();

    // 8 + size() * elementSize().
    virtual unsigned long long serializedSize() const;
    virtual void serialize(DataIO::DataSink& sink) const;

    unsigned int size() const;
    unsigned int elementSize() const;
    // References stay valid until their entry is removed.
    IndexEntry& at(unsigned int i);
    const IndexEntry& at(unsigned int i) const;
    void append(const IndexEntry& entry);
    void insertAt(unsigned int i, const IndexEntry& entry);
    void remove(unsigned int i);

private:
    // The index cache's lookup keeps where the entries lie.
    friend struct Detail::EntryStorage;
    struct Impl;
    Impl* impl_;
};

} // namespace IndexTables
} // namespace Velmora
