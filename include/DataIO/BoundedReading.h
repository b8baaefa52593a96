// The one check every parser makes before it allocates, loops or indexes by
// a length, count or offset that came from outside bytes.
#pragma once

#include "DataIO/DataSource.h"

namespace Velmora {
namespace DataIO {

// Bytes the source can still deliver: remaining() of a bounded source, for a
// KLV value the smaller of its window and what its own source still holds,
// and the largest 64-bit value for a source that knows no end.
unsigned long long availableBytes(const DataSource& source);

// Throws Exceptions::InvalidLength naming what, the length asked, the bytes
// available and the offset when the source holds fewer than length bytes.
void requireAvailable(const DataSource& source, unsigned long long length, const char* what);

} // namespace DataIO
} // namespace Velmora
