/*
 * Delivers slices from a source and writes a copy of each to a sink on the way. With a sink,
 * skipped bytes are read and written as well, so the sink misses none of them. If the sink throws,
 * the slices it has not taken go back to the reader and are delivered again later.
 */
#include "DataIO/SliceSourceTee.h"

#include "DataIO/Chain.h"
#include "DataIO/SliceReader.h"

namespace Velmora {
namespace DataIO {

struct SliceSourceTee::Impl {
    VELMORA_CLASS_ALLOCATION

    Impl(const Templates::SharedPtr<SliceSource>& source, SliceSink* s) : reader(source), sink(s) {}

    SliceReader reader;
    // May be null, and then nothing is copied. It is not deleted here, so it must outlive its use
    // by the tee.
    SliceSink* sink;
};

SliceSourceTee::SliceSourceTee(const Templates::SharedPtr<SliceSource>& source, SliceSink* sink)
    : impl_(new Impl(source, sink))
{
}

SliceSourceTee::~SliceSourceTee()
{
    delete impl_;
}

Templates::auto_ptr<Slice> SliceSourceTee::read(unsigned long long n)
{
    Templates::auto_ptr<Slice> slice = impl_->reader.read(n);
    if (impl_->sink && slice.get()) {
        try {
            // The copy is a second view of the same block, so the sink and the caller share the
            // bytes.
            impl_->sink->write(Templates::auto_ptr<Slice>(new Slice(*slice)));
        } catch (...) {
            impl_->reader.unget(slice);
            throw;
        }
    }
    return slice;
}

unsigned long long SliceSourceTee::skip(unsigned long long n)
{
    if (!impl_->sink)
        return impl_->reader.skip(n);
    Chain skipped;
    impl_->reader.read(n, skipped);
    // Taken before the loop empties the chain.
    unsigned long long result = skipped.data_size();
    try {
        // Each slice leaves the chain only once the sink has taken it.
        while (!skipped.empty()) {
            impl_->sink->write(Templates::auto_ptr<Slice>(new Slice(**skipped.begin())));
            skipped.erase(skipped.begin());
        }
    } catch (...) {
        // What the sink has not taken stays unread.
        impl_->reader.unget(skipped);
        throw;
    }
    return result;
}

unsigned long long SliceSourceTee::absoluteOffset() const
{
    return impl_->reader.absoluteOffset();
}

bool SliceSourceTee::endOfStream() const
{
    return impl_->reader.endOfStream();
}

} // namespace DataIO
} // namespace Velmora
