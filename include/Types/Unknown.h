// Bytes of a value whose type the reader cannot tell, kept to be written back.
#pragma once

#include "Platform/Memory.h"
#include "Types/Detail/OpaqueValue.h"

namespace Velmora {
namespace Types {

class Unknown : public Detail::OpaqueValue<Unknown> {
public:
    VELMORA_CLASS_ALLOCATION
    // Takes every remaining byte of the value.
    explicit Unknown(KLV::Value& value);
    Unknown(const unsigned char* data, unsigned int size);
    Unknown(const Unknown& other);
    const Unknown& operator=(const Unknown& other);
    ~Unknown() override;
};

} // namespace Types
} // namespace Velmora
