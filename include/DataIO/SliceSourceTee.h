// A slice source that hands a copy of every slice it delivers or skips to a
// sink, so one stream is consumed and recorded at once.
#pragma once

#include "DataIO/SliceSink.h"
#include "DataIO/SliceSource.h"
#include "Platform/Memory.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace DataIO {

class SliceSourceTee : public SliceSource {
public:
    VELMORA_CLASS_ALLOCATION

    // sink may be null; it is not owned and must outlive the tee.
    SliceSourceTee(const Templates::SharedPtr<SliceSource>& source, SliceSink* sink);
    ~SliceSourceTee() override;
    SliceSourceTee(const SliceSourceTee&) = delete;
    SliceSourceTee& operator=(const SliceSourceTee&) = delete;

    // The next piece; the sink gets a slice over the same bytes first. When
    // the sink throws, the piece stays unread.
    Templates::auto_ptr<Slice> read(unsigned long long n) override;
    // Skipped bytes go to the sink when there is one.
    unsigned long long skip(unsigned long long n) override;
    unsigned long long absoluteOffset() const override;
    bool endOfStream() const override;

private:
    struct Impl;
    Impl* impl_;
};

} // namespace DataIO
} // namespace Velmora
