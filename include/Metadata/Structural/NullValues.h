// The null extended UMID.
#pragma once

#include "Types/UMID64.h"

namespace Velmora {
namespace Metadata {
namespace Structural {
namespace NullValues {

// 64 zero bytes.
const Types::UMID64& nullUMID64();

} // namespace NullValues
} // namespace Structural
} // namespace Metadata
} // namespace Velmora
