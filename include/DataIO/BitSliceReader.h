// A slice reader that also reads bit fields, most significant bit first.
// Every byte fetched for bit reading is kept in a byte cache that the caller
// collects (readCache) or drops (releaseCache).
#pragma once

#include "DataIO/Chain.h"
#include "DataIO/SliceReader.h"
#include "Platform/Memory.h"

namespace Velmora {
namespace DataIO {

class BitSliceReader : public SliceReader {
public:
    VELMORA_CLASS_ALLOCATION

    explicit BitSliceReader(const Templates::SharedPtr<SliceSource>& source);
    ~BitSliceReader() override;

    // count bits into out, left-aligned from bit 7 of out[0]; the unused low
    // bits of the last byte written are 0. Throws NotEnoughData at the end of
    // the stream.
    void readBits(unsigned int count, unsigned char* out);
    // Returns count. Past the end of the stream the whole bytes that exist are
    // taken and no bit stays loaded, so the next bit read throws.
    unsigned int skipBits(unsigned int count);
    // Move / free the byte cache; the rest of the current byte is dropped.
    void readCache(Chain& out);
    void releaseCache();

    // True drops the byte from the bit stream; the byte stays in the cache.
    virtual bool discardEmulationPreventionByte(unsigned char byte);

private:
    void fetchByte();

    struct Impl;
    Impl* impl_;
};

} // namespace DataIO
} // namespace Velmora
