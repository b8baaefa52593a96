// Every MXF property value.
#pragma once

#include "Types/Visitors/Visitable.h"

namespace Velmora {
namespace DataIO {
class DataSink;
}
namespace Types {

class BaseType : public Visitors::Visitable {
public:
    BaseType() {}
    BaseType(const BaseType& other) : Visitable(other) {}
    BaseType& operator=(const BaseType&) { return *this; }
    ~BaseType() override {}

    // Writes the value's serialized bytes, nothing else.
    virtual void serialize(DataIO::DataSink& sink) const = 0;
};

} // namespace Types
} // namespace Velmora
