#include "DataIO/Memory/EmptyBlock.h"

#include "DataIO/Memory/MemoryBlockFactory.h"

namespace Velmora {
namespace DataIO {
namespace Memory {

// Constant-initialised, so that empty slices made by other load-time
// initialisers find it ready.
#if defined(__clang__)
#define VELMORA_CONSTANT_INIT [[clang::require_constant_initialization]]
#elif defined(__GNUC__)
#define VELMORA_CONSTANT_INIT __constinit
#else
#define VELMORA_CONSTANT_INIT
#endif

namespace {
VELMORA_CONSTANT_INIT EmptyBlock theEmptyBlock;
} // namespace

EmptyBlock& EmptyBlock::instance()
{
    return theEmptyBlock;
}

BlockHolder EmptyBlock::create(unsigned long long size)
{
    return MemoryBlockFactory::instance().create(size);
}

} // namespace Memory
} // namespace DataIO
} // namespace Velmora
