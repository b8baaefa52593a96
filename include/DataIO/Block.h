// A reference-counted run of bytes of fixed size, and the holder of one
// reference to it.
#pragma once

#include "Platform/Memory.h"

namespace Velmora {
namespace DataIO {

class BlockHolder;

class Block {
public:
    Block() = default;
    Block(const Block&) {}
    Block& operator=(const Block&) { return *this; }

    virtual const unsigned char* data() const = 0;
    virtual unsigned char* data() = 0;
    virtual unsigned long long size() const = 0;
    // Both return the new count; the last release destroys the block.
    virtual int addRef() = 0;
    virtual int release() = 0;
    // A new block of size bytes from the factory that made this one.
    virtual BlockHolder create(unsigned long long size) = 0;

protected:
    // A block is destroyed only through its own release.
    virtual ~Block() {}
};

// Owns one reference to its block (which may be null).
class BlockHolder {
public:
    VELMORA_CLASS_ALLOCATION

    // Takes over a reference the caller already holds.
    explicit BlockHolder(Block* block = nullptr) : block_(block) {}
    BlockHolder(const BlockHolder& other) : block_(other.block_)
    {
        if (block_)
            block_->addRef();
    }
    BlockHolder& operator=(const BlockHolder& other)
    {
        if (this != &other) {
            if (other.block_)
                other.block_->addRef();
            if (block_)
                block_->release();
            block_ = other.block_;
        }
        return *this;
    }
    ~BlockHolder()
    {
        if (block_)
            block_->release();
    }

    Block* block() { return block_; }
    const Block* block() const { return block_; }

    // Hands the reference to the caller and empties the holder.
    Block* release()
    {
        Block* block = block_;
        block_ = nullptr;
        return block;
    }

private:
    Block* block_;
};

} // namespace DataIO
} // namespace Velmora
