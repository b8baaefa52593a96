/*
 * A slice is a view of a run of bytes in a reference-counted block. Constructing from a block or a
 * slice takes a reference and the destructor gives it back; the default slice needs none, as the
 * shared empty block does not count. Offsets run from the start of the block's data, so merge and
 * splice change numbers and copy no bytes.
 */
#include "DataIO/Slice.h"

#include "DataIO/Memory/EmptyBlock.h"
#include "Exceptions/Exceptions.h"
#include "Platform/FixedSizeAllocator.h"

#include <atomic>
#include <new>

namespace Velmora {
namespace DataIO {

namespace {

using SliceAllocator = Platform::FixedSizeAllocator_T<sizeof(Slice)>;

std::atomic<SliceAllocator*> slicePool{nullptr};

SliceAllocator& pool() { return Platform::sharedAllocator(slicePool, "ostrand_memory_manager_slice_name"); }

} // namespace

VELMORA_DEFINE_POOLED_ALLOCATION(Slice, pool)

Slice::Slice()
    : block_(&Memory::EmptyBlock::instance()), offset_(0), size_(0), base_(block_->data()), next_(nullptr),
      previous_(nullptr)
{
}

Slice::Slice(Block* block, unsigned long long offset, unsigned long long size)
    : block_(block), offset_(offset), size_(size), base_(static_cast<const Block*>(block)->data()),
      next_(nullptr), previous_(nullptr)
{
    block_->addRef();
}

Slice::Slice(const Slice& other)
    : block_(other.block_), offset_(other.offset_), size_(other.size_), base_(other.base_), next_(nullptr),
      previous_(nullptr)
{
    block_->addRef();
}

Slice& Slice::operator=(const Slice& other)
{
    if (this != &other) {
        other.block_->addRef();
        block_->release();
        block_ = other.block_;
        offset_ = other.offset_;
        size_ = other.size_;
        base_ = other.base_;
        // The links are cleared and not copied, so the target must not be in a list when it is
        // assigned to.
        next_ = nullptr;
        previous_ = nullptr;
    }
    return *this;
}

Slice::~Slice()
{
    block_->release();
}

bool Slice::merge(const Slice& other)
{
    // Only a slice of the same block that starts where this one ends can join: offset 100 with
    // size 50 accepts offset 150.
    if (other.block_ != block_ || other.offset_ != offset_ + size_)
        return false;
    size_ += other.size_;
    return true;
}

Templates::auto_ptr<Slice> Slice::splice(const unsigned char* at)
{
    // The cut must lie within this slice. With offset 100 and size 50, a cut at base_ + 120 leaves
    // 20 bytes here and gives a tail of 30 at offset 120.
    unsigned long long offset = static_cast<unsigned long long>(at - base_);
    Templates::auto_ptr<Slice> tail(new Slice(block_, offset, offset_ + size_ - offset));
    // Shortened only once the tail exists, so a failed allocation leaves the slice whole.
    size_ = offset - offset_;
    return tail;
}

} // namespace DataIO
} // namespace Velmora
