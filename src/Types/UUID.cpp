/*
 * Turns 16 bytes into a UUID value with a dashed text form. Text input goes through
 * parseIdentifier with Impl as its type, and the overrides in Impl choose the KLV routine that
 * fits the representation. Raw bytes, a KLV value or another UUID skip the text path and fill an
 * Impl directly.
 */
#include "Types/UUID.h"

#include "Types/Detail/FixedIdentifier_impl.h"

#include <cstring>

namespace Velmora {
namespace Types {

namespace Detail {
template class FixedIdentifier<UUID, 16, UID>;
}

namespace {
// A "-" follows bytes 3, 5, 7 and 9: groups of 8, 4, 4, 4 and 12 digits.
const unsigned char separators[4] = {3, 5, 7, 9};
} // namespace

struct UUID::Impl : public Detail::IdentifierStorage<16> {
    using IdentifierStorage::IdentifierStorage;

    void loadFromString(const unsigned short* text, StringRepresentationEncodingType representation) override
    {
        switch (representation) {
        case DOTTED_HEX:
            KLV::loadFromStringDottedHexadecimal(text, data, 16);
            return;
        case RFC4122:
        case NATURAL:
            // The last argument is the number of entries in separators and has to follow that
            // array if it changes.
            KLV::loadFromStringRFC4122(text, data, 16, separators, 4);
            return;
        default:
            VELMORA_THROW(
                InvalidFormat,
                VELMORA_W("Don't know how to initialize UUID in the given string representation format"));
        }
    }

    Templates::wstring typeToString(StringRepresentationEncodingType representation) const override
    {
        // Only the dashed form is produced here. DOTTED_HEX ends in the exception, although
        // loadFromString accepts it as input.
        if (representation != RFC4122 && representation != NATURAL)
            VELMORA_THROW(
                InvalidFormat,
                VELMORA_W("Don't know how to represent UUID in the given string representation format"));
        return KLV::toStringRFC4122(data, 16, separators, 4);
    }
};

UUID::UUID(const unsigned char* bytes) : FixedIdentifier(new Impl(bytes)) {}

UUID::UUID(KLV::Value& value) : FixedIdentifier(new Impl(value)) {}

UUID::UUID(const unsigned short* text, StringRepresentationEncodingType representation)
    : FixedIdentifier(Detail::parseIdentifier<Impl>(text, representation))
{
}

UUID::UUID(const UUID& other) : FixedIdentifier(new Impl(other.rawBuffer())) {}

UUID& UUID::operator=(const UUID& other)
{
    FixedIdentifier::operator=(other);
    return *this;
}

UUID::~UUID() {}

} // namespace Types
} // namespace Velmora
