// Essence-container labels of wrapping kinds.
#pragma once

#include "Types/UniversalLabel.h"

namespace Velmora {
namespace Metadata {
namespace Structural {
namespace Wrappings {

// The generic-container label for multiple wrappings.
const Types::UniversalLabel& multipleWrapping();

} // namespace Wrappings
} // namespace Structural
} // namespace Metadata
} // namespace Velmora
