/*
 * Reads slices from a source and lets callers give back what they did not use. Returned slices
 * enter a cache that is served before the source. The reader's position is the source's position
 * less the cached bytes, so a change to the cache must be matched in cached. Impl::take and
 * Impl::next supply single pieces, and gather joins them for the aligned calls.
 */
#include "DataIO/SliceReader.h"

#include "Exceptions/Exceptions.h"

#include <cstring>

namespace Velmora {
namespace DataIO {

struct SliceReader::Impl {
    VELMORA_CLASS_ALLOCATION

    explicit Impl(const Templates::SharedPtr<SliceSource>& s) : source(s), cached(0) {}

    // The first cached slice whole, else what the source gives.
    Templates::auto_ptr<Slice> take(unsigned long long hint, bool& fromSource)
    {
        // A cached slice comes back whole, even if longer than hint; callers that need a limit use
        // next.
        if (!cache.empty()) {
            fromSource = false;
            Templates::auto_ptr<Slice> slice = cache.erase(cache.begin());
            cached -= slice->size();
            return slice;
        }
        // Lets the loops tell an empty slice from the source, which means nothing to give now,
        // from an empty one in the cache.
        fromSource = true;
        return source->read(hint);
    }

    // A piece of at most max bytes; the rest goes back to the cache.
    Templates::auto_ptr<Slice> next(unsigned long long max, bool& fromSource)
    {
        Templates::auto_ptr<Slice> piece = take(max, fromSource);
        // The source may deliver more than was asked for. With max 100 and a slice of 65536 bytes,
        // 65436 go back to the cache.
        if (piece.get() && piece->size() > max)
            putBack(piece->splice(piece->begin() + max));
        return piece;
    }

    // The slice goes to the front, so its bytes are the next ones read. Several slices given back
    // one at a time must therefore come last one first.
    void putBack(Templates::auto_ptr<Slice> slice)
    {
        if (!slice.get() || slice->size() == 0)
            return;
        cached += slice->size();
        cache.push_front(slice);
    }

    void putBack(Chain& chain)
    {
        cached += chain.data_size();
        cache.push_front(chain);
    }

    Templates::SharedPtr<SliceSource> source;
    Chain cache;
    // Bytes in the cache, kept so that the position costs no walk.
    unsigned long long cached;
};

SliceReader::SliceReader(const Templates::SharedPtr<SliceSource>& source) : impl_(nullptr)
{
    VELMORA_ASSERT(InvalidValue, source.get() != 0, "A slice reader needs a source");
    impl_ = new Impl(source);
}

SliceReader::~SliceReader()
{
    delete impl_;
}

bool SliceReader::eof() const
{
    // The source can be at its end while returned bytes still wait in the cache.
    return impl_->cached == 0 && impl_->source->endOfStream();
}

// The count is only a hint, so the slice may be longer or shorter than n.
Templates::auto_ptr<Slice> SliceReader::read(unsigned long long n)
{
    bool fromSource;
    return impl_->take(n, fromSource);
}

Templates::auto_ptr<Slice> SliceReader::nextSlice(unsigned long long max)
{
    bool fromSource;
    return impl_->next(max, fromSource);
}

// Collects the pieces first and copies once, into a block of the bytes that
// actually arrived. An open source with nothing to give ends the gathering.
Templates::auto_ptr<Slice> SliceReader::gather(unsigned long long n)
{
    if (n == 0)
        return Templates::auto_ptr<Slice>(new Slice());
    Chain pieces;
    unsigned long long got = 0;
    while (got < n && !eof()) {
        bool fromSource;
        Templates::auto_ptr<Slice> piece = impl_->next(n - got, fromSource);
        if (!piece.get())
            break;
        // An empty slice from the source ends the loop, which could otherwise spin; one from the
        // cache is just dropped.
        if (piece->size() == 0) {
            if (fromSource)
                break;
            continue;
        }
        got += piece->size();
        pieces.push_back(piece);
    }
    if (pieces.empty())
        return Templates::auto_ptr<Slice>(new Slice());
    // With a single piece the second position is already the end, and the piece is handed out
    // without a copy.
    if (*++pieces.begin() == *pieces.end())
        return pieces.erase(pieces.begin());
    try {
        // The first piece's block makes the new one, so it decides what kind of block holds the
        // joined bytes.
        BlockHolder holder((*pieces.begin())->block()->create(got));
        unsigned char* target = holder.block()->data();
        for (Chain::const_iterator it = pieces.begin(); it != pieces.end(); ++it) {
            std::memcpy(target, (*it)->begin(), (*it)->size());
            target += (*it)->size();
        }
        return Templates::auto_ptr<Slice>(new Slice(holder.block(), 0, got));
    } catch (...) {
        // If the new block cannot be made, the pieces return to the cache and the position is as
        // it was before the call.
        impl_->putBack(pieces);
        throw;
    }
}

Templates::auto_ptr<Slice> SliceReader::readAligned(unsigned long long n)
{
    if (n == 0)
        return Templates::auto_ptr<Slice>(new Slice());
    VELMORA_ASSERT(NotEnoughData, !this -> eof (), "Not enough data to read from the source");
    Templates::auto_ptr<Slice> slice = gather(n);
    if (slice->size() < n) {
        // All or nothing: if 100 bytes are wanted and 60 arrive, the 60 go back before the throw,
        // and the caller can read them another way.
        impl_->putBack(slice);
        VELMORA_THROW(NotEnoughData, "Not enough data to read from the source");
    }
    return slice;
}

Templates::auto_ptr<Slice> SliceReader::nextSliceAligned(unsigned long long max, unsigned long long alignment)
{
    VELMORA_ASSERT(InvalidValue, alignment > 0, "Alignment must be higher than zero");
    Templates::auto_ptr<Slice> piece = nextSlice(max);
    if (!piece.get())
        return piece;
    unsigned long long size = piece->size();
    // A piece of exactly max bytes passes even if max is no multiple of alignment.
    if (size == max || size % alignment == 0)
        return piece;
    // Too short for one unit, so the piece is joined with what follows. At the end of the stream
    // the result can still be shorter than alignment.
    if (size < alignment) {
        impl_->putBack(piece);
        return gather(alignment);
    }
    // With alignment 6, a piece of 100 bytes keeps 96 and returns 4 to the cache.
    impl_->putBack(piece->splice(piece->begin() + (size - size % alignment)));
    return piece;
}

// Appends the pieces unjoined, so no bytes are copied. The caller must check how much arrived, as
// out can gain less than n.
void SliceReader::read(unsigned long long n, Chain& out)
{
    while (n != 0 && !eof()) {
        bool fromSource;
        Templates::auto_ptr<Slice> piece = impl_->next(n, fromSource);
        if (!piece.get())
            return;
        if (piece->size() == 0) {
            if (fromSource)
                return;
            continue;
        }
        n -= piece->size();
        out.push_back(piece);
    }
}

unsigned long long SliceReader::skip(unsigned long long n)
{
    unsigned long long start = absoluteOffset();
    unsigned long long left = n;
    while (left != 0 && !eof()) {
        // With the cache used up, the source can move ahead by itself and no slices need to be
        // made.
        if (impl_->cache.empty()) {
            impl_->source->skip(left);
            break;
        }
        Templates::auto_ptr<Slice> first = impl_->cache.erase(impl_->cache.begin());
        impl_->cached -= first->size();
        if (first->size() > left) {
            // A cached slice of 100 bytes with 30 left to skip goes back as its last 70.
            first->cropBegin(left);
            impl_->putBack(first);
            break;
        }
        left -= first->size();
    }
    // Measured from the positions, so a source that skips less than asked is counted correctly.
    return absoluteOffset() - start;
}

void SliceReader::unget(Templates::auto_ptr<Slice> slice)
{
    impl_->putBack(slice);
}

void SliceReader::unget(Chain& chain)
{
    impl_->putBack(chain);
}

unsigned long long SliceReader::cachedSize() const
{
    return impl_->cached;
}

unsigned long long SliceReader::absoluteOffset() const
{
    // The source is already past the cached bytes: at 65536 with 65436 cached, the reader stands
    // at 100.
    return impl_->source->absoluteOffset() - impl_->cached;
}

bool SliceReader::endOfStream() const
{
    return eof();
}

} // namespace DataIO
} // namespace Velmora
