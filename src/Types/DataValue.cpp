/*
 * Makes DataValue a type of its own on top of OpaqueValue, whose members and comparisons are
 * explicitly instantiated here for other sources to link against. Construction, copying and
 * assignment are all passed on to the base.
 */
#include "Types/DataValue.h"

#include "Types/Detail/OpaqueValue_impl.h"

namespace Velmora {
namespace Types {

namespace Detail {
template class OpaqueValue<DataValue>;
}
template bool operator==(const Detail::OpaqueValue<DataValue>&, const Detail::OpaqueValue<DataValue>&);
template bool operator<(const Detail::OpaqueValue<DataValue>&, const Detail::OpaqueValue<DataValue>&);

DataValue::DataValue(KLV::Value& value) : OpaqueValue(value) {}

DataValue::DataValue(const unsigned char* data, unsigned int size) : OpaqueValue(data, size) {}

DataValue::DataValue(const DataValue& other) : OpaqueValue(other) {}

const DataValue& DataValue::operator=(const DataValue& other)
{
    OpaqueValue::operator=(other);
    return *this;
}

DataValue::~DataValue() {}

} // namespace Types
} // namespace Velmora
