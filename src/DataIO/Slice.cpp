#include "DataIO/Slice.h"

#include "DataIO/Memory/EmptyBlock.h"
#include "Exceptions/Exceptions.h"
#include "Platform/FixedSizeAllocator.h"

#include <Ostrand/Framework/Framework.h>

#include <atomic>
#include <new>

namespace Velmora {
namespace DataIO {

namespace {

using SliceAllocator = Platform::FixedSizeAllocator_T<sizeof(Slice)>;

std::atomic<SliceAllocator*> slicePool{nullptr};

void* createSlicePool()
{
    SliceAllocator* pool = new (std::nothrow) SliceAllocator();
    slicePool.store(pool, std::memory_order_release);
    return pool;
}

// One pool for every module that shares the framework.
SliceAllocator& pool()
{
    SliceAllocator* pool = slicePool.load(std::memory_order_acquire);
    if (!pool) {
        pool = static_cast<SliceAllocator*>(Ostrand::Framework::Management::MemoryManager::registerObject(
            "ostrand_memory_manager_slice_name", &createSlicePool));
        slicePool.store(pool, std::memory_order_release);
    }
    VELMORA_ASSERT(BadAlloc, pool != 0, "Error creating the allocator of slices");
    return *pool;
}

} // namespace

void* Slice::operator new(std::size_t size)
{
    // A larger object than a cell (a derived class) does not fit the pool.
    if (size > sizeof(Slice))
        return Platform::malloc_alloc::allocate(size);
    return pool().allocate(size);
}

void Slice::operator delete(void* p, std::size_t size)
{
    if (!p)
        return;
    if (size > sizeof(Slice))
        Platform::malloc_alloc::deallocate(p, size);
    else
        pool().deallocate(p);
}

void* Slice::operator new[](std::size_t size)
{
    return Platform::malloc_alloc::allocate(size);
}

void Slice::operator delete[](void* p, std::size_t size)
{
    Platform::malloc_alloc::deallocate(p, size);
}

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
    if (other.block_ != block_ || other.offset_ != offset_ + size_)
        return false;
    size_ += other.size_;
    return true;
}

Templates::auto_ptr<Slice> Slice::splice(const unsigned char* at)
{
    unsigned long long offset = static_cast<unsigned long long>(at - base_);
    Templates::auto_ptr<Slice> tail(new Slice(block_, offset, offset_ + size_ - offset));
    size_ = offset - offset_;
    return tail;
}

} // namespace DataIO
} // namespace Velmora
