// Guarded narrowing of 64-bit sizes: the caller names the exception class.
#pragma once

#include "Exceptions/Exceptions.h"

#include <limits>

namespace Velmora {
namespace Templates {

template <typename Target, typename E>
Target SafeCast(unsigned long long value)
{
    static_assert(!std::numeric_limits<Target>::is_signed, "SafeCast narrows to unsigned types");
    if (value > static_cast<unsigned long long>(std::numeric_limits<Target>::max()))
        throw E("Type size exceeded", __FILE__, __LINE__);
    return static_cast<Target>(value);
}

} // namespace Templates
} // namespace Velmora
