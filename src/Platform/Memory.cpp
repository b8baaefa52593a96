/*
 * Passes raw memory requests to the framework's MemoryManager and turns its std::bad_alloc into
 * the library's own BadAlloc, so that callers handle one exception type.
 */
#include "Platform/Memory.h"

#include "Exceptions/Exceptions.h"

#include <Ostrand/Framework/Framework.h>

#include <new>

namespace Velmora {
namespace Platform {

using Ostrand::Framework::Management::MemoryManager;

void* malloc_alloc::allocate(unsigned long long size)
{
    try {
        return MemoryManager::allocate(size);
    } catch (const std::bad_alloc&) {
        VELMORA_THROW(BadAlloc, "Out of memory");
    }
}

// The size is ignored, because the manager is given only the block.
void malloc_alloc::deallocate(void* block, unsigned long long)
{
    MemoryManager::deallocate(block);
}

void* malloc_alloc::reallocate(void* block, unsigned long long, unsigned long long newSize)
{
    try {
        return MemoryManager::reallocate(block, newSize);
    } catch (const std::bad_alloc&) {
        VELMORA_THROW(BadAlloc, "Out of memory");
    }
}

} // namespace Platform
} // namespace Velmora
