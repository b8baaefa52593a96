/*
 * Derives an odd body and an even index identifier from one number, so they never collide: 1 gives
 * 1 and 2.
 */
#include "MXFIO/AbstractSIDGenerator.h"

namespace Velmora {
namespace MXFIO {

DefaultSIDGenerator::~DefaultSIDGenerator() {}

unsigned int DefaultSIDGenerator::bodySID(unsigned int n)
{
    return 2U * n - 1U;
}

unsigned int DefaultSIDGenerator::indexSID(unsigned int n)
{
    return 2U * n;
}

} // namespace MXFIO
} // namespace Velmora
