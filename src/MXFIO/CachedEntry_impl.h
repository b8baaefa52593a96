// The Seeker's warm lookup of an index entry in the complete cache: no
// segment pointer handed out and none of the segment's own objects touched,
// only the cache's table of segments and the entry.
#pragma once

#include "IndexTables/IndexEntry.h"
#include "MXFIO/IndexTableProvider.h"

namespace Velmora {
namespace MXFIO {
namespace Detail {

struct CachedEntry {
    // The entry of the edit unit (at least 0) when the segment the cache
    // answers with for it holds that entry; null otherwise, and then
    // IndexTableProvider::segment decides. Valid while the cache holds the
    // segment and its entries do not change.
    static const IndexTables::IndexEntry* find(IndexTableCompleteCache& cache, long long editUnit);
};

} // namespace Detail
} // namespace MXFIO
} // namespace Velmora
