// Library start-up: the registry of lazily created singletons and the mutex
// under which they are created.
#pragma once

#include "Platform/Memory.h"
#include "Platform/Synchronization.h"

#include <cstddef>

namespace Velmora {

class Initializer {
public:
    VELMORA_CLASS_ALLOCATION

    // The process-wide object, created on the first call.
    static Initializer& instance();
    // Releases the registry and the object without calling the recorded
    // destroy functions: the singletons live until the process ends.
    static void shutdown();

    // The creation mutex of every singleton.
    Platform::Synchronization::Mutex& singletonMutex();
    // Records a singleton's destroy function; the caller holds singletonMutex().
    void registerSingleton(void (*destroy)());
    // Number of destroy functions recorded since the registry was created.
    std::size_t registeredSingletonCount() const;

    Initializer(const Initializer&) = delete;

private:
    Initializer() = default;
    ~Initializer() = default;
    Initializer& operator=(const Initializer&) { return *this; }
};

} // namespace Velmora
