/*
 * Gives the opaque value template a concrete type for data kept as plain bytes, with construction,
 * copying and assignment left to the OpaqueValue base.
 */
#include "Types/Unknown.h"

#include "Types/Detail/OpaqueValue_impl.h"

namespace Velmora {
namespace Types {

namespace Detail {
template class OpaqueValue<Unknown>;
}
// These operators are free function templates, so instantiating the class above does not produce
// them and they need their own lines.
template bool operator==(const Detail::OpaqueValue<Unknown>&, const Detail::OpaqueValue<Unknown>&);
template bool operator<(const Detail::OpaqueValue<Unknown>&, const Detail::OpaqueValue<Unknown>&);

Unknown::Unknown(KLV::Value& value) : OpaqueValue(value) {}

Unknown::Unknown(const unsigned char* data, unsigned int size) : OpaqueValue(data, size) {}

Unknown::Unknown(const Unknown& other) : OpaqueValue(other) {}

const Unknown& Unknown::operator=(const Unknown& other)
{
    OpaqueValue::operator=(other);
    return *this;
}

Unknown::~Unknown() {}

} // namespace Types
} // namespace Velmora
