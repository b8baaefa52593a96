/*
 * Gives the version as numbers, a release kind and wide text, all from macros that the build may
 * set beforehand.
 */
#include "Utils/Version.h"

#include "Templates/WideText.h"

// Build settings; the defaults follow the project version.
#ifndef VELMORA_VERSION_MAJOR
#define VELMORA_VERSION_MAJOR 0
#endif
#ifndef VELMORA_VERSION_MINOR
#define VELMORA_VERSION_MINOR 1
#endif
#ifndef VELMORA_VERSION_PATCH
#define VELMORA_VERSION_PATCH 0
#endif
#ifndef VELMORA_VERSION_BUILD
#define VELMORA_VERSION_BUILD 0
#endif
#ifndef VELMORA_RELEASE_VERSION
#ifdef NDEBUG
// An enumerator's bare name; releaseVersion() adds the scope.
#define VELMORA_RELEASE_VERSION VERSION_RELEASED
#else
#define VELMORA_RELEASE_VERSION VERSION_DEBUG
#endif
#endif

// Two levels are needed because # does not expand its operand: one level would give the macro's
// name instead of its value.
#define VELMORA_STRINGIFY2(x) #x
#define VELMORA_STRINGIFY(x) VELMORA_STRINGIFY2(x)

namespace Velmora {
namespace Version {

unsigned short major() { return VELMORA_VERSION_MAJOR; }
unsigned short minor() { return VELMORA_VERSION_MINOR; }
unsigned short patch() { return VELMORA_VERSION_PATCH; }
unsigned short build() { return VELMORA_VERSION_BUILD; }

Types::ProductVersion::ReleaseVersion releaseVersion()
{
    return Types::ProductVersion::VELMORA_RELEASE_VERSION;
}

const unsigned short* versionString()
{
    return VELMORA_W(VELMORA_STRINGIFY(VELMORA_VERSION_MAJOR) "." VELMORA_STRINGIFY(
        VELMORA_VERSION_MINOR) "." VELMORA_STRINGIFY(VELMORA_VERSION_PATCH) "." VELMORA_STRINGIFY(VELMORA_VERSION_BUILD));
}

} // namespace Version
} // namespace Velmora
