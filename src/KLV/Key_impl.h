// The 16 bytes of a Key with its text forms.
#pragma once

#include "KLV/FixedLengthIdentificationType.h"
#include "KLV/Key.h"

namespace Velmora {
namespace KLV {

struct Key::Impl : public FixedLengthIdentificationType<16> {
    VELMORA_CLASS_ALLOCATION

    Impl() {}
    explicit Impl(Value& value) : FixedLengthIdentificationType<16>(value) {}

    // DOTTED_HEX, or OID / NATURAL with the key prefix.
    void loadFromString(const unsigned short* text, Types::StringRepresentationEncodingType representation) override;
    // OID / NATURAL; DOTTED_HEX is written by the base.
    Templates::wstring typeToString(Types::StringRepresentationEncodingType representation) const override;
};

} // namespace KLV
} // namespace Velmora
