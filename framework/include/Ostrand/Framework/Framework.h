// Stand-in for the maker's framework library on Linux/POSIX: process-wide memory,
// named objects, named counters and random numbers.
#pragma once

namespace Ostrand {
namespace Framework {

namespace Management {

class MemoryManager {
public:
    // A block of at least `size` bytes aligned for any object; never null
    // (throws std::bad_alloc when memory is exhausted).
    static void* allocate(unsigned long long size);
    static void deallocate(void* block);
    static void* reallocate(void* block, unsigned long long size);
    // The same object for every call with the same name; the factory runs at
    // most once, on the first call. The object is never destroyed.
    static void* registerObject(const char* name, void* (*factory)());
};

} // namespace Management

namespace Counting {

// A named process-wide counter. After creation and after every reset, next()
// returns 0, 1, 2, ... in turn.
class Counter {
public:
    static Counter& counter(const char* name);
    int next();
    void reset();

    Counter(const Counter&) = delete;
    Counter& operator=(const Counter&) = delete;

private:
    Counter();
    struct State;
    State* state_;
};

} // namespace Counting

namespace Framework {
// Uniformly distributed 16-bit value; thread-safe.
unsigned short randomNumber();
} // namespace Framework

// Seams for tests of the libraries built on the framework.
namespace Testing {
// Number of allocate/reallocate calls served since the process started.
unsigned long long allocationCount();
// Makes the next allocate or reallocate call (on any thread) throw std::bad_alloc.
void failNextAllocation();
} // namespace Testing

} // namespace Framework
} // namespace Ostrand
