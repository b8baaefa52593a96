// Scanning direction of a picture: a UInt8 visited as its own class.
// Any byte is accepted; which values a property admits is the dictionary's
// matter.
#pragma once

#include "Types/Integers.h"

namespace Velmora {
namespace Types {

class Orientation : public UInt8 {
public:
    VELMORA_CLASS_ALLOCATION
    explicit Orientation(const unsigned char& value) : UInt8(value) {}
    explicit Orientation(KLV::Value& value) : UInt8(value) {}
    Orientation(const Orientation& other) : UInt8(other) {}
    Orientation& operator=(const Orientation& other)
    {
        UInt8::operator=(other);
        return *this;
    }
    ~Orientation() override {}

    void accept(Visitors::NonConstVisitor& visitor) override;
    void accept(Visitors::Visitor& visitor) const override;
    Templates::auto_ptr<SimpleDataType> clone() const override;
};

} // namespace Types
} // namespace Velmora
