// The process-wide factory of heap blocks.
#pragma once

#include "DataIO/BlockFactory.h"
#include "Platform/Memory.h"

namespace Velmora {
namespace DataIO {
namespace Memory {

struct MemoryBlockConfig;
template <typename Config>
class BaseMemoryBlock_T;

class MemoryBlockFactory : public BlockFactory {
public:
    VELMORA_CLASS_ALLOCATION

    // Created on the first call, never destroyed.
    static MemoryBlockFactory& instance();

    MemoryBlockFactory(const MemoryBlockFactory& other) : BlockFactory(other) {}
    MemoryBlockFactory& operator=(const MemoryBlockFactory&) { return *this; }

    // A MemoryBlock of size bytes; throws BadAlloc without memory.
    BlockHolder create(unsigned long long size) override;

private:
    MemoryBlockFactory() {}

    template <typename Config>
    friend class BaseMemoryBlock_T;
    // Destroys a block whose last reference went; blocks are not recycled.
    void reuse(BaseMemoryBlock_T<MemoryBlockConfig>* block);
};

} // namespace Memory
} // namespace DataIO
} // namespace Velmora
