// A free list of cells of one size behind a spin lock. Cells come from
// malloc_alloc, one at a time or CellsPerBlock at a time carved from one
// block (no allocation overhead per cell for small objects), and go back to
// it only when the allocator is destroyed, so the pool grows to the largest
// number of cells alive at once.
#pragma once

#include "Exceptions/Exceptions.h"
#include "Platform/Memory.h"

#include <Ostrand/Framework/Framework.h>

#include <atomic>
#include <new>
#include <sched.h>

namespace Velmora {
namespace Platform {

template <unsigned long long CellSize, unsigned long long CellsPerBlock = 1>
class FixedSizeAllocator_T {
public:
    static_assert(CellSize >= sizeof(void*), "a free cell holds the link to the next one");
    static_assert(CellSize % sizeof(void*) == 0 || CellsPerBlock == 1, "carved cells stay aligned");
    static_assert(CellsPerBlock >= 1, "a block holds a cell at least");

    FixedSizeAllocator_T() : head_(nullptr), blocks_(nullptr), carved_(nullptr), left_(0), lock_(0) {}
    FixedSizeAllocator_T(const FixedSizeAllocator_T&) = delete;
    FixedSizeAllocator_T& operator=(const FixedSizeAllocator_T&) = delete;

    virtual ~FixedSizeAllocator_T()
    {
        if (CellsPerBlock == 1) {
            while (head_) {
                Cell* cell = head_;
                head_ = cell->next;
                malloc_alloc::deallocate(cell, CellSize);
            }
        }
        while (blocks_) {
            Cell* block = blocks_;
            blocks_ = block->next;
            malloc_alloc::deallocate(block, BLOCK_BYTES);
        }
    }

    // The size asked for is not consulted: every cell has CellSize bytes.
    virtual void* allocate(unsigned long long)
    {
        {
            SpinLock lock(lock_);
            if (Cell* cell = head_) {
                head_ = cell->next;
                return cell;
            }
            if (left_ != 0) {
                --left_;
                unsigned char* cell = carved_;
                carved_ += CellSize;
                return cell;
            }
        }
        if (CellsPerBlock == 1)
            return malloc_alloc::allocate(CellSize);
        // The block is taken outside the lock; its first cell-sized part
        // links the blocks, its second cell is the one returned.
        unsigned char* block = static_cast<unsigned char*>(malloc_alloc::allocate(BLOCK_BYTES));
        SpinLock lock(lock_);
        reinterpret_cast<Cell*>(block)->next = blocks_;
        blocks_ = reinterpret_cast<Cell*>(block);
        // Cells still carved from the previous block go to the free list.
        while (left_ != 0) {
            --left_;
            Cell* cell = reinterpret_cast<Cell*>(carved_);
            carved_ += CellSize;
            cell->next = head_;
            head_ = cell;
        }
        carved_ = block + 2 * CellSize;
        left_ = CellsPerBlock - 1;
        return block + CellSize;
    }

    // Objects of a class whose cells these are: a larger one (a derived
    // class) does not fit a cell and goes to malloc_alloc.
    void* allocateObject(std::size_t size)
    {
        return size > CellSize ? malloc_alloc::allocate(size) : allocate(size);
    }
    void deallocateObject(void* p, std::size_t size)
    {
        if (!p)
            return;
        if (size > CellSize)
            malloc_alloc::deallocate(p, size);
        else
            deallocate(p);
    }

    virtual void deallocate(void* p)
    {
        Cell* cell = static_cast<Cell*>(p);
        SpinLock lock(lock_);
        cell->next = head_;
        head_ = cell;
    }

private:
    struct Cell {
        Cell* next;
    };

    class SpinLock {
    public:
        explicit SpinLock(unsigned int& word) : word_(word)
        {
            while (__atomic_exchange_n(&word_, LOCKED, __ATOMIC_ACQUIRE) != 0)
                sched_yield();
        }
        ~SpinLock() { __atomic_exchange_n(&word_, 0u, __ATOMIC_RELEASE); }
        SpinLock(const SpinLock&) = delete;
        SpinLock& operator=(const SpinLock&) = delete;

    private:
        static const unsigned int LOCKED = 0x10C3ED;
        unsigned int& word_;
    };

    static const unsigned long long BLOCK_BYTES = (CellsPerBlock + 1) * CellSize;

    Cell* head_;
    // Blocks carved so far, and the cells of the last one not yet handed out.
    Cell* blocks_;
    unsigned char* carved_;
    unsigned long long left_;
    unsigned int lock_;
};

// The allocator registered under name, one for every module that shares the
// framework, made on first use; slot keeps it for later calls.
template <typename Allocator>
Allocator& sharedAllocator(std::atomic<Allocator*>& slot, const char* name)
{
    Allocator* allocator = slot.load(std::memory_order_acquire);
    if (!allocator) {
        allocator = static_cast<Allocator*>(Ostrand::Framework::Management::MemoryManager::registerObject(
            name, []() -> void* { return new (std::nothrow) Allocator(); }));
        slot.store(allocator, std::memory_order_release);
    }
    VELMORA_ASSERT(BadAlloc, allocator != 0, "Error creating a pool allocator");
    return *allocator;
}

} // namespace Platform
} // namespace Velmora

// Defines the operators that VELMORA_POOLED_CLASS_ALLOCATION declares in
// Class: objects from pool(), which returns the class's FixedSizeAllocator_T,
// arrays from malloc_alloc.
#define VELMORA_DEFINE_POOLED_ALLOCATION(Class, pool)                                              \
    void* Class::operator new(std::size_t size) { return pool().allocateObject(size); }           \
    void Class::operator delete(void* p, std::size_t size) { pool().deallocateObject(p, size); }  \
    void* Class::operator new[](std::size_t size)                                                  \
    {                                                                                              \
        return ::Velmora::Platform::malloc_alloc::allocate(size);                                  \
    }                                                                                              \
    void Class::operator delete[](void* p, std::size_t size)                                      \
    {                                                                                              \
        ::Velmora::Platform::malloc_alloc::deallocate(p, size);                                    \
    }
