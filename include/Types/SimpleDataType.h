// Every value that is not a collection: its serialized bytes are held in one
// piece.
#pragma once

#include "Templates/auto_ptr.h"
#include "Types/BaseType.h"

namespace Velmora {
namespace Types {

class SimpleDataType : public BaseType {
public:
    SimpleDataType() {}
    SimpleDataType(const SimpleDataType& other) : BaseType(other) {}
    SimpleDataType& operator=(const SimpleDataType&) { return *this; }
    ~SimpleDataType() override {}

    // One write of serializedSize() bytes from rawBuffer(). Values that can
    // hold more than 65535 bytes override it to write all of them.
    void serialize(DataIO::DataSink& sink) const override;

    virtual const unsigned char* rawBuffer() const = 0;
    // Throws Exceptions::InvalidLength "Type size exceeded" when the value
    // holds more bytes than the 16-bit count can state.
    virtual unsigned short serializedSize() const = 0;
    virtual Templates::auto_ptr<SimpleDataType> clone() const = 0;
};

} // namespace Types
} // namespace Velmora
