#include "Types/UMID64.h"

#include "Types/Detail/FixedIdentifier_impl.h"

#include <cstring>

namespace Velmora {
namespace Types {

namespace Detail {
template class FixedIdentifier<UMID64, 64, UID>;
}

struct UMID64::Impl : public KLV::FixedLengthIdentificationType<64> {
    Impl() {}
    explicit Impl(const unsigned char* bytes) { std::memcpy(data, bytes, 64); }
    explicit Impl(KLV::Value& value) : FixedLengthIdentificationType<64>(value) {}
    ~Impl() override {}

    void loadFromString(const unsigned short* text, StringRepresentationEncodingType representation) override
    {
        switch (representation) {
        case DOTTED_HEX:
            KLV::loadFromStringDottedHexadecimal(text, data, 64);
            return;
        case HEXADECIMAL:
        case NATURAL:
            KLV::loadFromStringHexadecimal(text, data, 64);
            return;
        default:
            VELMORA_THROW(
                InvalidFormat,
                VELMORA_W("Don't know how to initialize UMID64 in the given string representation format"));
        }
    }

    Templates::wstring typeToString(StringRepresentationEncodingType representation) const override
    {
        if (representation != HEXADECIMAL && representation != NATURAL)
            VELMORA_THROW(
                InvalidFormat,
                VELMORA_W("Don't know how to represent UMID64 in the given string representation format"));
        return KLV::toStringHexadecimal(data, 64);
    }

    static Impl* parse(const unsigned short* text, StringRepresentationEncodingType representation)
    {
        Templates::auto_ptr<Impl> impl(new Impl);
        impl->loadFromString(text, representation);
        return impl.release();
    }
};

UMID64::UMID64(const unsigned char* bytes) : FixedIdentifier(new Impl(bytes)) {}

UMID64::UMID64(KLV::Value& value) : FixedIdentifier(new Impl(value)) {}

UMID64::UMID64(const unsigned short* text, StringRepresentationEncodingType representation)
    : FixedIdentifier(Impl::parse(text, representation))
{
}

UMID64::UMID64(const UMID64& other) : FixedIdentifier(new Impl(other.rawBuffer())) {}

UMID64& UMID64::operator=(const UMID64& other)
{
    FixedIdentifier::operator=(other);
    return *this;
}

UMID64::~UMID64() {}

} // namespace Types
} // namespace Velmora
