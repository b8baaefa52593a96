/*
 * Supplies the label for multiple wrapping as a shared constant.
 */
#include "Metadata/Structural/Wrappings.h"

#include "Metadata/MetadataConstants_impl.h"
#include "Templates/WideText.h"

namespace Velmora {
namespace Metadata {
namespace Structural {
namespace Wrappings {

namespace {

VELMORA_METADATA_CONSTANT const Types::UniversalLabel
    multipleWrappingLabel(VELMORA_W("06.0e.2b.34.04.01.01.03.0d.01.03.01.02.7f.01.00"), Types::DOTTED_HEX);

} // namespace

// Returns a reference to the one object above, so callers get no copy of their own.
const Types::UniversalLabel& multipleWrapping() { return multipleWrappingLabel; }

} // namespace Wrappings
} // namespace Structural
} // namespace Metadata
} // namespace Velmora
