// A window onto part of one block. Slices move data without copying it:
// cutting, cropping and merging change only the window.
#pragma once

#include "DataIO/Block.h"
#include "Platform/Memory.h"
#include "Templates/auto_ptr.h"

#include <cstddef>

namespace Velmora {
namespace DataIO {

class Slice {
public:
    // Cells come from a process-wide pool of slice-sized cells.
    VELMORA_POOLED_CLASS_ALLOCATION

    // An empty slice of the shared empty block.
    Slice();
    // A window [offset, offset + size) of block, which must lie inside it;
    // adds one reference to the block.
    Slice(Block* block, unsigned long long offset, unsigned long long size);
    // A copy shares the block and is never linked.
    Slice(const Slice& other);
    Slice& operator=(const Slice& other);
    ~Slice();

    const unsigned char* begin() const { return base_ + offset_; }
    const unsigned char* end() const { return base_ + offset_ + size_; }
    unsigned long long size() const { return size_; }
    Block* block() const { return block_; }

    // n must not exceed size().
    void cropBegin(unsigned long long n)
    {
        offset_ += n;
        size_ -= n;
    }
    void cropEnd(unsigned long long n) { size_ -= n; }

    // Grows this slice by other when other directly follows it in the same
    // block; other is left as it was.
    bool merge(const Slice& other);

    // Cuts at `at`, which lies in [begin(), end()]: this slice keeps
    // [begin(), at) and the returned one holds [at, end()) of the same block.
    Templates::auto_ptr<Slice> splice(const unsigned char* at);

    Slice* next() const { return next_; }
    void next(Slice* slice) { next_ = slice; }
    Slice* previous() const { return previous_; }
    void previous(Slice* slice) { previous_ = slice; }

private:
    Block* block_;
    unsigned long long offset_;
    unsigned long long size_;
    const unsigned char* base_;
    Slice* next_;
    Slice* previous_;
};

} // namespace DataIO
} // namespace Velmora
