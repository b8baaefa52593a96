// A DataValue property: bytes the library does not interpret.
#pragma once

#include "Platform/Memory.h"
#include "Types/Detail/OpaqueValue.h"

namespace Velmora {
namespace Types {

class DataValue : public Detail::OpaqueValue<DataValue> {
public:
    VELMORA_CLASS_ALLOCATION
    // Takes every remaining byte of the value.
    explicit DataValue(KLV::Value& value);
    DataValue(const unsigned char* data, unsigned int size);
    DataValue(const DataValue& other);
    const DataValue& operator=(const DataValue& other);
    ~DataValue() override;
};

} // namespace Types
} // namespace Velmora
