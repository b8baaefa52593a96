// The body of a JPEG 2000 QCD marker segment: Sqcd and the SPqcd bytes, kept
// as read.
#pragma once

#include "Platform/Memory.h"
#include "Types/SimpleDataType.h"

namespace Velmora {
namespace KLV {
class Value;
}
namespace Types {

class DataStream;

const unsigned int MINIMUM_J2KQUANTISATIONDEFAULT_SIZE = 2;
const unsigned int MINIMUM_J2KQUANTISATIONDEFAULT_SPGCD_SIZE = 1;

class J2KQuantisationDefault : public SimpleDataType {
public:
    VELMORA_CLASS_ALLOCATION

    // Every remaining byte of the value: fewer than 2 throw
    // Exceptions::InvalidValue, a value that delivers fewer than it claims or
    // more than 4,294,967,295 bytes throws Exceptions::InvalidLength.
    explicit J2KQuantisationDefault(KLV::Value& source);
    // No SPqcd byte throws Exceptions::InvalidValue.
    J2KQuantisationDefault(unsigned char sqcd, const unsigned char* bytes,
                           unsigned long long sPgcdBufferSize);
    J2KQuantisationDefault(const J2KQuantisationDefault& other);
    const J2KQuantisationDefault& operator=(const J2KQuantisationDefault& other);
    ~J2KQuantisationDefault() override;

    void accept(Visitors::NonConstVisitor& visitor) override;
    void accept(Visitors::Visitor& visitor) const override;
    // Writes every byte, also beyond 65535.
    void serialize(DataIO::DataSink& sink) const override;
    const unsigned char* rawBuffer() const override;
    // Throws Exceptions::InvalidLength "Type size exceeded" above 65535 bytes.
    unsigned short serializedSize() const override;
    Templates::auto_ptr<SimpleDataType> clone() const override;

    unsigned char sqcd() const;
    // The bytes from offset 1 on, made on the first call; valid until the
    // value is destroyed or assigned.
    const DataStream& sPgcd() const;

private:
    friend bool operator==(const J2KQuantisationDefault& a, const J2KQuantisationDefault& b);

    struct Impl;
    Impl* impl_;
};

// Equal sizes and bytes.
bool operator==(const J2KQuantisationDefault& a, const J2KQuantisationDefault& b);

} // namespace Types
} // namespace Velmora
