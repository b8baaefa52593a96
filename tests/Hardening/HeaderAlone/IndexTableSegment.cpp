// Only the index segment's header: copies of its unknown items die here.
#include "IndexTables/IndexTableSegment.h"

using namespace Velmora;

unsigned long long unknownBytes(const IndexTables::IndexTableSegment& segment)
{
    Templates::vector<IndexTables::IndexTableSegment::UnknownElement> copy = segment.unknownElements();
    return copy.empty() ? 0 : copy[0].value->serializedSize();
}
