/*
 * Checks that a singleton is created once under contention, recorded once with the Initializer,
 * and survives a shutdown that empties the registry. The tests use separate singleton types,
 * because an instance outlives the test that created it unless destroy is called.
 */
#include "Initializer/Initializer.h"
#include "Templates/Singleton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using Velmora::Initializer;
using Velmora::Templates::Singleton;

namespace {

// Atomic because the constructor may run on any of the racing threads; the test resets both
// counters first.
std::atomic<int> constructed{0};
std::atomic<int> destroyed{0};

struct Interface {
    virtual ~Interface() = default;
    virtual int answer() const = 0;
};

// Slow construction widens the window in which racing threads meet.
struct Raced : Interface, Singleton<Raced> {
    VELMORA_CLASS_ALLOCATION
    Raced()
    {
        ++constructed;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~Raced() override { ++destroyed; }
    int answer() const override { return 42; }
};

struct BeforeShutdown : Singleton<BeforeShutdown> {
    VELMORA_CLASS_ALLOCATION
    int value = 7;
};

struct AfterShutdown : Singleton<AfterShutdown> {
    VELMORA_CLASS_ALLOCATION
};

} // namespace

TEST(Singleton, RacedByManyThreadsIsCreatedAndRecordedOnce)
{
    constructed = 0;
    destroyed = 0;
    std::size_t recordedBefore = Initializer::instance().registeredSingletonCount();
    const int threadCount = 16;
    std::vector<Raced*> seen(threadCount, nullptr);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i)
        threads.emplace_back([&, i] {
            ++ready;
            // Spinning until all 16 threads have arrived makes their instance calls land close
            // together.
            while (ready.load() < threadCount) {
            }
            // Each thread writes its own slot, so the vector needs no lock; the joins make the
            // writes visible.
            seen[i] = &Raced::instance();
        });
    for (auto& t : threads)
        t.join();

    EXPECT_EQ(constructed.load(), 1);
    for (Raced* p : seen)
        EXPECT_EQ(p, seen[0]);
    // Compared with an earlier count, since other singletons may already be recorded.
    EXPECT_EQ(Initializer::instance().registeredSingletonCount(), recordedBefore + 1);

    // The recorded destroy function deletes through the virtual destructor.
    Interface* asInterface = seen[0];
    EXPECT_EQ(asInterface->answer(), 42);
    Raced::destroy();
    EXPECT_EQ(destroyed.load(), 1);
}

TEST(Singleton, ShutdownKeepsSingletonsAndStartsAnEmptyRegistry)
{
    BeforeShutdown& before = BeforeShutdown::instance();
    before.value = 9;

    Initializer::shutdown();
    Initializer::shutdown(); // a second release finds nothing to release

    EXPECT_EQ(&BeforeShutdown::instance(), &before);
    EXPECT_EQ(BeforeShutdown::instance().value, 9);
    // The instance calls above found an existing object, so they added nothing to the new
    // registry. Only a first creation counts, as AfterShutdown shows next.
    EXPECT_EQ(Initializer::instance().registeredSingletonCount(), 0u);
    AfterShutdown::instance();
    EXPECT_EQ(Initializer::instance().registeredSingletonCount(), 1u);
    AfterShutdown::destroy();
}

TEST(Singleton, SingletonMutexIsRecursive)
{
    Initializer& initializer = Initializer::instance();
    // Held until the test ends, so the creation below happens under the lock.
    Velmora::Platform::Synchronization::ScopedLock outer(initializer.singletonMutex());
    // Creating a singleton while holding the mutex must not deadlock.
    struct Nested : Singleton<Nested> {
        VELMORA_CLASS_ALLOCATION
    };
    EXPECT_EQ(&Nested::instance(), &Nested::instance());
}
