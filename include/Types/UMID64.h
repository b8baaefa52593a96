// A 64-byte extended UMID.
#pragma once

#include "Platform/Memory.h"
#include "Types/Detail/FixedIdentifier.h"
#include "Types/UID.h"

namespace Velmora {
namespace KLV {
class Value;
}
namespace Types {

class UMID64 : public Detail::FixedIdentifier<UMID64, 64, UID> {
public:
    VELMORA_CLASS_ALLOCATION

    // Copies 64 bytes.
    explicit UMID64(const unsigned char* bytes);
    // Reads exactly 64 bytes; fewer throw Exceptions::InvalidLength.
    explicit UMID64(KLV::Value& value);
    // DOTTED_HEX, or HEXADECIMAL / NATURAL ("0x" and 128 digits); any other form throws
    // Exceptions::InvalidFormat.
    UMID64(const unsigned short* text, StringRepresentationEncodingType representation);
    UMID64(const UMID64& other);
    UMID64& operator=(const UMID64& other);
    ~UMID64() override;

    unsigned char operator[](int index) const override { return byteAt(index); }
    unsigned char& operator[](int index) { return byteAt(index); }
    unsigned short size() const override { return 64; }
    Templates::wstring toString(StringRepresentationEncodingType representation) const override
    {
        return text(representation);
    }

private:
    struct Impl;
};

} // namespace Types
} // namespace Velmora
