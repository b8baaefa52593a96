// Registration of the structural set classes.
#pragma once

namespace Velmora {
namespace Metadata {
namespace Structural {

// Registers the creators of the 32 structural classes with the set factory
// again; the factory registers the same ones when it is built, so this
// changes nothing. Not to be called while another thread creates or loads
// sets.
void initialize();

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
