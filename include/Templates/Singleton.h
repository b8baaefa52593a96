// Base of the lazily created process-wide objects. T derives from
// Singleton<T>; the first instance() call creates T under the Initializer's
// singleton mutex and records T's destroy function with the Initializer.
#pragma once

#include "Initializer/Initializer.h"
#include "Platform/Synchronization.h"

#include <atomic>

namespace Velmora {
namespace Templates {

template <typename T>
class Singleton {
public:
    static T& instance()
    {
        T* existing = instance_.load(std::memory_order_acquire);
        if (existing)
            return *existing;
        Initializer& initializer = Initializer::instance();
        Platform::Synchronization::ScopedLock lock(initializer.singletonMutex());
        existing = instance_.load(std::memory_order_relaxed);
        if (!existing) {
            T* created = new T();
            try {
                initializer.registerSingleton(&Singleton::destroy);
            } catch (...) {
                delete created;
                throw;
            }
            instance_.store(created, std::memory_order_release);
            existing = created;
        }
        return *existing;
    }

    // Deletes the instance (through T's virtual destructor when T has one).
    static void destroy()
    {
        delete instance_.exchange(nullptr, std::memory_order_acq_rel);
    }

protected:
    Singleton() = default;
    ~Singleton() = default;
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

private:
    static std::atomic<T*> instance_;
};

template <typename T>
std::atomic<T*> Singleton<T>::instance_{nullptr};

} // namespace Templates
} // namespace Velmora
