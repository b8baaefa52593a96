// The null basic UMID: a source clip holding it refers to no package.
#pragma once

#include "Types/UMID32.h"

namespace Velmora {
namespace Metadata {
namespace Structural {
namespace DistiguishedValue {

// 32 zero bytes.
const Types::UMID32& nullUMID32();

} // namespace DistiguishedValue
} // namespace Structural
} // namespace Metadata
} // namespace Velmora
