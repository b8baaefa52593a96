// The stream helpers against a plain byte vector. Bytes 0 to 3 choose the
// alignment and buffer of a BufferAlignDataSource, the slicing of the
// stream, and seed the operation sequences; the rest is the stream.
// - BufferAlignDataSource answers reads, skips, seeks and discards as the
//   vector does, and repositions its source only to multiples of the
//   alignment.
// - SliceSourceTee hands out the stream in order and gives its sink exactly
//   the bytes it read or skipped.
// - Chain pushes, erases, makeSlice, chopBegin and chopEnd keep the chain's
//   bytes equal to a vector changed the same way.
#include "../FuzzSupport.h"

#include "DataIO/BufferAlignDataSource.h"
#include "DataIO/BufferSliceSource.h"
#include "DataIO/Chain.h"
#include "DataIO/Memory/MemoryBlockFactory.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "DataIO/SliceSourceTee.h"
#include "Exceptions/Exceptions.h"
#include "Templates/SharedPtr.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

using namespace Velmora;
using namespace Velmora::DataIO;
using SlicePtr = Templates::auto_ptr<Slice>;
using Bytes = std::vector<uint8_t>;

namespace {

using FuzzSupport::Steps;

// A memory source that checks how the aligned wrapper uses it.
class WatchedSource : public RandomAccessDataSource {
public:
    // The alignment must not be zero, since read and seek take remainders by it.
    WatchedSource(const uint8_t* data, size_t size, unsigned alignment, unsigned bufferSize)
        : memory_(data, size), alignment_(alignment), bufferSize_(bufferSize)
    {
    }
    unsigned long long absoluteOffset() const override { return memory_.absoluteOffset(); }
    bool endOfStream() const override { return memory_.endOfStream(); }
    unsigned long long remaining() const override { return memory_.remaining(); }
    // A read is a whole number of alignment units, or a buffer refill.
    unsigned long long read(unsigned char* buffer, unsigned long long n) override
    {
        // With alignment 8, a 15 byte buffer and 100 bytes left, reads of 8, 16 or 15 pass and 10
        // fails. With 4 bytes left, a refill must ask for exactly 4.
        FUZZ_CHECK(n % alignment_ == 0 || n == std::min<unsigned long long>(remaining(), bufferSize_));
        return memory_.read(buffer, n);
    }
    unsigned long long skip(unsigned long long) override
    {
        // A negated string literal is false, so any call fails the check, and the text says why.
        FUZZ_CHECK(!"the wrapper seeks instead");
        return 0;
    }
    void discard() override { FUZZ_CHECK(!"the wrapper seeks instead"); }
    unsigned long long seek(unsigned long long position) override
    {
        FUZZ_CHECK(position % alignment_ == 0);
        return memory_.seek(position);
    }

private:
    Memory::MemoryDataSource memory_;
    unsigned alignment_, bufferSize_;
};

unsigned long long amount(Steps& steps, size_t size) { return FuzzSupport::amount(steps, size, 300); }

// Runs up to 48 random operations on the wrapper and on a plain position, and compares results and
// state after each one. The position stays within the stream, so size - position cannot wrap.
void aligned(const uint8_t* data, size_t size, uint8_t config, uint8_t seed)
{
    static const unsigned alignments[] = {1, 2, 3, 8, 16, 512};
    static const unsigned buffers[] = {0, 1, 7, 15, 64, 511, 4096};
    // One byte picks both: config 15 gives alignment 8 and buffer 7, a valid pair, while config 9
    // gives alignment 8 and buffer 1, which must be refused.
    const unsigned alignment = alignments[config % 6], bufferSize = buffers[(config / 6) % 7];
    WatchedSource source(data, size, alignment, bufferSize);
    // The buffer must hold at least alignment - 1 bytes, so 16 goes with 15 but not with 7.
    // Alignment 1 works with no buffer at all.
    const bool valid = !(bufferSize == 0 && alignment != 1) && alignment - 1 <= bufferSize;
    std::unique_ptr<BufferAlignDataSource> wrapper;
    try {
        wrapper.reset(new BufferAlignDataSource(source, alignment, bufferSize));
    } catch (const Exceptions::InvalidValue&) {
        // Checked both ways: a valid pair must not throw, and the check after the try block fails
        // if an invalid one is accepted.
        FUZZ_CHECK(!valid);
        return;
    }
    FUZZ_CHECK(valid);
    unsigned long long position = 0;
    Steps steps(seed, 7);
    Bytes got;
    for (int i = 0; i < 48; ++i) {
        const unsigned long long n = amount(steps, size);
        switch (steps.next() % 5) {
        case 0:
        case 1: {
            // The cap lets a read run past the end while keeping the buffer small. For 10 bytes at
            // position 7, a request of 300 becomes 12 and must return 3.
            const size_t want = static_cast<size_t>(std::min<unsigned long long>(n, size + 2));
            // The fill makes a byte that the wrapper counts but does not write differ from the
            // stream, unless the stream has 0xA5 there.
            got.assign(want, 0xA5);
            const unsigned long long read = wrapper->read(got.data(), want);
            FUZZ_CHECK(read == std::min<unsigned long long>(want, size - position));
            FUZZ_CHECK(std::equal(got.begin(), got.begin() + read, data + position));
            position += read;
            break;
        }
        case 2: {
            const unsigned long long expected = std::min<unsigned long long>(n, size - position);
            FUZZ_CHECK(wrapper->skip(n) == expected);
            position += expected;
            break;
        }
        case 3:
            // A seek beyond the end is expected to stop at the end and to return that position.
            position = std::min<unsigned long long>(n, size);
            FUZZ_CHECK(wrapper->seek(n) == position);
            break;
        default:
            wrapper->discard();
            position = size;
            break;
        }
        FUZZ_CHECK(wrapper->absoluteOffset() == position && wrapper->remaining() == size - position);
        FUZZ_CHECK(wrapper->endOfStream() == (position == size));
    }
}

// The stream as a closed queue of slices of 1 to 8 bytes, in one block.
Templates::SharedPtr<SliceSource> queueOf(BlockHolder& block, size_t size, uint8_t slicing)
{
    BufferSliceSource* queue = new BufferSliceSource();
    Templates::SharedPtr<SliceSource> shared(queue, true);
    for (size_t at = 0, i = 0; at < size; ++i) {
        // The size cycle has five steps and the block choice below seven, so the pattern repeats
        // only after 35 slices. With slicing 0x05 the sizes start 6, 3, 2, 1, 1, and the first and
        // third slices get their own block.
        size_t n = std::min<size_t>(1 + ((slicing >> (i % 5)) & 7), size - at);
        // Every other run in a block of its own, so pieces do not all merge.
        if ((slicing >> (i % 7)) & 1) {
            // This holder ends with the iteration, so the code relies on the queued slice to keep
            // its block alive.
            BlockHolder own(Memory::MemoryBlockFactory::instance().create(n));
            std::memcpy(own.block()->data(), block.block()->data() + at, n);
            queue->write(SlicePtr(new Slice(own.block(), 0, n)));
        } else {
            queue->write(SlicePtr(new Slice(block.block(), at, n)));
        }
        at += n;
    }
    queue->close();
    return shared;
}

// Flattens the chain and also checks that its own byte count agrees with its slices, so each
// comparison in chains covers both.
Bytes bytesOf(const Chain& chain)
{
    Bytes out;
    for (Chain::const_iterator it = chain.begin(); it != chain.end(); ++it)
        out.insert(out.end(), (*it)->begin(), (*it)->end());
    FUZZ_CHECK(out.size() == chain.data_size());
    return out;
}

void tee(BlockHolder& block, const uint8_t* data, size_t size, uint8_t slicing, uint8_t seed)
{
    BufferSliceSource recorded;
    // An odd seed attaches the sink, an even one runs without. The sink is declared before the tee
    // so that it outlives the tee's pointer to it.
    SliceSourceTee tee(queueOf(block, size, slicing), (seed & 1) ? &recorded : nullptr);
    Steps steps(seed, 7);
    Bytes delivered;
    for (int i = 0; i < 64 && !tee.endOfStream(); ++i) {
        FUZZ_CHECK(tee.absoluteOffset() == delivered.size());
        const unsigned long long n = amount(steps, size);
        if (steps.next() % 3 == 0) {
            const unsigned long long skipped = tee.skip(n);
            // Checked before use, because skipped then bounds the range copied from data. A skip
            // returns only a count, so its bytes are taken from there.
            FUZZ_CHECK(skipped == std::min<unsigned long long>(n, size - delivered.size()));
            delivered.insert(delivered.end(), data + delivered.size(), data + delivered.size() + skipped);
        } else {
            SlicePtr slice = tee.read(n);
            delivered.insert(delivered.end(), slice->begin(), slice->end());
        }
    }
    // The size comparison comes first and keeps std::equal from running past data. The loop may
    // stop after 64 operations with bytes left, so the full length is demanded only at the end of
    // the stream.
    FUZZ_CHECK(delivered.size() <= size && std::equal(delivered.begin(), delivered.end(), data));
    if (tee.endOfStream())
        FUZZ_CHECK(delivered.size() == size);
    if (seed & 1) {
        // The sink must hold skipped bytes as well as read ones, since delivered counts both.
        FUZZ_CHECK(recorded.accessible() == delivered.size());
        Bytes copy;
        while (recorded.accessible()) {
            SlicePtr slice = recorded.read(1);
            copy.insert(copy.end(), slice->begin(), slice->end());
        }
        FUZZ_CHECK(copy == delivered);
    }
}

// A slice over bytes [at, at + n) of the shared block.
SlicePtr piece(BlockHolder& block, size_t size, Steps& steps)
{
    // The start lies inside the block and the length may be anything up to its end, zero included:
    // for size 10 and start 7 it is 0 to 3. An empty block gives an empty slice without drawing
    // steps.
    const size_t at = size ? steps.next() % size : 0;
    const size_t n = size ? steps.next() % (size - at + 1) : 0;
    return SlicePtr(new Slice(block.block(), at, n));
}

// Applies 40 random operations to two chains and to two deques of bytes. Some move bytes from one
// chain to the other, so both pairs are compared after every turn.
void chains(BlockHolder& block, size_t size, uint8_t seed)
{
    Chain chain, other;
    std::deque<uint8_t> model, otherModel;
    Steps steps(seed, 7);
    for (int i = 0; i < 40; ++i) {
        switch (steps.next() % 9) {
        case 0: {
            SlicePtr s = piece(block, size, steps);
            // Copied while s still holds the slice, as push_back may take it over from the
            // auto_ptr.
            model.insert(model.end(), s->begin(), s->end());
            chain.push_back(s);
            break;
        }
        case 1: {
            SlicePtr s = piece(block, size, steps);
            model.insert(model.begin(), s->begin(), s->end());
            chain.push_front(s);
            break;
        }
        case 2: {
            SlicePtr s = piece(block, size, steps);
            otherModel.insert(otherModel.end(), s->begin(), s->end());
            other.push_back(s);
            break;
        }
        case 3:
            if (steps.next() % 2) {
                model.insert(model.end(), otherModel.begin(), otherModel.end());
                chain.push_back(other);
            } else {
                // The inserted bytes keep their own order, so the whole of other goes in front
                // unreversed.
                model.insert(model.begin(), otherModel.begin(), otherModel.end());
                chain.push_front(other);
            }
            FUZZ_CHECK(other.empty() && other.data_size() == 0);
            otherModel.clear();
            break;
        case 4: {
            // An empty chain has no slice to erase and would make the slice count below a zero
            // divisor.
            if (chain.empty())
                break;
            // Erase the k-th slice.
            const unsigned long long k = steps.next() % chain.slice_count();
            Chain::iterator it = chain.begin();
            unsigned long long before = 0;
            // Turns a slice number into a byte offset: with slices of 4, 2 and 3 bytes and k = 2,
            // before is 6 and the model loses bytes 6 to 8.
            for (unsigned long long j = 0; j < k; ++j, ++it)
                before += (*it)->size();
            SlicePtr erased = chain.erase(it);
            FUZZ_CHECK(std::equal(erased->begin(), erased->end(), model.begin() + before));
            model.erase(model.begin() + before, model.begin() + before + erased->size());
            break;
        }
        case 5: {
            const unsigned long long offset = amount(steps, model.size()), length = amount(steps, model.size());
            SlicePtr s = chain.makeSlice(offset, length);
            // Both ends are clamped to the model: for 10 bytes, offset 7 and length 300 give 7 to
            // 10, and an offset past the end gives an empty slice. Capping the length before the
            // addition keeps the sum from overflowing.
            const size_t from = static_cast<size_t>(std::min<unsigned long long>(offset, model.size()));
            const size_t to = static_cast<size_t>(std::min<unsigned long long>(from + std::min<unsigned long long>(length, model.size()), model.size()));
            FUZZ_CHECK(s->size() == to - from && std::equal(s->begin(), s->end(), model.begin() + from));
            break;
        }
        case 6: {
            const unsigned long long n = amount(steps, model.size());
            const size_t moved = static_cast<size_t>(std::min<unsigned long long>(n, model.size()));
            // The chain gets the unclamped n, so asking for more than it holds must move
            // everything. The bytes go to the back of other: with "ab" chopped and "XY" there, it
            // becomes "XYab".
            chain.chopBegin(n, other);
            otherModel.insert(otherModel.end(), model.begin(), model.begin() + moved);
            model.erase(model.begin(), model.begin() + moved);
            break;
        }
        case 7: {
            const unsigned long long n = amount(steps, model.size());
            const size_t moved = static_cast<size_t>(std::min<unsigned long long>(n, model.size()));
            chain.chopEnd(n, other);
            // Bytes chopped from the end go to the front of other, in their order: "ef" before
            // "XY" gives "efXY".
            otherModel.insert(otherModel.begin(), model.end() - moved, model.end());
            model.erase(model.end() - moved, model.end());
            break;
        }
        default:
            // A further draw gates the clear, which would otherwise empty the chain more often;
            // the remaining draws change nothing.
            if (steps.next() % 4 == 0) {
                chain.clear();
                model.clear();
                FUZZ_CHECK(chain.empty());
            }
            break;
        }
        const Bytes now = bytesOf(chain);
        FUZZ_CHECK(Bytes(model.begin(), model.end()) == now);
        const Bytes otherNow = bytesOf(other);
        FUZZ_CHECK(Bytes(otherModel.begin(), otherModel.end()) == otherNow);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    // Each of the four bytes steers its own part, except seed, which drives the operations of both
    // aligned and tee.
    const uint8_t config = data[0], seed = data[1], slicing = data[2], chainSeed = data[3];
    data += 4;
    size -= 4;
    aligned(data, size, config, seed);
    // One copy of the stream serves both tee and chains, whose slices refer into it, so neither
    // may write to the block.
    BlockHolder block(Memory::MemoryBlockFactory::instance().create(size));
    if (size)
        std::memcpy(block.block()->data(), data, size);
    tee(block, data, size, slicing, seed);
    chains(block, size, chainSeed);
    return 0;
}
