// The MXF Boolean: one byte kept as read, true whenever it is not 0.
// Comparisons use the truth value, so 01 equals FF.
#pragma once

#include "Platform/Memory.h"
#include "Types/Detail/NumericValue.h"

namespace Velmora {
namespace Types {

class Boolean : public Detail::NumericValue<Boolean, bool> {
public:
    VELMORA_CLASS_ALLOCATION
    // Stores 1 for true, 0 for false.
    explicit Boolean(bool value) : NumericValue(value) {}
    explicit Boolean(KLV::Value& value) : NumericValue(value) {}
    Boolean(const Boolean& other) : NumericValue(other) {}
    Boolean& operator=(const Boolean& other)
    {
        NumericValue::operator=(other);
        return *this;
    }
    ~Boolean() override {}
};

} // namespace Types
} // namespace Velmora
