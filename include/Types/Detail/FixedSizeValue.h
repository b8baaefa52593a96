// Storage, copying and dispatch shared by the values of a fixed byte size.
// The object holds one pointer to a buffer of Storage bytes whose first
// Bytes bytes are the serialized MXF form; accessors convert from them.
#pragma once

#include "Types/SimpleDataType.h"

namespace Velmora {
namespace KLV {
class Value;
}
namespace Types {
namespace Detail {

template <typename Derived, unsigned short Bytes, unsigned short Storage = Bytes>
class FixedSizeValue : public SimpleDataType {
public:
    ~FixedSizeValue() override;

    // Calls the visitor's overload for Derived.
    void accept(Visitors::NonConstVisitor& visitor) override;
    void accept(Visitors::Visitor& visitor) const override;

    const unsigned char* rawBuffer() const override;
    unsigned short serializedSize() const override;
    // A new Derived with the same bytes.
    Templates::auto_ptr<SimpleDataType> clone() const override;

protected:
    // Storage bytes, all 0.
    FixedSizeValue();
    // Reads exactly Bytes bytes; a short value throws Exceptions::InvalidLength.
    explicit FixedSizeValue(KLV::Value& value);
    FixedSizeValue(const FixedSizeValue& other);
    FixedSizeValue& operator=(const FixedSizeValue& other);

    unsigned char* bytes() { return bytes_; }
    const unsigned char* bytes() const { return bytes_; }

private:
    unsigned char* bytes_;
};

} // namespace Detail
} // namespace Types
} // namespace Velmora
