#include "Types/Visitors/SerializationVisitor.h"

#include "Types/Detail/VectorSink.h"
#include "Types/SimpleDataType.h"

namespace Velmora {
namespace Types {
namespace Visitors {

void SerializationVisitor::visitSimpleDataType(const SimpleDataType& value)
{
    // serialize writes every byte of a value, also of one larger than its
    // 16-bit size can state.
    Detail::VectorSink sink(*bytes_);
    value.serialize(sink);
}

void SerializationVisitor::visitCollection(const Collection&) {}

} // namespace Visitors
} // namespace Types
} // namespace Velmora
