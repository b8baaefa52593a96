// Common base of the delta and index entries of an index table segment.
#pragma once

#include "Platform/Memory.h"

namespace Velmora {
namespace DataIO {
class DataSink;
}
namespace IndexTables {

class IndexTableSegmentEntry {
public:
    VELMORA_CLASS_ALLOCATION

    IndexTableSegmentEntry() {}
    IndexTableSegmentEntry(const IndexTableSegmentEntry&) {}
    IndexTableSegmentEntry& operator=(const IndexTableSegmentEntry&) { return *this; }
    virtual ~IndexTableSegmentEntry() {}

    virtual void serialize(DataIO::DataSink& sink) const = 0;
    virtual unsigned short serializedSize() const = 0;
};

} // namespace IndexTables
} // namespace Velmora
