// Base of the fixed-length identifiers: labels, UUIDs and UMIDs.
#pragma once

#include "Templates/Containers.h"
#include "Types/SimpleDataType.h"
#include "Types/StringRepresentationEncodingType.h"

namespace Velmora {
namespace Types {

class UID : public SimpleDataType {
public:
    UID() {}
    UID(const UID& other) : SimpleDataType(other) {}
    UID& operator=(const UID&) { return *this; }
    ~UID() override {}

    // Byte i; throws Exceptions::IndexOutOfBounds outside 0 to size() - 1.
    virtual unsigned char operator[](int index) const = 0;
    virtual unsigned short size() const = 0;
    // Throws Exceptions::InvalidFormat for a form the identifier has not.
    virtual Templates::wstring toString(StringRepresentationEncodingType representation) const = 0;
};

} // namespace Types
} // namespace Velmora
