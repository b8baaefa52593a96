#include "Metadata/Structural/NullValues.h"

#include "Metadata/MetadataConstants_impl.h"

namespace Velmora {
namespace Metadata {
namespace Structural {
namespace NullValues {

namespace {

const unsigned char nullUMID64Bytes[64] = {};
VELMORA_METADATA_CONSTANT const Types::UMID64 nullUMID64Value(nullUMID64Bytes);

} // namespace

const Types::UMID64& nullUMID64() { return nullUMID64Value; }

} // namespace NullValues
} // namespace Structural
} // namespace Metadata
} // namespace Velmora
