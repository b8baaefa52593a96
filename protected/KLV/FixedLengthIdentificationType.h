// Fixed byte storage of keys, labels, UUIDs, UMIDs and local tags. The
// identifier implementations derive from it and override the text forms.
#pragma once

#include "Exceptions/Exceptions.h"
#include "KLV/StringRepresentation.h"
#include "KLV/Value.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/WideText.h"
#include "Types/StringRepresentationEncodingType.h"

#include <cstring>

namespace Velmora {
namespace KLV {

struct FixedLengthIdentificationTypeBase {
};

template <unsigned short N>
struct FixedLengthIdentificationType : public FixedLengthIdentificationTypeBase {
    VELMORA_CLASS_ALLOCATION

    // The bytes in serialized order.
    unsigned char data[N];

    // Bytes left unset: the owner fills them.
    FixedLengthIdentificationType() {}
    FixedLengthIdentificationType(const FixedLengthIdentificationType& other)
        : FixedLengthIdentificationTypeBase(other)
    {
        std::memcpy(data, other.data, N);
    }
    FixedLengthIdentificationType& operator=(const FixedLengthIdentificationType& other)
    {
        std::memmove(data, other.data, N);
        return *this;
    }
    // Reads exactly N bytes; fewer throw Exceptions::InvalidLength.
    explicit FixedLengthIdentificationType(Value& value) { value.readValue(data, N); }

    virtual ~FixedLengthIdentificationType() {}

    virtual void loadFromString(const unsigned short* /*text*/,
                                Types::StringRepresentationEncodingType /*representation*/)
    {
        VELMORA_THROW(InvalidValue,
                      VELMORA_W("Can't retrieve in the requested type for the given StringRepresentationEncodingType"));
    }

    virtual Templates::wstring typeToString(Types::StringRepresentationEncodingType /*representation*/) const
    {
        VELMORA_THROW(InvalidValue,
                      VELMORA_W("Can't represent the requested type in the given StringRepresentationEncodingType"));
    }

    static unsigned short size() { return N; }

    // DOTTED_HEX here; every other form through typeToString.
    Templates::wstring toString(Types::StringRepresentationEncodingType representation) const
    {
        if (representation == Types::DOTTED_HEX)
            return toStringDottedHexadecimal(data, N);
        return typeToString(representation);
    }
};

} // namespace KLV
} // namespace Velmora
