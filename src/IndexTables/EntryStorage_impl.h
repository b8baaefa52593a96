// Where the index entries of a segment lie in memory, for a lookup that keeps
// this instead of going through the segment, its array and their private
// parts for every edit unit. What it tells stays right while
// entryGeneration() keeps the value it had before it was taken.
#pragma once

#include "IndexTables/IndexEntry.h"
#include "IndexTables/IndexTableSegment.h"

#include <atomic>

namespace Velmora {
namespace IndexTables {
namespace Detail {

extern std::atomic<unsigned long long> entryGenerationCounter;

// Moves on at each change to the entries or the start of a watched segment.
inline unsigned long long entryGeneration() { return entryGenerationCounter.load(std::memory_order_relaxed); }

struct EntryStorage {
    // The entries in one block in their order, or, with pointers, an array
    // of pointers to them.
    const void* entries = nullptr;
    bool pointers = false;
    unsigned int count = 0;
    long long start = 0;

    // Marks the segment watched, for good, and tells where its entries lie.
    static EntryStorage watch(const IndexTableSegment& segment);

    // The caller has checked i against count.
    static const IndexEntry& at(const void* entries, bool pointers, unsigned int i)
    {
        return pointers ? *static_cast<const IndexEntry* const*>(entries)[i]
                        : static_cast<const IndexEntry*>(entries)[i];
    }
};

} // namespace Detail
} // namespace IndexTables
} // namespace Velmora
