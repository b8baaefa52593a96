// Bytes held unchanged, of any length up to 4,294,967,295: read as every
// remaining byte of a value, written back as they are, compared byte-wise.
#pragma once

#include "Types/SimpleDataType.h"

namespace Velmora {
namespace KLV {
class Value;
}
namespace Types {
namespace Detail {
template <typename Derived>
class OpaqueValue;
}

// Byte-wise over all bytes; a shorter prefix orders first.
template <typename D>
bool operator==(const Detail::OpaqueValue<D>& a, const Detail::OpaqueValue<D>& b);
template <typename D>
bool operator<(const Detail::OpaqueValue<D>& a, const Detail::OpaqueValue<D>& b);

namespace Detail {

template <typename Derived>
class OpaqueValue : public SimpleDataType {
public:
    ~OpaqueValue() override;

    void accept(Visitors::NonConstVisitor& visitor) override;
    void accept(Visitors::Visitor& visitor) const override;

    // Writes every byte, also beyond 65535.
    void serialize(DataIO::DataSink& sink) const override;
    // The first byte, null when empty.
    const unsigned char* rawBuffer() const override;
    // Throws Exceptions::InvalidLength "Type size exceeded" above 65535 bytes.
    unsigned short serializedSize() const override;
    Templates::auto_ptr<SimpleDataType> clone() const override;

    // Same pointer as rawBuffer().
    const unsigned char* value() const;

protected:
    // Reads every remaining byte; a value that delivers fewer than it claims
    // throws Exceptions::InvalidLength carrying the bytes read.
    explicit OpaqueValue(KLV::Value& value);
    OpaqueValue(const unsigned char* data, unsigned int size);
    OpaqueValue(const OpaqueValue& other);
    OpaqueValue& operator=(const OpaqueValue& other);

private:
    template <typename D>
    friend bool Types::operator==(const OpaqueValue<D>& a, const OpaqueValue<D>& b);
    template <typename D>
    friend bool Types::operator<(const OpaqueValue<D>& a, const OpaqueValue<D>& b);

    struct Impl;
    Impl* impl_;
};

} // namespace Detail
} // namespace Types
} // namespace Velmora
