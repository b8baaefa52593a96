/*
 * Makes identifiers and the platform name repeatable while an object lives: the constructor sets
 * two environment variables and resets a counter, and the destructor ends that mode.
 */
#include "Utils/Test/DeterministicScope.h"

#include "Initializer/Initializer.h"
#include "Platform/Portability.h"
#include "Templates/WideText.h"

#include <Ostrand/Framework/Framework.h>

namespace Velmora {
namespace Utils {
namespace Test {

DeterministicScope::DeterministicScope()
{
    // The lock lasts to the closing brace, so all three changes are one step for code taking the
    // same mutex.
    Platform::Synchronization::ScopedLock lock(Initializer::instance().singletonMutex());
    Platform::setenv(VELMORA_W("deterministic_uids"), VELMORA_W("true"));
    Platform::setenv(VELMORA_W("Velmora_PLATFORM_NAME"), VELMORA_W("win32"));
    Ostrand::Framework::Counting::Counter::counter("Velmora_Deterministic_Counter").reset();
}

DeterministicScope::~DeterministicScope()
{
    Platform::Synchronization::ScopedLock lock(Initializer::instance().singletonMutex());
    Platform::setenv(VELMORA_W("deterministic_uids"), VELMORA_W("false"));
    // An empty value removes the variable.
    Platform::setenv(VELMORA_W("Velmora_PLATFORM_NAME"), VELMORA_W(""));
}

} // namespace Test
} // namespace Utils
} // namespace Velmora
