/*
 * Keeps one 32-byte UMID made of zero bytes and hands it out by const reference, so callers share
 * a single object.
 */
#include "Metadata/Structural/DistiguishedValue.h"

#include "Metadata/MetadataConstants_impl.h"

namespace Velmora {
namespace Metadata {
namespace Structural {
namespace DistiguishedValue {

namespace {

const unsigned char nullUMID32Bytes[32] = {};
VELMORA_METADATA_CONSTANT const Types::UMID32 nullUMID32Value(nullUMID32Bytes);

} // namespace

const Types::UMID32& nullUMID32() { return nullUMID32Value; }

} // namespace DistiguishedValue
} // namespace Structural
} // namespace Metadata
} // namespace Velmora
