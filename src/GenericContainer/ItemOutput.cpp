#include "GenericContainer/ItemOutput.h"

#include "GenericContainer/Demultiplexer_impl.h"

#include <atomic>

namespace Velmora {
namespace GenericContainer {

using Platform::Synchronization::ScopedLock;

// The cache is guarded by the shared mutex; the flag and counters are read
// without it, so they are atomic.
struct ItemOutput::Impl {
    VELMORA_CLASS_ALLOCATION
    Impl(const Templates::SharedPtr<Demultiplexer_impl>& d, unsigned int id, Platform::Synchronization::Mutex& m)
        : demultiplexer(d), itemId(id), absoluteOffset(0), endOfStream(false), mutex(m), cachedSize(0)
    {
    }

    Templates::SharedPtr<Demultiplexer_impl> demultiplexer;
    unsigned int itemId;
    std::atomic<unsigned long long> absoluteOffset;
    std::atomic<bool> endOfStream;
    DataIO::Chain cache;
    Platform::Synchronization::Mutex& mutex;
    std::atomic<unsigned long long> cachedSize;

    // With the mutex held: ask for data when nothing is cached; true when
    // bytes are cached afterwards.
    bool fill(unsigned long long howMuch)
    {
        if (cache.empty() && demultiplexer.get())
            demultiplexer->pullData(itemId, howMuch);
        return !cache.empty();
    }
};

ItemOutput::ItemOutput(const Templates::SharedPtr<Demultiplexer_impl>& demultiplexer, unsigned int itemId,
                       Platform::Synchronization::Mutex& mutex)
    : impl_(new Impl(demultiplexer, itemId, mutex))
{
}

ItemOutput::~ItemOutput()
{
    {
        ScopedLock lock(impl_->mutex);
        if (impl_->demultiplexer.get()) {
            Templates::map<unsigned int, ItemOutput*>& outputs = impl_->demultiplexer->outputs_;
            Templates::map<unsigned int, ItemOutput*>::iterator mine = outputs.find(impl_->itemId);
            if (mine != outputs.end() && mine->second == this)
                outputs.erase(mine);
        }
        impl_->cache.clear();
    }
    // The demultiplexer, and the mutex it may own, go last.
    delete impl_;
}

Templates::auto_ptr<DataIO::Slice> ItemOutput::read(unsigned long long howMuch)
{
    ScopedLock lock(impl_->mutex);
    if (!impl_->fill(howMuch))
        return Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice);
    Templates::auto_ptr<DataIO::Slice> slice = impl_->cache.erase(impl_->cache.begin());
    impl_->cachedSize -= slice->size();
    impl_->absoluteOffset += slice->size();
    return slice;
}

unsigned long long ItemOutput::absoluteOffset() const { return impl_->absoluteOffset; }

bool ItemOutput::endOfStream() const
{
    ScopedLock lock(impl_->mutex);
    if (!impl_->cache.empty())
        return false;
    if (impl_->endOfStream)
        return true;
    Demultiplexer_impl* demultiplexer = impl_->demultiplexer.get();
    return demultiplexer && demultiplexer->input_.get() && demultiplexer->input_->endOfStream();
}

unsigned long long ItemOutput::skip(unsigned long long howMuch)
{
    ScopedLock lock(impl_->mutex);
    unsigned long long left = howMuch;
    while (left > 0 && impl_->fill(left)) {
        const unsigned long long cached = impl_->cachedSize;
        if (left < cached) {
            DataIO::Chain dropped;
            impl_->cache.chopBegin(left, dropped);
            impl_->cachedSize -= left;
            left = 0;
        } else {
            impl_->cache.clear();
            impl_->cachedSize = 0;
            left -= cached;
        }
    }
    return howMuch - left;
}

void ItemOutput::push_data(DataIO::Chain& data)
{
    ScopedLock lock(impl_->mutex);
    // Slice by slice, so that empty slices never reach the cache: an empty
    // slice cached would read as data and could keep skip asking forever.
    while (!data.empty()) {
        Templates::auto_ptr<DataIO::Slice> slice = data.erase(data.begin());
        if (slice->size() == 0)
            continue;
        impl_->cachedSize += slice->size();
        impl_->cache.insert(impl_->cache.end(), slice.release());
    }
}

unsigned long long ItemOutput::currentCachedSize() const { return impl_->cachedSize; }

void ItemOutput::signalEOS() { impl_->endOfStream = true; }

} // namespace GenericContainer
} // namespace Velmora
