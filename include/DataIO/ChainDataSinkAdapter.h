// A sink that appends what it is given to a chain, packing small writes into
// blocks of a fixed size: the chain gets one slice per block.
#pragma once

#include "DataIO/Block.h"
#include "DataIO/DataSink.h"
#include "Platform/Memory.h"

namespace Velmora {
namespace DataIO {

class BlockFactory;
class Chain;

class ChainDataSinkAdapter : public DataSink {
public:
    VELMORA_CLASS_ALLOCATION

    // Writes land at position (the offset absoluteOffset starts from); a
    // blockSize of 0 counts as 1.
    ChainDataSinkAdapter(BlockFactory& factory, Chain& chain, unsigned long long position,
                         unsigned long long blockSize);
    ChainDataSinkAdapter(const ChainDataSinkAdapter&) = delete;
    ChainDataSinkAdapter& operator=(const ChainDataSinkAdapter&) = delete;
    ~ChainDataSinkAdapter() override;

    void write(const unsigned char* buffer, unsigned long long howMuch) override;
    unsigned long long absoluteOffset() const override { return position_; }

private:
    BlockFactory& factory_;
    Chain& chain_;
    unsigned long long position_;
    unsigned long long blockSize_;
    unsigned long long used_;
    BlockHolder block_;
};

} // namespace DataIO
} // namespace Velmora
