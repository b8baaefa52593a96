/*
 * Queues slices handed in by write and gives them out again in order, so one side can supply data
 * while the other consumes it. Both ends share the queue and two counters: a byte moves from
 * queued to position when it is read or skipped. After close no more writes are accepted, but what
 * is queued can still be read, and the stream ends only once that is used up.
 */
#include "DataIO/BufferSliceSource.h"

#include "DataIO/Chain.h"
#include "Exceptions/Exceptions.h"

namespace Velmora {
namespace DataIO {

struct BufferSliceSource::Impl {
    VELMORA_CLASS_ALLOCATION

    Chain queue;
    bool closed_ = false;
    // Bytes delivered by read and skip.
    unsigned long long position = 0;
    // Bytes in the queue.
    unsigned long long queued = 0;
};

BufferSliceSource::BufferSliceSource() : impl_(new Impl) {}

BufferSliceSource::~BufferSliceSource()
{
    delete impl_;
}

// The requested length is ignored: the whole front slice is returned, whatever its size. An empty
// slice means that nothing is queued yet, while the same state after close throws.
Templates::auto_ptr<Slice> BufferSliceSource::read(unsigned long long)
{
    if (!impl_->queue.empty()) {
        Templates::auto_ptr<Slice> slice = impl_->queue.erase(impl_->queue.begin());
        impl_->position += slice->size();
        impl_->queued -= slice->size();
        return slice;
    }
    VELMORA_ASSERT(IOError, !impl_ -> closed_, "BufferSliceSource::read: Source closed and empty!");
    return Templates::auto_ptr<Slice>(new Slice());
}

unsigned long long BufferSliceSource::absoluteOffset() const
{
    return impl_->position;
}

bool BufferSliceSource::endOfStream() const
{
    return accessible() == 0 && closed();
}

unsigned long long BufferSliceSource::skip(unsigned long long n)
{
    unsigned long long start = impl_->position;
    while (n != 0 && !impl_->queue.empty()) {
        Slice* first = *impl_->queue.begin();
        // Skipping 6 over slices of 4 and 10 bytes drops the first and crops 2 from the second. If
        // the queue runs out, the result is less than n.
        if (first->size() > n) {
            first->cropBegin(n);
            impl_->position += n;
            impl_->queued -= n;
            break;
        }
        n -= first->size();
        impl_->position += first->size();
        impl_->queued -= first->size();
        impl_->queue.erase(impl_->queue.begin());
    }
    return impl_->position - start;
}

void BufferSliceSource::close()
{
    impl_->closed_ = true;
}

bool BufferSliceSource::closed() const
{
    return impl_->closed_;
}

unsigned long long BufferSliceSource::accessible() const
{
    return impl_->queued;
}

void BufferSliceSource::write(Templates::auto_ptr<Slice> slice)
{
    VELMORA_ASSERT(IOError, this -> closed () == false, "BufferSliceSource already closed.");
    if (!slice.get())
        return;
    // The size is taken first because push_back takes over the slice and may merge or discard it.
    unsigned long long size = slice->size();
    impl_->queue.push_back(slice);
    impl_->queued += size;
}

} // namespace DataIO
} // namespace Velmora
