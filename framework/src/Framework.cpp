/*
 * Serves memory from the C heap and keeps two process-wide tables, one of objects and one of
 * counters, both looked up by name under a single mutex. Entries are never removed, so a pointer
 * or reference handed out stays valid until the process ends. Counting itself is atomic and takes
 * no lock.
 */
#include "Ostrand/Framework/Framework.h"

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <string>

namespace Ostrand {
namespace Framework {

namespace {

std::atomic<unsigned long long> allocations{0};
std::atomic<bool> failNext{false};

void countOrFail()
{
    // Reading the flag also clears it, so one armed failure hits a single call even when threads
    // race; that call is not counted.
    if (failNext.exchange(false))
        throw std::bad_alloc();
    allocations.fetch_add(1, std::memory_order_relaxed);
}

// Function-local statics: usable from other libraries' load-time initialisers.
std::mutex& registryMutex()
{
    static std::mutex m;
    return m;
}

std::map<std::string, void*>& objects()
{
    // Never deleted, so static destructors can still look names up at exit.
    static auto* m = new std::map<std::string, void*>();
    return *m;
}

std::map<std::string, Counting::Counter*>& counters()
{
    static auto* m = new std::map<std::string, Counting::Counter*>();
    return *m;
}

} // namespace

namespace Management {

void* MemoryManager::allocate(unsigned long long size)
{
    countOrFail();
    void* p = std::malloc(size == 0 ? 1 : static_cast<size_t>(size));
    if (!p)
        throw std::bad_alloc();
    return p;
}

void MemoryManager::deallocate(void* block)
{
    std::free(block);
}

void* MemoryManager::reallocate(void* block, unsigned long long size)
{
    countOrFail();
    // Size 0 becomes 1 because realloc to 0 may free the block and return null. On failure the old
    // block stays allocated and still belongs to the caller.
    void* p = std::realloc(block, size == 0 ? 1 : static_cast<size_t>(size));
    if (!p)
        throw std::bad_alloc();
    return p;
}

void* MemoryManager::registerObject(const char* name, void* (*factory)())
{
    std::lock_guard<std::mutex> lock(registryMutex());
    auto& m = objects();
    auto it = m.find(name);
    if (it != m.end())
        return it->second;
    // Runs with the non-recursive registry lock held, so a factory must not call registerObject or
    // Counter::counter. If it throws, nothing is stored.
    void* obj = factory();
    m.emplace(name, obj);
    return obj;
}

} // namespace Management

namespace Counting {

struct Counter::State {
    std::atomic<int> value{0};
};

Counter::Counter() : state_(new State) {}

Counter& Counter::counter(const char* name)
{
    std::lock_guard<std::mutex> lock(registryMutex());
    auto& m = counters();
    auto it = m.find(name);
    if (it != m.end())
        return *it->second;
    Counter* c = new Counter();
    m.emplace(name, c);
    return *c;
}

int Counter::next()
{
    return state_->value.fetch_add(1);
}

void Counter::reset()
{
    state_->value.store(0);
}

} // namespace Counting

namespace Framework {

unsigned short randomNumber()
{
    static std::mutex m;
    static std::mt19937 engine{std::random_device{}()};
    // Each draw changes the engine's state, so draws take turns.
    std::lock_guard<std::mutex> lock(m);
    return static_cast<unsigned short>(engine() & 0xFFFFu);
}

} // namespace Framework

namespace Testing {

unsigned long long allocationCount()
{
    return allocations.load();
}

void failNextAllocation()
{
    failNext.store(true);
}

} // namespace Testing

} // namespace Framework
} // namespace Ostrand
