// A DataStream property: bytes the library does not interpret.
#pragma once

#include "Platform/Memory.h"
#include "Types/Detail/OpaqueValue.h"

namespace Velmora {
namespace Types {

class DataStream : public Detail::OpaqueValue<DataStream> {
public:
    VELMORA_CLASS_ALLOCATION
    // Takes every remaining byte of the value.
    explicit DataStream(KLV::Value& value);
    DataStream(const unsigned char* data, unsigned int size);
    DataStream(const DataStream& other);
    const DataStream& operator=(const DataStream& other);
    ~DataStream() override;
};

} // namespace Types
} // namespace Velmora
