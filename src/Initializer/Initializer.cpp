/*
 * Creates and destroys the library's one Initializer together with the registry that holds the
 * singleton mutex and the registered destroy functions. Loading the library creates the pair and
 * unloading it deletes the pair; instance() also creates it on demand if it is asked earlier.
 */
#include "Initializer/Initializer.h"

#include "Templates/Containers.h"

#include <atomic>

namespace Velmora {

namespace {

struct Registry {
    VELMORA_CLASS_ALLOCATION
    Templates::vector<void (*)()> destroyFunctions;
    Platform::Synchronization::Mutex singletonMutex;
};

std::atomic<Initializer*> theInitializer{nullptr};
std::atomic<Registry*> theRegistry{nullptr};

// Function-local so that it exists whichever load-time initialiser asks first.
Platform::Synchronization::Mutex& creationMutex()
{
    static Platform::Synchronization::Mutex mutex;
    return mutex;
}

// Build the creation mutex at load time, before any host call.
const bool creationMutexBuilt = (creationMutex(), true);

} // namespace

Initializer& Initializer::instance()
{
    // The acquire load pairs with the release store below, so a thread that sees the Initializer
    // also sees the registry stored before it.
    Initializer* existing = theInitializer.load(std::memory_order_acquire);
    if (existing)
        return *existing;
    Platform::Synchronization::ScopedLock lock(creationMutex());
    existing = theInitializer.load(std::memory_order_relaxed);
    if (!existing) {
        Registry* registry = new Registry;
        try {
            existing = new Initializer;
        } catch (...) {
            delete registry;
            throw;
        }
        // The registry goes first because the other methods use it without a null check. The
        // Initializer constructor runs before this store and so must not call them.
        theRegistry.store(registry, std::memory_order_release);
        theInitializer.store(existing, std::memory_order_release);
    }
    return *existing;
}

void Initializer::shutdown()
{
    // Each exchange hands its pointer to one caller, so a repeated shutdown deletes null.
    delete theRegistry.exchange(nullptr, std::memory_order_acq_rel);
    delete theInitializer.exchange(nullptr, std::memory_order_acq_rel);
}

Platform::Synchronization::Mutex& Initializer::singletonMutex()
{
    return theRegistry.load(std::memory_order_acquire)->singletonMutex;
}

void Initializer::registerSingleton(void (*destroy)())
{
    // Takes no lock itself; concurrent callers must be serialised.
    theRegistry.load(std::memory_order_acquire)->destroyFunctions.push_back(destroy);
}

std::size_t Initializer::registeredSingletonCount() const
{
    return theRegistry.load(std::memory_order_acquire)->destroyFunctions.size();
}

namespace {

// The library's entry routine: process attach and detach.
__attribute__((constructor)) void attachLibrary()
{
    (void)creationMutexBuilt;
    Initializer::instance();
}

__attribute__((destructor)) void detachLibrary()
{
    Initializer::shutdown();
}

} // namespace

} // namespace Velmora
