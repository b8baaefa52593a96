#include "Types/SimpleDataType.h"

#include "DataIO/DataSink.h"

namespace Velmora {
namespace Types {

void SimpleDataType::serialize(DataIO::DataSink& sink) const
{
    unsigned long long size = serializedSize();
    // An empty value may have no buffer at all.
    if (size != 0)
        sink.write(rawBuffer(), size);
}

} // namespace Types
} // namespace Velmora
