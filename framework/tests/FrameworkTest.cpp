/*
 * Checks the framework's promises through its public interface: one object per name under
 * contention, counters that restart at 0, allocation counting with a forced failure, and random
 * values that vary. Names registered here live as long as the process.
 */
#include "Ostrand/Framework/Framework.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <set>
#include <thread>
#include <vector>

using namespace Ostrand::Framework;

namespace {
std::atomic<int> factoryCalls{0};
int theObject = 42;
void* makeObject()
{
    ++factoryCalls;
    return &theObject;
}
} // namespace

TEST(FrameworkStandIn, RegisterObjectCallsFactoryOnceAcrossThreads)
{
    std::vector<std::thread> threads;
    std::vector<void*> results(8);
    // Each thread takes its own copy of i and writes only its own slot, so results needs no lock.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] { results[i] = Management::MemoryManager::registerObject("test_object", makeObject); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(factoryCalls.load(), 1);
    for (void* p : results)
        EXPECT_EQ(p, &theObject);
}

TEST(FrameworkStandIn, CounterRepeatsItsSequenceAfterReset)
{
    Counting::Counter& c = Counting::Counter::counter("test_counter");
    EXPECT_EQ(&c, &Counting::Counter::counter("test_counter"));
    // The counter outlives this test, so start from a known value.
    c.reset();
    EXPECT_EQ(c.next(), 0);
    EXPECT_EQ(c.next(), 1);
    c.reset();
    EXPECT_EQ(c.next(), 0);
}

TEST(FrameworkStandIn, AllocationSeams)
{
    unsigned long long before = Testing::allocationCount();
    void* p = Management::MemoryManager::allocate(16);
    EXPECT_EQ(Testing::allocationCount(), before + 1);
    p = Management::MemoryManager::reallocate(p, 64);
    Management::MemoryManager::deallocate(p);
    // The armed failure is used up by the next allocate, so the one after it succeeds.
    Testing::failNextAllocation();
    EXPECT_THROW(Management::MemoryManager::allocate(16), std::bad_alloc);
    p = Management::MemoryManager::allocate(16);
    EXPECT_NE(p, nullptr);
    Management::MemoryManager::deallocate(p);
}

TEST(FrameworkStandIn, RandomNumbersVary)
{
    std::set<unsigned short> seen;
    for (int i = 0; i < 1000; ++i)
        seen.insert(Framework::randomNumber());
    // 1000 draws from 65536 values give about 992 distinct ones on average, so 900 leaves wide
    // room for chance repeats.
    EXPECT_GT(seen.size(), 900u);
}
