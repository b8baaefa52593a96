// Locks and atomic counters.
#pragma once

#include "Platform/Memory.h"

namespace Velmora {
namespace Platform {
namespace Synchronization {

class ScopedLock;

// A recursive process-local mutex; lock it through ScopedLock.
class Mutex {
public:
    VELMORA_CLASS_ALLOCATION
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

private:
    friend class ScopedLock;
    void lock();
    void unlock();
    struct Impl;
    Impl* impl_;
};

class ScopedLock {
public:
    VELMORA_CLASS_ALLOCATION
    explicit ScopedLock(Mutex& mutex);
    ~ScopedLock();
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Mutex* mutex_;
};

// Full-barrier atomic +1 / -1; return the new value.
int interlockedIncrement(int& value);
int interlockedDecrement(int& value);

} // namespace Synchronization
} // namespace Platform
} // namespace Velmora
