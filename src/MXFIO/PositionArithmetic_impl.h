// Offsets computed from fields of a file: a sum that passes the largest
// 64-bit offset stays there, so a seek to it lands at the end of the source.
#pragma once

#include <limits>

namespace Velmora {
namespace MXFIO {

inline unsigned long long saturatingAdd(unsigned long long a, unsigned long long b)
{
    return b > std::numeric_limits<unsigned long long>::max() - a ? std::numeric_limits<unsigned long long>::max()
                                                                    : a + b;
}

} // namespace MXFIO
} // namespace Velmora
