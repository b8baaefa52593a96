// Five 16-bit numbers: major, minor, patch, build and the release kind.
#pragma once

#include "Platform/Memory.h"
#include "Types/Detail/FixedSizeValue.h"

namespace Velmora {
namespace Types {

class ProductVersion : public Detail::FixedSizeValue<ProductVersion, 10> {
public:
    // Any 16-bit number is carried; the named kinds are those commonly
    // written by MXF tools.
    enum ReleaseVersion : int {
        VERSION_UNKNOWN = 0,
        VERSION_RELEASED = 1,
        VERSION_DEBUG = 2,
        VERSION_PATCHED = 3,
        VERSION_BETA = 4,
        VERSION_PRIVATE_BUILD = 5
    };

    VELMORA_CLASS_ALLOCATION
    ProductVersion(const unsigned short& major, const unsigned short& minor,
                   const unsigned short& patch, const unsigned short& build,
                   ReleaseVersion release);
    explicit ProductVersion(KLV::Value& value);
    ProductVersion(const ProductVersion& other);
    ProductVersion& operator=(const ProductVersion& other);
    ~ProductVersion() override;

    unsigned short major() const;
    unsigned short minor() const;
    unsigned short patch() const;
    unsigned short build() const;
    ReleaseVersion releaseVersion() const;
};

bool operator==(const ProductVersion& a, const ProductVersion& b);
// Byte-wise on the big-endian fields: major, minor, patch, build, release.
bool operator<(const ProductVersion& a, const ProductVersion& b);

} // namespace Types
} // namespace Velmora
