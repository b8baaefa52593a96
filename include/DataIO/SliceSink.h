// Push sink of slices.
#pragma once

#include "DataIO/Slice.h"
#include "Templates/auto_ptr.h"

namespace Velmora {
namespace DataIO {

class SliceSink {
public:
    SliceSink() {}
    SliceSink(const SliceSink&) {}
    SliceSink& operator=(const SliceSink&) { return *this; }
    virtual ~SliceSink() {}

    // Takes ownership of the slice.
    virtual void write(Templates::auto_ptr<Slice> slice) = 0;
};

} // namespace DataIO
} // namespace Velmora
