#include "../MetadataSetFactory_impl.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

// The typed structural set classes register their creators here as they
// are added; until then every structural key gets a plain MetadataSet.
void registerStructuralCreators(MetadataSetFactory&) {}

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
