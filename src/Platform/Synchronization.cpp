/*
 * Wraps a recursive pthread mutex, adds a guard that holds it from its construction to its
 * destruction, and offers atomic counting. A thread that holds the mutex may lock it again, but
 * must unlock it as many times.
 */
#include "Platform/Synchronization.h"

#include "Exceptions/Exceptions.h"

#include <new>
#include <pthread.h>

namespace Velmora {
namespace Platform {
namespace Synchronization {

struct Mutex::Impl {
    VELMORA_CLASS_ALLOCATION
    pthread_mutex_t* section = nullptr;
};

Mutex::Mutex() : impl_(new Impl)
{
    // The nothrow form gives null instead of throwing, so impl_ can be freed first; the destructor
    // does not run after a throwing constructor.
    impl_->section = new (std::nothrow) pthread_mutex_t;
    if (!impl_->section) {
        delete impl_;
        VELMORA_THROW(BadAlloc, "Failed to create a mutex");
    }
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(impl_->section, &attr);
    pthread_mutexattr_destroy(&attr);
}

Mutex::~Mutex()
{
    pthread_mutex_destroy(impl_->section);
    delete impl_->section;
    delete impl_;
}

void Mutex::lock()
{
    pthread_mutex_lock(impl_->section);
}

void Mutex::unlock()
{
    pthread_mutex_unlock(impl_->section);
}

ScopedLock::ScopedLock(Mutex& mutex) : mutex_(&mutex)
{
    mutex_->lock();
}

ScopedLock::~ScopedLock()
{
    mutex_->unlock();
}

int interlockedIncrement(int& value)
{
    return __atomic_add_fetch(&value, 1, __ATOMIC_SEQ_CST);
}

// Returns the value after the change, so a caller that gets 0 knows its decrement was the last.
int interlockedDecrement(int& value)
{
    return __atomic_sub_fetch(&value, 1, __ATOMIC_SEQ_CST);
}

} // namespace Synchronization
} // namespace Platform
} // namespace Velmora
