// Reads a slice source by byte counts: pieces of at most n bytes, exactly n
// bytes as one slice, n bytes into a chain, skips, and put-back. Bytes put
// back or split off wait in a cache that is read before the source.
#pragma once

#include "DataIO/Chain.h"
#include "DataIO/SliceSource.h"
#include "Platform/Memory.h"
#include "Templates/SharedPtr.h"
#include "Templates/auto_ptr.h"

namespace Velmora {
namespace DataIO {

class SliceReader : public SliceSource {
public:
    VELMORA_CLASS_ALLOCATION

    // Shares the source for the reader's life. Throws InvalidValue when the
    // pointer is null.
    explicit SliceReader(const Templates::SharedPtr<SliceSource>& source);
    ~SliceReader() override;
    SliceReader(const SliceReader&) = delete;
    SliceReader& operator=(const SliceReader&) = delete;

    // The next piece as it comes: the first cached slice whole, else the
    // source's read (n).
    Templates::auto_ptr<Slice> read(unsigned long long n) override;
    // The next piece, cut to at most max bytes.
    Templates::auto_ptr<Slice> nextSlice(unsigned long long max);
    // The next piece cut to max bytes or to a multiple of alignment; a piece
    // shorter than one unit is gathered to alignment bytes (more than max when
    // max < alignment). Throws InvalidValue for alignment 0.
    Templates::auto_ptr<Slice> nextSliceAligned(unsigned long long max, unsigned long long alignment);
    // Exactly n bytes as one slice (a copy only when they span pieces), or
    // NotEnoughData with the bytes left readable.
    Templates::auto_ptr<Slice> readAligned(unsigned long long n);
    // Appends up to n bytes to out; stops quietly at the end of the stream or
    // when an open source has nothing to give.
    void read(unsigned long long n, Chain& out);
    unsigned long long skip(unsigned long long n) override;

    // Put bytes back in front of everything cached.
    void unget(Templates::auto_ptr<Slice> slice);
    void unget(Chain& chain);

    unsigned long long cachedSize() const;
    unsigned long long absoluteOffset() const override;
    bool endOfStream() const override;

private:
    bool eof() const;
    Templates::auto_ptr<Slice> gather(unsigned long long n);

    struct Impl;
    Impl* impl_;
};

} // namespace DataIO
} // namespace Velmora
