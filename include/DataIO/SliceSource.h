// Pull source of slices.
#pragma once

#include "DataIO/Slice.h"
#include "Templates/auto_ptr.h"

namespace Velmora {
namespace DataIO {

class SliceSource {
public:
    SliceSource() {}
    SliceSource(const SliceSource&) {}
    SliceSource& operator=(const SliceSource&) { return *this; }
    virtual ~SliceSource() {}

    // The next bytes as a new slice owned by the caller. howMuch is a request:
    // the source chooses the size. An empty slice means no byte is available
    // now; at the end of the stream reads return empty slices (or throw where
    // a source says so).
    virtual Templates::auto_ptr<Slice> read(unsigned long long howMuch) = 0;
    // Stream offset of the first byte the next read hands out.
    virtual unsigned long long absoluteOffset() const = 0;
    // True when no further byte will come.
    virtual bool endOfStream() const = 0;
    // Drops up to howMuch bytes; returns the number dropped.
    virtual unsigned long long skip(unsigned long long howMuch) = 0;
};

} // namespace DataIO
} // namespace Velmora
