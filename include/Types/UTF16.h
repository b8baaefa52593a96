// One UTF-16 code unit, high byte first.
#pragma once

#include "Platform/Memory.h"
#include "Types/Detail/FixedSizeValue.h"

namespace Velmora {
namespace Types {

class UTF16 : public Detail::FixedSizeValue<UTF16, 2> {
public:
    VELMORA_CLASS_ALLOCATION

    explicit UTF16(unsigned short value);
    // Reads exactly 2 bytes; fewer throw Exceptions::InvalidLength.
    explicit UTF16(KLV::Value& value);
    UTF16(const UTF16& other);
    UTF16& operator=(const UTF16& other);
    ~UTF16() override;

    unsigned short value() const;
};

// Compare the units as unsigned numbers.
bool operator==(const UTF16& a, const UTF16& b);
bool operator<(const UTF16& a, const UTF16& b);

} // namespace Types
} // namespace Velmora
