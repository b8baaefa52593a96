#include "DarkParsedGroup.h"

namespace Velmora {
namespace Metadata {

DarkParsedGroup::~DarkParsedGroup() {}

} // namespace Metadata
} // namespace Velmora
