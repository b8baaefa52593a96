/*
 * Supplies three fixed 16-byte universal labels, each built from a byte table private to this file
 * and handed out by const reference.
 */
#include "SetLabels_impl.h"

namespace Velmora {
namespace Metadata {
namespace Detail {

namespace {
const unsigned char INSTANCE_UID[16] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x01,
                                        0x01, 0x01, 0x15, 0x02, 0x00, 0x00, 0x00, 0x00};
const unsigned char PACKAGES[16] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x02,
                                    0x06, 0x01, 0x01, 0x04, 0x05, 0x01, 0x00, 0x00};
const unsigned char EXTENDED_CLIP_ID[16] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x07,
                                            0x01, 0x01, 0x15, 0x09, 0x00, 0x00, 0x00, 0x00};
} // namespace

const Types::UniversalLabel& instanceUIDLabel()
{
    // Built on the first call, so other static initializers may use it whatever the order of
    // initialization; later calls return the same object.
    static const Types::UniversalLabel label(INSTANCE_UID);
    return label;
}

const Types::UniversalLabel& packagesLabel()
{
    static const Types::UniversalLabel label(PACKAGES);
    return label;
}

const Types::UniversalLabel& extendedClipIDLabel()
{
    static const Types::UniversalLabel label(EXTENDED_CLIP_ID);
    return label;
}

} // namespace Detail
} // namespace Metadata
} // namespace Velmora
