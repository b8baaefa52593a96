// A major and a minor version byte.
#pragma once

#include "Platform/Memory.h"
#include "Types/Detail/FixedSizeValue.h"

namespace Velmora {
namespace Types {

class VersionType : public Detail::FixedSizeValue<VersionType, 2> {
public:
    VELMORA_CLASS_ALLOCATION
    VersionType(unsigned char major, unsigned char minor);
    explicit VersionType(KLV::Value& value);
    VersionType(const VersionType& other);
    VersionType& operator=(const VersionType& other);
    ~VersionType() override;

    unsigned char major() const;
    unsigned char minor() const;
};

bool operator==(const VersionType& a, const VersionType& b);
// By major, then minor.
bool operator<(const VersionType& a, const VersionType& b);

} // namespace Types
} // namespace Velmora
