// A 32-byte basic UMID: the identifier of a package.
#pragma once

#include "Platform/Memory.h"
#include "Types/Detail/FixedIdentifier.h"
#include "Types/UID.h"

namespace Velmora {
namespace KLV {
class Value;
}
namespace Types {

class UMID32 : public Detail::FixedIdentifier<UMID32, 32, UID> {
public:
    VELMORA_CLASS_ALLOCATION

    // Copies 32 bytes.
    explicit UMID32(const unsigned char* bytes);
    // Reads exactly 32 bytes; fewer throw Exceptions::InvalidLength.
    explicit UMID32(KLV::Value& value);
    // DOTTED_HEX, or HEXADECIMAL / NATURAL ("0x" and 64 digits); any other form throws
    // Exceptions::InvalidFormat.
    UMID32(const unsigned short* text, StringRepresentationEncodingType representation);
    UMID32(const UMID32& other);
    UMID32& operator=(const UMID32& other);
    ~UMID32() override;

    unsigned char operator[](int index) const override { return byteAt(index); }
    unsigned char& operator[](int index) { return byteAt(index); }
    unsigned short size() const override { return 32; }
    Templates::wstring toString(StringRepresentationEncodingType representation) const override
    {
        return text(representation);
    }

private:
    struct Impl;
};

} // namespace Types
} // namespace Velmora
