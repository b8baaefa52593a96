// The bytes of a JPEG 2000 marker segment body in a block of their own, and
// the variable item after its fixed fields, made as a DataStream on request.
#pragma once

#include "DataIO/Block.h"
#include "Platform/Memory.h"
#include "Templates/auto_ptr.h"

namespace Velmora {
namespace DataIO {
class DataSink;
}
namespace KLV {
class Value;
}
namespace Types {

class DataStream;

namespace Detail {

class MarkerSegment {
public:
    VELMORA_CLASS_ALLOCATION

    // Every remaining byte of source (at most 4,294,967,295: more throws
    // Exceptions::InvalidLength "Type size exceeded"); a source that delivers
    // fewer than it claims throws Exceptions::InvalidLength.
    MarkerSegment(KLV::Value& source, unsigned int itemOffset);
    // The itemOffset bytes of fixed, then itemSize bytes of item.
    MarkerSegment(const unsigned char* fixed, unsigned int itemOffset, const unsigned char* item,
                  unsigned long long itemSize);
    // A block of its own with the same bytes; no item is carried over.
    MarkerSegment(const MarkerSegment& other);
    MarkerSegment& operator=(const MarkerSegment& other);
    ~MarkerSegment();

    const unsigned char* data() const;
    unsigned long long size() const;
    // Throws Exceptions::InvalidLength "Type size exceeded" above 65535.
    unsigned short serializedSize() const;
    void serialize(DataIO::DataSink& sink) const;
    // The bytes from itemOffset on; the same object until assignment.
    const DataStream& item() const;

    bool operator==(const MarkerSegment& other) const;

private:
    DataIO::BlockHolder block_;
    unsigned int itemOffset_;
    mutable Templates::auto_ptr<DataStream> item_;
};

} // namespace Detail
} // namespace Types
} // namespace Velmora
