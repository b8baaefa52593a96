/*
 * Instantiates OpaqueValue and its comparison operators for DataStream, so that other sources can
 * link to them without seeing the template definitions. The constructors and the assignment
 * forward to that base, which holds the data; nothing is added here.
 */
#include "Types/DataStream.h"

#include "Types/Detail/OpaqueValue_impl.h"

namespace Velmora {
namespace Types {

namespace Detail {
template class OpaqueValue<DataStream>;
}
template bool operator==(const Detail::OpaqueValue<DataStream>&, const Detail::OpaqueValue<DataStream>&);
template bool operator<(const Detail::OpaqueValue<DataStream>&, const Detail::OpaqueValue<DataStream>&);

DataStream::DataStream(KLV::Value& value) : OpaqueValue(value) {}

DataStream::DataStream(const unsigned char* data, unsigned int size) : OpaqueValue(data, size) {}

DataStream::DataStream(const DataStream& other) : OpaqueValue(other) {}

const DataStream& DataStream::operator=(const DataStream& other)
{
    OpaqueValue::operator=(other);
    return *this;
}

DataStream::~DataStream() {}

} // namespace Types
} // namespace Velmora
