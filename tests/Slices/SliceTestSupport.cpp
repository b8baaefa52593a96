/*
 * Implements the blocks, sources and byte helpers behind the slice tests. A CountingBlockFactory
 * records each size asked for, and its blocks raise live_ when built and lower it when destroyed,
 * so a leaked reference shows as a count above zero. PatternSource cuts a fixed byte string into
 * slices of chosen sizes, built through sliceOf or over one shared block. The factory must outlive
 * its blocks, since each block keeps a reference to it.
 */
#include "SliceTestSupport.h"

#include "DataIO/Memory/MemoryBlockFactory.h"

#include <cstring>
#include <random>

namespace SliceTest {

class CountingBlock : public Block {
public:
    // Size zero still allocates one byte, while size() reports the zero that was asked for.
    CountingBlock(CountingBlockFactory& factory, unsigned long long size)
        : factory_(factory), bytes_(new unsigned char[size ? size : 1]), size_(size)
    {
        ++factory_.live_;
    }

    const unsigned char* data() const override { return bytes_; }
    unsigned char* data() override { return bytes_; }
    unsigned long long size() const override { return size_; }
    int addRef() override { return ++count_; }
    int release() override
    {
        // The count is kept in a local variable because the member is gone after delete this.
        int count = --count_;
        if (count == 0)
            delete this;
        return count;
    }
    // Blocks made from this block go through the same factory, so they are recorded and counted
    // too.
    BlockHolder create(unsigned long long size) override { return factory_.create(size); }

protected:
    ~CountingBlock() override
    {
        delete[] bytes_;
        --factory_.live_;
    }

private:
    CountingBlockFactory& factory_;
    unsigned char* bytes_;
    unsigned long long size_;
    // Starts at 1 for the creator's reference, which the BlockHolder takes over; adding another
    // would keep the block alive forever.
    std::atomic<int> count_{1};
};

BlockHolder CountingBlockFactory::create(unsigned long long size)
{
    {
        // The lock protects only the size list; the live count is atomic and needs none.
        std::lock_guard<std::mutex> lock(mutex_);
        sizes_.push_back(size);
    }
    return BlockHolder(new CountingBlock(*this, size));
}

std::vector<unsigned long long> CountingBlockFactory::sizes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy made under the lock, so callers can walk it while further blocks are created.
    return sizes_;
}

Velmora::Templates::SharedPtr<Velmora::DataIO::BlockFactory> share(CountingBlockFactory& factory)
{
    // false means that the pointer never deletes the factory, which belongs to the test.
    return Velmora::Templates::SharedPtr<Velmora::DataIO::BlockFactory>(&factory, false);
}

SlicePtr sliceOf(const Bytes& bytes, Velmora::DataIO::BlockFactory* factory)
{
    if (!factory)
        factory = &Velmora::DataIO::Memory::MemoryBlockFactory::instance();
    BlockHolder holder(factory->create(bytes.size()));
    // An empty vector may return a null data pointer, which memcpy must not get even for zero
    // bytes.
    if (!bytes.empty())
        std::memcpy(holder.block()->data(), bytes.data(), bytes.size());
    // The holder gives up its reference on return; from then on the slice's own reference keeps
    // the block alive.
    return SlicePtr(new Slice(holder.block(), 0, bytes.size()));
}

Bytes bytesOf(const Slice& slice)
{
    return Bytes(slice.begin(), slice.end());
}

Bytes bytesOf(const Chain& chain)
{
    Bytes out;
    for (Chain::const_iterator it = chain.begin(); it != chain.end(); ++it)
        out.insert(out.end(), (*it)->begin(), (*it)->end());
    return out;
}

Bytes iota(size_t n, unsigned char first)
{
    Bytes out(n);
    // Values wrap after 255: iota(3, 254) gives 254, 255, 0.
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<unsigned char>(first + i);
    return out;
}

Bytes randomBytes(size_t n, unsigned seed)
{
    // The standard fixes this engine's sequence, so a seed gives the same bytes on every platform.
    std::mt19937 engine(seed);
    Bytes out(n);
    for (auto& b : out)
        b = static_cast<unsigned char>(engine());
    return out;
}

PatternSource::PatternSource(const Bytes& bytes, std::vector<unsigned long long> pattern, bool oneBlock,
                             Velmora::DataIO::BlockFactory* factory)
    : bytes_(bytes), pattern_(std::move(pattern)), factory_(factory), whole_(nullptr)
{
    if (!factory_)
        factory_ = &Velmora::DataIO::Memory::MemoryBlockFactory::instance();
    if (oneBlock) {
        BlockHolder holder(factory_->create(bytes_.size()));
        if (!bytes_.empty())
            std::memcpy(holder.block()->data(), bytes_.data(), bytes_.size());
        // Takes the reference over from the holder; the destructor gives it back. Slices already
        // handed out keep the block alive on their own.
        whole_ = holder.release();
    }
}

PatternSource::~PatternSource()
{
    if (whole_)
        whole_->release();
}

SlicePtr PatternSource::read(unsigned long long)
{
    ++reads_;
    // The requested size is ignored and the pattern alone decides. It must not be empty, since its
    // size is the divisor.
    unsigned long long n = pattern_[next_++ % pattern_.size()];
    // Cuts the last slice: 10 bytes with pattern {4} give 4, 4 and 2, and every later read gives
    // an empty slice.
    if (n > bytes_.size() - position_)
        n = bytes_.size() - position_;
    SlicePtr slice;
    if (whole_)
        slice.reset(new Slice(whole_, position_, n));
    else
        slice = sliceOf(Bytes(bytes_.begin() + position_, bytes_.begin() + position_ + n), factory_);
    position_ += n;
    return slice;
}

unsigned long long PatternSource::skip(unsigned long long howMuch)
{
    // Moves only the position. The pattern does not advance, so the next read uses the size that
    // was due anyway.
    unsigned long long n = howMuch < bytes_.size() - position_ ? howMuch : bytes_.size() - position_;
    position_ += n;
    return n;
}

} // namespace SliceTest
