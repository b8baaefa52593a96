/*
 * Puts a buffer in front of a random access source and moves that source only to multiples of the
 * alignment when it has to seek. The source stands just behind the buffered bytes, so the caller's
 * position is worked out from the source offset, filled and readOffset together. A seek outside
 * the buffer only records how far the target lies past the aligned point; the next read fetches
 * and drops that head. Skip and discard are both built on seek, and the wrapped source is
 * referenced, not owned.
 */
#include "DataIO/BufferAlignDataSource.h"

#include "Exceptions/Exceptions.h"

#include <cstring>

namespace Velmora {
namespace DataIO {

struct BufferAlignDataSource::Impl {
    VELMORA_CLASS_ALLOCATION

    Impl(RandomAccessDataSource& s, unsigned int alignment, unsigned int size)
        : source(s), align_(alignment), bufferSize(size), buffer(nullptr), filled(0), readOffset(0)
    {
        buffer = static_cast<unsigned char*>(Platform::malloc_alloc::allocate(bufferSize));
        std::memset(buffer, 0, bufferSize);
    }
    ~Impl() { Platform::malloc_alloc::deallocate(buffer, bufferSize); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Dropping a used-up buffer leaves the logical position unchanged, since both counts fall by
    // the same amount. It also brings readOffset to 0, which a direct read requires.
    void resetWhenDrained()
    {
        if (readOffset == filled)
            readOffset = filled = 0;
    }

    RandomAccessDataSource& source;
    unsigned int align_;
    unsigned int bufferSize;
    unsigned char* buffer;
    // Valid bytes at the start of buffer.
    unsigned long long filled;
    // Where reading resumes in buffer; after a seek outside the window, the
    // distance from the aligned source position while filled is 0.
    unsigned long long readOffset;
};

BufferAlignDataSource::BufferAlignDataSource(RandomAccessDataSource& source, unsigned int alignment,
                                             unsigned int bufferSize)
    : impl_(nullptr)
{
    unsigned int align_ = alignment;
    // Zero has to be ruled out first, because align_ - 1 would wrap in the check further down.
    VELMORA_ASSERT(InvalidValue, align_ > 0, "Alignment must be higher than zero");
    if (bufferSize == 0)
        VELMORA_ASSERT(InvalidValue, align_ == 1, "Alignment must be one if no buffer.");
    // A seek can leave up to align_ - 1 bytes to pass over, so one full refill covers them:
    // alignment 16 needs a buffer of at least 15.
    VELMORA_ASSERT(InvalidValue, align_ - 1 <= bufferSize, "Alignment size must be smaller than buffer size.");
    impl_ = new Impl(source, alignment, bufferSize);
}

BufferAlignDataSource::~BufferAlignDataSource()
{
    delete impl_;
}

unsigned long long BufferAlignDataSource::absoluteOffset() const
{
    // With the source at 200, 64 bytes buffered and 10 of them used, the result is 146. After an
    // outside seek filled is 0 and readOffset is simply added.
    return impl_->source.absoluteOffset() + impl_->readOffset - impl_->filled;
}

// Also true right after a seek to the end, which leaves the source at the
// aligned point before it.
bool BufferAlignDataSource::endOfStream() const
{
    return remaining() == 0;
}

unsigned long long BufferAlignDataSource::read(unsigned char* destination, unsigned long long n)
{
    Impl& d = *impl_;
    unsigned long long got = 0;
    while (got < n) {
        if (d.filled > d.readOffset) {
            unsigned long long k = d.filled - d.readOffset;
            if (k > n - got)
                k = n - got;
            std::memcpy(destination + got, d.buffer + d.readOffset, k);
            got += k;
            d.readOffset += k;
            d.resetWhenDrained();
            continue;
        }
        if (d.source.endOfStream())
            break;
        // A pending head from a seek must not land in the caller's memory, hence the test on
        // readOffset. The request exceeds the buffer and is thus at least one alignment unit, so k
        // is not 0; without a buffer every read takes this path.
        if (d.bufferSize < n - got && d.readOffset == 0) {
            // A large read goes straight into the caller's memory, in whole units.
            unsigned long long k = ((n - got) / d.align_) * d.align_;
            unsigned long long direct = d.source.read(destination + got, k);
            got += direct;
            d.filled = 0;
            if (direct == 0)
                break;
            continue;
        }
        unsigned long long wanted = d.source.remaining();
        if (wanted > d.bufferSize)
            wanted = d.bufferSize;
        if (wanted == 0)
            break;
        d.filled = d.source.read(d.buffer, wanted);
        if (d.filled == 0)
            break;
        if (d.filled <= d.readOffset) {
            // The refill ended before the position a seek asked for: the head
            // still to pass over shrinks by what arrived.
            d.readOffset -= d.filled;
            d.filled = 0;
        }
    }
    return got;
}

unsigned long long BufferAlignDataSource::skip(unsigned long long n)
{
    Impl& d = *impl_;
    if (d.filled > d.readOffset && n < d.filled - d.readOffset) {
        d.readOffset += n;
        return n;
    }
    unsigned long long current = absoluteOffset();
    unsigned long long target = current + n;
    // An offset sum that wraps is raised to the maximum, which seek then cuts to the end of the
    // source.
    if (target < current)
        target = ~0ULL;
    return seek(target) - current;
}

unsigned long long BufferAlignDataSource::remaining() const
{
    return impl_->source.remaining() + impl_->filled - impl_->readOffset;
}

void BufferAlignDataSource::discard()
{
    skip(remaining());
}

unsigned long long BufferAlignDataSource::seek(unsigned long long position)
{
    Impl& d = *impl_;
    if (position == absoluteOffset())
        return position;
    unsigned long long sourcePosition = d.source.absoluteOffset();
    unsigned long long start = sourcePosition - d.filled;
    // The lower bound is strict so that the range is empty when nothing is buffered. A position
    // equal to sourcePosition uses up the buffer, and both counters return to 0.
    if (start < position && position <= sourcePosition) {
        d.readOffset = position - start;
        d.resetWhenDrained();
        return position;
    }
    unsigned long long end = sourcePosition + d.source.remaining();
    unsigned long long target = position < end ? position : end;
    // With alignment 16, a seek to 100 puts the source at 96 and leaves 4 in readOffset; the next
    // refill starts at 96 and copying begins at its fifth byte.
    unsigned long long aligned = target - target % d.align_;
    d.readOffset = target - aligned;
    d.filled = 0;
    return d.source.seek(aligned) + d.readOffset;
}

} // namespace DataIO
} // namespace Velmora
