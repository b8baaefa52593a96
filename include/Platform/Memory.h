// Allocation of every library object and container, routed to the framework
// memory manager.
#pragma once

#include <cstddef>

namespace Velmora {
namespace Platform {

class malloc_alloc {
public:
    // Never returns null: exhaustion throws Exceptions::BadAlloc.
    static void* allocate(unsigned long long size);
    static void deallocate(void* block, unsigned long long size);
    static void* reallocate(void* block, unsigned long long oldSize, unsigned long long newSize);
    malloc_alloc& operator=(const malloc_alloc&) { return *this; }
};

} // namespace Platform
} // namespace Velmora

// The placement forms of new and delete, plain and array, that each class
// declaring its own operators must declare again.
#define VELMORA_PLACEMENT_ALLOCATION                                                               \
    static void* operator new(std::size_t, void* place) { return place; }                         \
    static void operator delete(void*, void*) {}                                                   \
    static void* operator new[](std::size_t, void* place) { return place; }                       \
    static void operator delete[](void*, void*) {}

// The eight class-level allocation operators, all routed to malloc_alloc.
// Put it in the public section of every concrete class.
#define VELMORA_CLASS_ALLOCATION                                                                   \
    static void* operator new(std::size_t size)                                                    \
    {                                                                                              \
        return ::Velmora::Platform::malloc_alloc::allocate(size);                                  \
    }                                                                                              \
    static void operator delete(void* p, std::size_t size)                                         \
    {                                                                                              \
        ::Velmora::Platform::malloc_alloc::deallocate(p, size);                                    \
    }                                                                                              \
    static void* operator new[](std::size_t size)                                                  \
    {                                                                                              \
        return ::Velmora::Platform::malloc_alloc::allocate(size);                                  \
    }                                                                                              \
    static void operator delete[](void* p, std::size_t size)                                       \
    {                                                                                              \
        ::Velmora::Platform::malloc_alloc::deallocate(p, size);                                    \
    }                                                                                              \
    VELMORA_PLACEMENT_ALLOCATION

// The same eight operators for a class whose plain and array new and delete
// are defined in its source file (VELMORA_DEFINE_POOLED_ALLOCATION, over a
// pool of cells).
#define VELMORA_POOLED_CLASS_ALLOCATION                                                            \
    static void* operator new(std::size_t size);                                                   \
    static void operator delete(void* p, std::size_t size);                                        \
    static void* operator new[](std::size_t size);                                                 \
    static void operator delete[](void* p, std::size_t size);                                      \
    VELMORA_PLACEMENT_ALLOCATION
