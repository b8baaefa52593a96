// Blocks whose bytes live on the library's heap.
#pragma once

#include "DataIO/Block.h"
#include "DataIO/Memory/MemoryBlockFactory.h"
#include "Exceptions/Exceptions.h"
#include "Platform/Memory.h"
#include "Platform/Synchronization.h"

namespace Velmora {
namespace DataIO {
namespace Memory {

// Keeps raw bytes alive by reference count. A block starts with one reference; the release that
// brings the count to zero passes it to the factory it was built with, which destroys it and so
// frees the bytes. That factory is held as a plain pointer, so it must outlive its blocks.
struct MemoryBlockConfig {};

// The block object itself comes from the ordinary heap; its bytes from
// Platform::malloc_alloc.
template <typename Config>
class BaseMemoryBlock_T : public Block {
public:
    // Count 1, owned by the caller. Throws BadAlloc without memory.
    BaseMemoryBlock_T(MemoryBlockFactory* factory, unsigned long long size)
        : factory_(factory), count_(1), size_(size), data_(allocateBytes(size))
    {
        // allocateBytes turns the allocator's exception into null, so the failure is raised here,
        // with nothing yet to free.
        VELMORA_ASSERT(BadAlloc, data_ != 0, "Error allocating memory for a BaseMemoryBlock_T");
    }

    const unsigned char* data() const override { return data_; }
    unsigned char* data() override { return data_; }
    unsigned long long size() const override { return size_; }
    int addRef() override { return Platform::Synchronization::interlockedIncrement(count_); }
    int release() override
    {
        // Kept in a local because reuse destroys this object, after which count_ must not be read.
        int count = Platform::Synchronization::interlockedDecrement(count_);
        if (count == 0)
            factory_->reuse(this);
        return count;
    }
    BlockHolder create(unsigned long long size) override { return factory_->create(size); }

protected:
    ~BaseMemoryBlock_T() override
    {
        // Passes the size given to allocate, so size_ must not change during the block's life.
        if (data_)
            Platform::malloc_alloc::deallocate(data_, size_);
    }

private:
    // Gives the factory access to the protected destructor, which keeps other code from deleting a
    // block still referenced.
    friend class MemoryBlockFactory;

    static unsigned char* allocateBytes(unsigned long long size)
    {
        try {
            return static_cast<unsigned char*>(Platform::malloc_alloc::allocate(size));
        } catch (const Exceptions::BadAlloc&) {
            return 0;
        }
    }

    MemoryBlockFactory* factory_;
    int count_;
    unsigned long long size_;
    unsigned char* data_;
};

class MemoryBlock : public BaseMemoryBlock_T<MemoryBlockConfig> {
public:
    MemoryBlock(MemoryBlockFactory* factory, unsigned long long size)
        : BaseMemoryBlock_T<MemoryBlockConfig>(factory, size)
    {
    }

protected:
    ~MemoryBlock() override {}
};

} // namespace Memory
} // namespace DataIO
} // namespace Velmora
