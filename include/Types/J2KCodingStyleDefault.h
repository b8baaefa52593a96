// The body of a JPEG 2000 COD marker segment: Scod, SGcod and the SPcod
// bytes, kept as read.
#pragma once

#include "Platform/Memory.h"
#include "Types/SimpleDataType.h"

namespace Velmora {
namespace KLV {
class Value;
}
namespace Types {

class DataStream;

const unsigned int MINIMUM_J2KCODINGSTYLEDEFAULT_SIZE = 10;
const unsigned int MINIMUM_J2KCODINGSTYLEDEFAULT_SPCOD_SIZE = 5;

class J2KCodingStyleDefault : public SimpleDataType {
public:
    VELMORA_CLASS_ALLOCATION

    // Every remaining byte of the value: fewer than 10 throw
    // Exceptions::InvalidValue, a value that delivers fewer than it claims or
    // more than 4,294,967,295 bytes throws Exceptions::InvalidLength.
    explicit J2KCodingStyleDefault(KLV::Value& source);
    // SPcod of fewer than 5 bytes throws Exceptions::InvalidValue.
    J2KCodingStyleDefault(unsigned char scod, unsigned int sGcod, const unsigned char* spcod,
                          unsigned long long spcodBufferSize);
    J2KCodingStyleDefault(const J2KCodingStyleDefault& other);
    const J2KCodingStyleDefault& operator=(const J2KCodingStyleDefault& other);
    ~J2KCodingStyleDefault() override;

    void accept(Visitors::NonConstVisitor& visitor) override;
    void accept(Visitors::Visitor& visitor) const override;
    // Writes every byte, also beyond 65535.
    void serialize(DataIO::DataSink& sink) const override;
    const unsigned char* rawBuffer() const override;
    // Throws Exceptions::InvalidLength "Type size exceeded" above 65535 bytes.
    unsigned short serializedSize() const override;
    Templates::auto_ptr<SimpleDataType> clone() const override;

    unsigned char scod() const;
    unsigned int sGcod() const;
    // The bytes from offset 5 on, made on the first call; valid until the
    // value is destroyed or assigned.
    const DataStream& spcod() const;

private:
    friend bool operator==(const J2KCodingStyleDefault& a, const J2KCodingStyleDefault& b);

    struct Impl;
    Impl* impl_;
};

// Equal sizes and bytes.
bool operator==(const J2KCodingStyleDefault& a, const J2KCodingStyleDefault& b);

} // namespace Types
} // namespace Velmora
