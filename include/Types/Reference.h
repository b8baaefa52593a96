// Base of the strong and weak references: a property value that points to
// another set by the target's instance identifier.
#pragma once

#include "Types/SimpleDataType.h"

namespace Velmora {
namespace Types {

class UUID;

class Reference : public SimpleDataType {
public:
    Reference() {}
    Reference(const Reference& other) : SimpleDataType(other) {}
    Reference& operator=(const Reference&) { return *this; }
    ~Reference() override {}

    // The target's instance identifier, valid as long as the reference lives.
    virtual const UUID& uuid() const = 0;
};

} // namespace Types
} // namespace Velmora
