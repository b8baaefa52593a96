// A queue of slices: written as a sink, read as a source, closed by the
// producer to mark the end of the stream.
#pragma once

#include "DataIO/SliceSink.h"
#include "DataIO/SliceSource.h"
#include "Platform/Memory.h"

namespace Velmora {
namespace DataIO {

class BufferSliceSource : public SliceSource, public SliceSink {
public:
    VELMORA_CLASS_ALLOCATION

    BufferSliceSource();
    ~BufferSliceSource() override;
    BufferSliceSource(const BufferSliceSource&) = delete;
    BufferSliceSource& operator=(const BufferSliceSource&) = delete;

    // The first queued slice whole, whatever is asked; an empty slice while
    // the queue is open and empty. Throws IOError once closed and drained.
    Templates::auto_ptr<Slice> read(unsigned long long howMuch) override;
    unsigned long long absoluteOffset() const override;
    bool endOfStream() const override;
    unsigned long long skip(unsigned long long n) override;
    virtual void close();
    virtual bool closed() const;
    // Bytes in the queue.
    virtual unsigned long long accessible() const;

    // Appends under the chain's append rule; throws IOError once closed.
    void write(Templates::auto_ptr<Slice> slice) override;

private:
    struct Impl;
    Impl* impl_;
};

} // namespace DataIO
} // namespace Velmora
