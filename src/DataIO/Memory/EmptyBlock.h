// The one block of size 0, shared by every empty slice. It counts no
// references and is never destroyed by release.
#pragma once

#include "DataIO/Block.h"

namespace Velmora {
namespace DataIO {
namespace Memory {

class EmptyBlock : public Block {
public:
    static EmptyBlock& instance();

    constexpr EmptyBlock() : byte_(0) {}
    ~EmptyBlock() override {}

    // An address inside the instance; no byte behind it may be read.
    const unsigned char* data() const override { return &byte_; }
    unsigned char* data() override { return &byte_; }
    unsigned long long size() const override { return 0; }
    int addRef() override { return 1; }
    int release() override { return 1; }
    BlockHolder create(unsigned long long size) override;

private:
    unsigned char byte_;
};

} // namespace Memory
} // namespace DataIO
} // namespace Velmora
