// Makes blocks of a given size.
#pragma once

#include "DataIO/Block.h"

namespace Velmora {
namespace DataIO {

class BlockFactory {
public:
    BlockFactory() {}
    BlockFactory(const BlockFactory&) {}
    BlockFactory& operator=(const BlockFactory&) { return *this; }
    virtual ~BlockFactory() {}

    // A block of size bytes with a count of 1, owned by the returned holder.
    // Its bytes are not initialised.
    virtual BlockHolder create(unsigned long long size) = 0;
};

} // namespace DataIO
} // namespace Velmora
