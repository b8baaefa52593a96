// Switches identifier and timestamp generation into the repeatable mode for
// the life of the object: UUIDs and UMIDs come from the counter
// "Velmora_Deterministic_Counter" (reset here), the current date is fixed, and
// the platform name reads "win32". Scopes do not nest: the first destructor
// switches the mode off.
#pragma once

#include "Platform/Memory.h"

namespace Velmora {
namespace Utils {
namespace Test {

class DeterministicScope {
public:
    VELMORA_CLASS_ALLOCATION

    DeterministicScope();
    ~DeterministicScope();
    // A copy would switch the mode off a second time.
    DeterministicScope(const DeterministicScope&) = delete;
    DeterministicScope& operator=(const DeterministicScope&) = default;
};

} // namespace Test
} // namespace Utils
} // namespace Velmora
