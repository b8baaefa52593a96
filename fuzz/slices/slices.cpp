// Sync word search and bit reading over arbitrary bytes cut into arbitrary
// slices. The first four bytes choose the slicing, the sync word, the limits
// and the bit fields; the rest is the stream. Every byte must come out once,
// in order, whatever the slicing.
#include "DataIO/BitSliceReader.h"
#include "DataIO/BufferSliceSource.h"
#include "DataIO/Memory/MemoryBlockFactory.h"
#include "DataIO/SyncWordFinder.h"
#include "Exceptions/Exceptions.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace Velmora::DataIO;
using SlicePtr = Velmora::Templates::auto_ptr<Slice>;

namespace {

// A trap rather than an assert, so the check also holds in builds that define NDEBUG.
void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::vector<uint8_t> bytesOf(const Chain& chain)
{
    std::vector<uint8_t> out;
    for (Chain::const_iterator it = chain.begin(); it != chain.end(); ++it)
        out.insert(out.end(), (*it)->begin(), (*it)->end());
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const uint8_t slicing = data[0], sync = data[1], limits = data[2], bits = data[3];
    const uint8_t* stream = data + 4;
    const size_t length = size - 4;

    // Slices of 1 to 8 bytes, in blocks of their own or sharing one block.
    BufferSliceSource* queue = new BufferSliceSource();
    Velmora::Templates::SharedPtr<SliceSource> shared(queue, true);
    BlockHolder whole(Memory::MemoryBlockFactory::instance().create(length));
    if (length)
        std::memcpy(whole.block()->data(), stream, length);
    const bool oneBlock = slicing & 0x80;
    for (size_t at = 0, i = 0; at < length; ++i) {
        // Sizes follow a cycle of five shifts: slicing 0x06 gives 7, 4, 2, 1, 1 and then 7 again.
        // The shifts reach bits 0 to 6 only, so bit 7, which picks the shared block, does not
        // affect the sizes.
        size_t n = 1 + ((slicing >> (i % 5)) & 7);
        if (n > length - at)
            n = length - at;
        if (oneBlock) {
            queue->write(SlicePtr(new Slice(whole.block(), at, n)));
        } else {
            BlockHolder block(Memory::MemoryBlockFactory::instance().create(n));
            std::memcpy(block.block()->data(), stream + at, n);
            queue->write(SlicePtr(new Slice(block.block(), 0, n)));
        }
        at += n;
    }
    queue->close();

    // Word and mask pairs over four bytes taken lowest first: 0x10000 under 0xFFFFFF matches the
    // bytes 0, 0, 1 and then anything. The zero mask matches any four bytes.
    static const unsigned int words[][2] = {{0x10000, 0xFFFFFF}, {0xB3010000, 0xFFFFFFFF}, {0, 0}, {0x0100, 0xFF00}};
    static const unsigned long long limitTable[] = {0, 1, 3, 17, 1ULL << 36, ~0ULL, ~0ULL - 4, 5};
    const unsigned int word = words[sync & 3][0], mask = words[sync & 3][1];

    BitSliceReader reader(shared);
    SyncWordFinder finder(reader, word, mask);
    Chain collected;
    for (unsigned step = 0; !reader.endOfStream(); ++step) {
        // Bounds the turns, so that a reader which stops advancing traps here instead of looping
        // on.
        require(step <= 4 * length + 8);
        unsigned long long before = reader.absoluteOffset();
        SyncResult result;
        bool found = finder.find(limitTable[(limits + step) % 8], result);
        require(result.found == found);
        // When a word is found, its four bytes are still in the reader after this and are taken by
        // readAligned.
        collected.push_back(result.data);
        if (found) {
            SlicePtr syncBytes = reader.readAligned(4);
            const unsigned char* p = syncBytes->begin();
            unsigned int value = p[0] | p[1] << 8 | p[2] << 16 | static_cast<unsigned int>(p[3]) << 24;
            require(value == result.word && (value & mask) == word);
            collected.push_back(syncBytes);
        }
        // At most 299 bits are asked for, which is 38 bytes, so 40 hold them.
        unsigned char field[40] = {};
        try {
            reader.readBits((bits + step * 7) % 300, field);
        } catch (const Velmora::Exceptions::NotEnoughData&) {
        }
        // Bits read or skipped are not added to collected by hand; the bytes they came from must
        // arrive through readCache, or the comparison at the end falls short.
        reader.skipBits((bits >> 4) + step % 9);
        reader.readCache(collected);
        // A turn that consumed nothing takes one byte, so the loop still moves towards the end.
        if (reader.absoluteOffset() == before && !reader.endOfStream())
            reader.read(1, collected);
    }
    std::vector<uint8_t> out = bytesOf(collected);
    require(out.size() == length && (length == 0 || std::memcmp(out.data(), stream, length) == 0));
    return 0;
}
