// A 16-byte universally unique identifier: instance and generation identifiers, reference targets.
#pragma once

#include "Platform/Memory.h"
#include "Types/Detail/FixedIdentifier.h"
#include "Types/UID.h"

namespace Velmora {
namespace KLV {
class Value;
}
namespace Types {

class UUID : public Detail::FixedIdentifier<UUID, 16, UID> {
public:
    VELMORA_CLASS_ALLOCATION

    // Copies 16 bytes.
    explicit UUID(const unsigned char* bytes);
    // Reads exactly 16 bytes; fewer throw Exceptions::InvalidLength.
    explicit UUID(KLV::Value& value);
    // DOTTED_HEX, or RFC4122 / NATURAL (8-4-4-4-12 digits); any other form throws Exceptions::InvalidFormat.
    UUID(const unsigned short* text, StringRepresentationEncodingType representation);
    UUID(const UUID& other);
    UUID& operator=(const UUID& other);
    ~UUID() override;

    unsigned char operator[](int index) const override { return byteAt(index); }
    unsigned char& operator[](int index) { return byteAt(index); }
    unsigned short size() const override { return 16; }
    Templates::wstring toString(StringRepresentationEncodingType representation) const override
    {
        return text(representation);
    }

private:
    struct Impl;
};

} // namespace Types
} // namespace Velmora
