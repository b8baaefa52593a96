// A free list of cells of one size behind a spin lock. Cells come from
// malloc_alloc and go back to it only when the allocator is destroyed, so the
// pool grows to the largest number of cells alive at once.
#pragma once

#include "Platform/Memory.h"

#include <sched.h>

namespace Velmora {
namespace Platform {

template <unsigned long long CellSize>
class FixedSizeAllocator_T {
public:
    static_assert(CellSize >= sizeof(void*), "a free cell holds the link to the next one");

    FixedSizeAllocator_T() : head_(nullptr), lock_(0) {}
    FixedSizeAllocator_T(const FixedSizeAllocator_T&) = delete;
    FixedSizeAllocator_T& operator=(const FixedSizeAllocator_T&) = delete;

    virtual ~FixedSizeAllocator_T()
    {
        while (head_) {
            Cell* cell = head_;
            head_ = cell->next;
            malloc_alloc::deallocate(cell, CellSize);
        }
    }

    // The size asked for is not consulted: every cell has CellSize bytes.
    virtual void* allocate(unsigned long long)
    {
        Cell* cell;
        {
            SpinLock lock(lock_);
            cell = head_;
            if (cell)
                head_ = cell->next;
        }
        return cell ? cell : malloc_alloc::allocate(CellSize);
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

    Cell* head_;
    unsigned int lock_;
};

} // namespace Platform
} // namespace Velmora
