#include "DataIO/ChainDataSinkAdapter.h"

#include "DataIO/BlockFactory.h"
#include "DataIO/Chain.h"
#include "DataIO/Slice.h"

#include <cstring>

namespace Velmora {
namespace DataIO {

ChainDataSinkAdapter::ChainDataSinkAdapter(BlockFactory& factory, Chain& chain, unsigned long long position,
                                           unsigned long long blockSize)
    : factory_(factory), chain_(chain), position_(position), blockSize_(blockSize == 0 ? 1 : blockSize),
      used_(blockSize_)
{
}

ChainDataSinkAdapter::~ChainDataSinkAdapter() {}

void ChainDataSinkAdapter::write(const unsigned char* buffer, unsigned long long howMuch)
{
    if (howMuch == 0)
        return;
    unsigned long long offset = used_;
    if (howMuch > blockSize_ || used_ > blockSize_ - howMuch) {
        BlockHolder fresh = factory_.create(howMuch > blockSize_ ? howMuch : blockSize_);
        block_ = fresh;
        used_ = 0;
        offset = 0;
    }
    Block* block = block_.block();
    std::memcpy(block->data() + offset, buffer, howMuch);
    // The new slice continues the one over this block's earlier bytes and
    // merges into it, unless something else was appended in between.
    chain_.push_back(Templates::auto_ptr<Slice>(new Slice(block, offset, howMuch)));
    used_ += howMuch;
    position_ += howMuch;
}

} // namespace DataIO
} // namespace Velmora
