// The 2-byte tag that stands for a property's label inside a local set.
#pragma once

#include "Platform/Memory.h"
#include "Types/Detail/FixedIdentifier.h"

namespace Velmora {
namespace KLV {
class Value;
}
namespace Types {

class LocalTag : public Detail::FixedIdentifier<LocalTag, 2, SimpleDataType> {
public:
    VELMORA_CLASS_ALLOCATION

    // Copies 2 bytes, the high byte of the tag number first.
    explicit LocalTag(const unsigned char* const bytes);
    // Reads exactly 2 bytes; fewer throw Exceptions::InvalidLength.
    explicit LocalTag(KLV::Value& value);
    // DOTTED_HEX ("3c.0a", any separator), or HEXADECIMAL / NATURAL ("0x3c0a");
    // any other form throws Exceptions::InvalidFormat.
    LocalTag(const unsigned short* text, StringRepresentationEncodingType representation);
    LocalTag(const LocalTag& other);
    LocalTag& operator=(const LocalTag& other);
    ~LocalTag() override;

    virtual unsigned short size() const { return 2; }
    virtual Templates::wstring toString(StringRepresentationEncodingType representation) const
    {
        return text(representation);
    }

    // Byte 0 or 1; throws Exceptions::IndexOutOfBounds for any other index.
    unsigned char operator[](int index) const { return byteAt(index); }
    unsigned char& operator[](int index) { return byteAt(index); }

    // Tags 01.00 to 7f.ff: their labels come from the meta-dictionary.
    bool isStaticLocalTag() const;

private:
    struct Impl;
};

} // namespace Types
} // namespace Velmora
