#include "Types/UMID32.h"

#include "Types/Detail/FixedIdentifier_impl.h"

#include <cstring>

namespace Velmora {
namespace Types {

namespace Detail {
template class FixedIdentifier<UMID32, 32, UID>;
}

struct UMID32::Impl : public KLV::FixedLengthIdentificationType<32> {
    Impl() {}
    explicit Impl(const unsigned char* bytes) { std::memcpy(data, bytes, 32); }
    explicit Impl(KLV::Value& value) : FixedLengthIdentificationType<32>(value) {}
    ~Impl() override {}

    void loadFromString(const unsigned short* text, StringRepresentationEncodingType representation) override
    {
        switch (representation) {
        case DOTTED_HEX:
            KLV::loadFromStringDottedHexadecimal(text, data, 32);
            return;
        case HEXADECIMAL:
        case NATURAL:
            KLV::loadFromStringHexadecimal(text, data, 32);
            return;
        default:
            VELMORA_THROW(
                InvalidFormat,
                VELMORA_W("Don't know how to initialize UMID32 in the given string representation format"));
        }
    }

    Templates::wstring typeToString(StringRepresentationEncodingType representation) const override
    {
        if (representation != HEXADECIMAL && representation != NATURAL)
            VELMORA_THROW(
                InvalidFormat,
                VELMORA_W("Don't know how to represent UMID32 in the given string representation format"));
        return KLV::toStringHexadecimal(data, 32);
    }

    static Impl* parse(const unsigned short* text, StringRepresentationEncodingType representation)
    {
        Templates::auto_ptr<Impl> impl(new Impl);
        impl->loadFromString(text, representation);
        return impl.release();
    }
};

UMID32::UMID32(const unsigned char* bytes) : FixedIdentifier(new Impl(bytes)) {}

UMID32::UMID32(KLV::Value& value) : FixedIdentifier(new Impl(value)) {}

UMID32::UMID32(const unsigned short* text, StringRepresentationEncodingType representation)
    : FixedIdentifier(Impl::parse(text, representation))
{
}

UMID32::UMID32(const UMID32& other) : FixedIdentifier(new Impl(other.rawBuffer())) {}

UMID32& UMID32::operator=(const UMID32& other)
{
    FixedIdentifier::operator=(other);
    return *this;
}

UMID32::~UMID32() {}

} // namespace Types
} // namespace Velmora
