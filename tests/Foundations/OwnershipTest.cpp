/*
 * Exercises the ownership rules of the two smart pointers, the allocation hooks and the checked
 * integer cast. Tracked objects add to a shared counter when they die, so tests can tell how often
 * something was deleted, and the framework's testing hooks count allocations or make the next one
 * fail. Each test that reads the destruction counter sets it to 0 first.
 */
#include "Exceptions/Exceptions.h"
#include "Templates/Containers.h"
#include "Templates/SafeCast.h"
#include "Templates/SharedPtr.h"
#include "Templates/auto_ptr.h"

#include <Ostrand/Framework/Framework.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Velmora;
using Templates::SharedPtr;
using Templates::auto_ptr;

namespace {

// Atomic because objects may be released from several threads.
std::atomic<int> destroyed{0};

// The macro sends new through the framework, and the virtual destructor lets a Derived be deleted
// through a Tracked pointer.
struct Tracked {
    VELMORA_CLASS_ALLOCATION
    virtual ~Tracked() { ++destroyed; }
};
struct Derived : Tracked {};

// Taking and returning by value moves ownership in and out again, leaving the caller's argument
// empty.
auto_ptr<Tracked> passThrough(auto_ptr<Tracked> p)
{
    return p;
}

} // namespace

TEST(SharedPtr, CopiesOnManyThreadsDeleteExactlyOnce)
{
    destroyed = 0;
    {
        SharedPtr<Tracked> root(new Derived, true);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([root] {
                for (int i = 0; i < 10000; ++i) {
                    SharedPtr<Tracked> copy(root);
                    SharedPtr<Tracked> other;
                    other = copy;
                }
            });
        for (auto& t : threads)
            t.join();
        // Each thread held its own captured copy of root; after the joins those are gone and root
        // is the only holder left.
        EXPECT_EQ(root.use_count(), 1);
        EXPECT_EQ(destroyed.load(), 0);
    }
    EXPECT_EQ(destroyed.load(), 1);
}

TEST(SharedPtr, NonOwningNeverDeletesAndResetOwns)
{
    destroyed = 0;
    Tracked onStack;
    {
        SharedPtr<Tracked> p(&onStack, false);
        SharedPtr<Tracked> q = p;
        EXPECT_EQ(q.use_count(), 2);
        EXPECT_FALSE(q.owned());
        // q leaves the counter it shared with p and starts one of its own, now owning the new
        // object. That object is the single deletion counted below; onStack is still alive there.
        q.reset(new Tracked);
        EXPECT_TRUE(q.owned());
        EXPECT_TRUE(q.unique());
    }
    EXPECT_EQ(destroyed.load(), 1);
}

TEST(SharedPtr, DefaultSwapAndSelfAssignment)
{
    SharedPtr<Tracked> a;
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_EQ(a.get(), nullptr);
    SharedPtr<Tracked> b(new Tracked, true);
    SharedPtr<Tracked> b2 = b;
    // Counters travel with their pointers: a takes the object shared with b2, count 2, and b takes
    // the empty pointer, count 1.
    a.swap(b);
    EXPECT_EQ(a.use_count(), 2);
    EXPECT_EQ(b.use_count(), 1);
    SharedPtr<Tracked>& alias = a; // self-assignment through another name
    a = alias;
    EXPECT_EQ(a.use_count(), 2);
    SharedPtr<Derived> d(new Derived, true);
    SharedPtr<Tracked> base = d;
    EXPECT_EQ(d.use_count(), 2);
}

TEST(SharedPtr, CounterAllocationFailureDeletesOwnedObject)
{
    destroyed = 0;
    Tracked* t = new Tracked;
    // Set after the object exists, so the failure hits the counter's allocation. The constructor
    // then deletes t itself, and the caller must not.
    Ostrand::Framework::Testing::failNextAllocation();
    EXPECT_THROW((SharedPtr<Tracked>(t, true)), Exceptions::BadAlloc);
    EXPECT_EQ(destroyed.load(), 1);
}

TEST(AutoPtr, TransferLeavesGiverEmpty)
{
    destroyed = 0;
    auto_ptr<Tracked> a(new Tracked);
    Tracked* raw = a.get();
    auto_ptr<Tracked> b = passThrough(a);
    EXPECT_EQ(a.get(), nullptr);
    EXPECT_EQ(b.get(), raw);
    // Resetting to the pointer already held must not delete it.
    b.reset(raw);
    EXPECT_EQ(destroyed.load(), 0);
    auto_ptr<Tracked> c;
    c = b;
    EXPECT_EQ(b.get(), nullptr);
    c.reset();
    EXPECT_EQ(destroyed.load(), 1);
    auto_ptr<Tracked> d(auto_ptr<Derived>(new Derived));
    EXPECT_NE(d.get(), nullptr);
}

TEST(Allocation, ClassOperatorsAndContainersGoThroughTheFramework)
{
    using Ostrand::Framework::Testing::allocationCount;
    unsigned long long before = allocationCount();
    delete new Tracked;
    // The object is one allocation and the ten-element vector below one more; delete doesn't
    // count.
    EXPECT_EQ(allocationCount(), before + 1);
    Templates::vector<int> v(10);
    EXPECT_EQ(allocationCount(), before + 2);
    Ostrand::Framework::Testing::failNextAllocation();
    EXPECT_THROW(new Tracked, Exceptions::BadAlloc);
}

TEST(SafeCast, Limits)
{
    // 65535 is the largest value that fits, 65536 the first that throws the exception type named
    // as second argument.
    EXPECT_EQ((Templates::SafeCast<unsigned short, Exceptions::InvalidLength>(65535)), 65535);
    EXPECT_THROW((Templates::SafeCast<unsigned short, Exceptions::InvalidLength>(65536)), Exceptions::InvalidLength);
    EXPECT_EQ((Templates::SafeCast<unsigned long long, Exceptions::IOError>(~0ull)), ~0ull);
}
