// Small doubles for the slice tests: a block factory that counts its blocks,
// sources that hand out chosen slice sizes, and byte helpers.
#pragma once

#include "DataIO/BlockFactory.h"
#include "DataIO/Chain.h"
#include "DataIO/Slice.h"
#include "DataIO/SliceSource.h"
#include "Templates/SharedPtr.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace SliceTest {

using Bytes = std::vector<unsigned char>;
using Velmora::DataIO::Block;
using Velmora::DataIO::BlockHolder;
using Velmora::DataIO::Chain;
using Velmora::DataIO::Slice;
using SlicePtr = Velmora::Templates::auto_ptr<Slice>;

// Blocks that report how many of them are alive and which sizes were asked.
class CountingBlockFactory : public Velmora::DataIO::BlockFactory {
public:
    BlockHolder create(unsigned long long size) override;

    int live() const { return live_.load(); }
    std::vector<unsigned long long> sizes() const;

private:
    friend class CountingBlock;
    std::atomic<int> live_{0};
    mutable std::mutex mutex_;
    std::vector<unsigned long long> sizes_;
};

// A shared factory that the test keeps alive (not owned by the pointer).
Velmora::Templates::SharedPtr<Velmora::DataIO::BlockFactory> share(CountingBlockFactory& factory);

// A slice over a fresh block of the factory (the memory factory by default)
// holding bytes.
SlicePtr sliceOf(const Bytes& bytes, Velmora::DataIO::BlockFactory* factory = nullptr);

Bytes bytesOf(const Slice& slice);
Bytes bytesOf(const Chain& chain);
Bytes iota(size_t n, unsigned char first = 0);
Bytes randomBytes(size_t n, unsigned seed);

// Hands out the bytes as slices whose sizes cycle through the pattern, each
// in a block of its own (so that nothing merges) or all in one block.
class PatternSource : public Velmora::DataIO::SliceSource {
public:
    PatternSource(const Bytes& bytes, std::vector<unsigned long long> pattern, bool oneBlock = false,
                  Velmora::DataIO::BlockFactory* factory = nullptr);
    ~PatternSource() override;

    SlicePtr read(unsigned long long howMuch) override;
    unsigned long long absoluteOffset() const override { return position_; }
    bool endOfStream() const override { return position_ == bytes_.size(); }
    unsigned long long skip(unsigned long long howMuch) override;

    int reads() const { return reads_; }

private:
    Bytes bytes_;
    std::vector<unsigned long long> pattern_;
    Velmora::DataIO::BlockFactory* factory_;
    Block* whole_;
    size_t next_ = 0;
    unsigned long long position_ = 0;
    int reads_ = 0;
};

// An owning shared pointer to a source, as readers take them.
template <typename S>
Velmora::Templates::SharedPtr<Velmora::DataIO::SliceSource> own(S* source)
{
    return Velmora::Templates::SharedPtr<Velmora::DataIO::SliceSource>(source, true);
}

} // namespace SliceTest
