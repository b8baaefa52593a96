/*
 * Hands out heap blocks through one factory that is built on first use and shared from then on.
 * Blocks are not pooled: create allocates a new one and reuse deletes it.
 */
#include "DataIO/Memory/MemoryBlockFactory.h"

#include "DataIO/Memory/BaseMemoryBlock.h"
#include "Platform/Synchronization.h"

#include <atomic>

namespace Velmora {
namespace DataIO {
namespace Memory {

namespace {
std::atomic<MemoryBlockFactory*> instance_{nullptr};
Platform::Synchronization::Mutex creationMutex;
} // namespace

MemoryBlockFactory& MemoryBlockFactory::instance()
{
    // The acquire load pairs with the release store below, so a thread that sees the pointer also
    // sees a finished factory.
    MemoryBlockFactory* existing = instance_.load(std::memory_order_acquire);
    if (existing)
        return *existing;
    Platform::Synchronization::ScopedLock lock(creationMutex);
    // Another thread may have built the factory before the lock was gained. The mutex gives the
    // ordering here, so a relaxed load is enough.
    existing = instance_.load(std::memory_order_relaxed);
    if (!existing) {
        existing = new MemoryBlockFactory();
        instance_.store(existing, std::memory_order_release);
    }
    return *existing;
}

BlockHolder MemoryBlockFactory::create(unsigned long long size)
{
    return BlockHolder(new MemoryBlock(this, size));
}

void MemoryBlockFactory::reuse(BaseMemoryBlock_T<MemoryBlockConfig>* block)
{
    delete block;
}

} // namespace Memory
} // namespace DataIO
} // namespace Velmora
