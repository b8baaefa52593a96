// The labels the set loader itself relies on.
#pragma once

#include "Types/UniversalLabel.h"

namespace Velmora {
namespace Metadata {
namespace Detail {

const Types::UniversalLabel& instanceUIDLabel();
const Types::UniversalLabel& packagesLabel();
const Types::UniversalLabel& extendedClipIDLabel();

} // namespace Detail
} // namespace Metadata
} // namespace Velmora
