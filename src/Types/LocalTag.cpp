#include "Types/LocalTag.h"

#include "Types/Detail/FixedIdentifier_impl.h"

#include <cstring>

namespace Velmora {
namespace Types {

namespace Detail {
template class FixedIdentifier<LocalTag, 2, SimpleDataType>;
}

struct LocalTag::Impl : public KLV::FixedLengthIdentificationType<2> {
    Impl() {}
    explicit Impl(const unsigned char* bytes) { std::memcpy(data, bytes, 2); }
    explicit Impl(KLV::Value& value) : FixedLengthIdentificationType<2>(value) {}
    ~Impl() override {}

    void loadFromString(const unsigned short* text, StringRepresentationEncodingType representation) override
    {
        switch (representation) {
        case DOTTED_HEX:
            KLV::loadFromStringDottedHexadecimal(text, data, 2);
            return;
        case HEXADECIMAL:
        case NATURAL:
            KLV::loadFromStringHexadecimal(text, data, 2);
            return;
        default:
            VELMORA_THROW(
                InvalidFormat,
                VELMORA_W("Don't know how to initialize LocalTag in the given string representation format"));
        }
    }

    Templates::wstring typeToString(StringRepresentationEncodingType representation) const override
    {
        if (representation != HEXADECIMAL && representation != NATURAL)
            VELMORA_THROW(
                InvalidFormat,
                VELMORA_W("Don't know how to represent LocalTag in the given string representation format"));
        return KLV::toStringHexadecimal(data, 2);
    }

    static Impl* parse(const unsigned short* text, StringRepresentationEncodingType representation)
    {
        Templates::auto_ptr<Impl> impl(new Impl);
        impl->loadFromString(text, representation);
        return impl.release();
    }
};

LocalTag::LocalTag(const unsigned char* const bytes) : FixedIdentifier(new Impl(bytes)) {}

LocalTag::LocalTag(KLV::Value& value) : FixedIdentifier(new Impl(value)) {}

LocalTag::LocalTag(const unsigned short* text, StringRepresentationEncodingType representation)
    : FixedIdentifier(Impl::parse(text, representation))
{
}

LocalTag::LocalTag(const LocalTag& other) : FixedIdentifier(new Impl(other.rawBuffer())) {}

LocalTag& LocalTag::operator=(const LocalTag& other)
{
    FixedIdentifier::operator=(other);
    return *this;
}

LocalTag::~LocalTag() {}

bool LocalTag::isStaticLocalTag() const
{
    return rawBuffer()[0] >= 0x01 && rawBuffer()[0] <= 0x7f;
}

} // namespace Types
} // namespace Velmora
