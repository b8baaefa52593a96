// Helpers of the audio fuzz targets: the input as a queue of slices, a plain
// walk to the first data chunk to check the readers against, and the check.
#pragma once

#include "DataIO/BufferSliceSource.h"
#include "DataIO/Memory/MemoryBlockFactory.h"
#include "Templates/SharedPtr.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace AudioFuzz {

using Bytes = std::vector<uint8_t>;
using SourcePtr = Velmora::Templates::SharedPtr<Velmora::DataIO::SliceSource>;

inline void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Slices of piece bytes (all in one for 0), closed.
inline SourcePtr queueOf(const uint8_t* data, size_t size, size_t piece)
{
    using namespace Velmora::DataIO;
    BufferSliceSource* queue = new BufferSliceSource();
    SourcePtr shared(queue, true);
    if (piece == 0)
        piece = size ? size : 1;
    for (size_t at = 0; at < size; at += piece) {
        size_t n = size - at < piece ? size - at : piece;
        BlockHolder block = Memory::MemoryBlockFactory::instance().create(n);
        std::memcpy(block.block()->data(), data + at, n);
        queue->write(Velmora::Templates::auto_ptr<Slice>(new Slice(block.block(), 0, n)));
    }
    queue->close();
    return shared;
}

// A slicing chosen by the input's first bytes, so seeds need no prefix.
inline size_t pieceOf(const uint8_t* data, size_t size)
{
    unsigned h = 0;
    for (size_t i = 0; i < size && i < 8; ++i)
        h = h * 31 + data[i];
    return 1 + h % 97;
}

inline uint32_t le32(const uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The bytes of the first data chunk of a RIFF WAVE stream, as far as they
// exist; zero bytes between chunks are padding.
inline Bytes firstDataChunk(const uint8_t* data, size_t size)
{
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        return Bytes();
    uint64_t at = 12;
    for (;;) {
        while (at < size && data[at] == 0)
            ++at;
        if (at + 8 > size)
            return Bytes();
        const uint32_t length = le32(data + at + 4);
        if (std::memcmp(data + at, "data", 4) == 0) {
            const uint64_t begin = at + 8;
            uint64_t end = length == 0xFFFFFFFF ? size : begin + length;
            if (end > size)
                end = size;
            return Bytes(data + begin, data + end);
        }
        at += 8 + static_cast<uint64_t>(length);
    }
}

} // namespace AudioFuzz
