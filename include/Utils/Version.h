// The library's own version.
#pragma once

#include "Types/ProductVersion.h"

namespace Velmora {
namespace Version {

unsigned short major();
unsigned short minor();
unsigned short patch();
unsigned short build();
Types::ProductVersion::ReleaseVersion releaseVersion();
// "major.minor.patch.build", valid for the life of the process.
const unsigned short* versionString();

} // namespace Version
} // namespace Velmora
