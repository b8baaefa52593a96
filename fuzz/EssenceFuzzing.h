// Shared by the essence parser fuzz targets: the input cut into slices of a
// chosen size, and a property check.
#pragma once

#include "DataIO/BufferSliceSource.h"
#include "DataIO/Chain.h"
#include "DataIO/Memory/MemoryBlockFactory.h"
#include "Templates/SharedPtr.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace EssenceFuzzing {

inline void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The bytes as a closed queue of slices of `piece` bytes (all of them in
// one slice for 0).
inline Velmora::Templates::SharedPtr<Velmora::DataIO::SliceSource> source(const uint8_t* data, size_t size,
                                                                          size_t piece)
{
    using namespace Velmora;
    DataIO::BufferSliceSource* queue = new DataIO::BufferSliceSource();
    Templates::SharedPtr<DataIO::SliceSource> shared(queue, true);
    if (piece == 0)
        piece = size ? size : 1;
    for (size_t at = 0; at < size; at += piece) {
        const size_t n = size - at < piece ? size - at : piece;
        DataIO::BlockHolder block(DataIO::Memory::MemoryBlockFactory::instance().create(n));
        std::memcpy(block.block()->data(), data + at, n);
        queue->write(Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(block.block(), 0, n)));
    }
    queue->close();
    return shared;
}

// What run gives for the input after its first byte must not depend on the
// slicing: whole, and in pieces of the size that first byte picks.
template <typename Run>
inline void sameWholeAndInPieces(const uint8_t* data, size_t size, Run run)
{
    if (size < 1)
        return;
    require(run(data + 1, size - 1, 0) == run(data + 1, size - 1, 1 + data[0]));
}

inline std::vector<uint8_t> bytesOf(const Velmora::DataIO::Chain& chain)
{
    std::vector<uint8_t> out;
    for (Velmora::DataIO::Chain::const_iterator it = chain.begin(); it != chain.end(); ++it)
        out.insert(out.end(), (*it)->begin(), (*it)->end());
    return out;
}

} // namespace EssenceFuzzing
