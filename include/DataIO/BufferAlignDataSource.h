// A buffering random-access source over another one, which it repositions
// only to multiples of the alignment; reads of the wrapper may have any size
// and position.
#pragma once

#include "DataIO/RandomAccessDataSource.h"
#include "Platform/Memory.h"

namespace Velmora {
namespace DataIO {

class BufferAlignDataSource : public RandomAccessDataSource {
public:
    VELMORA_CLASS_ALLOCATION

    // source is not owned and must outlive the wrapper, and nobody else may
    // move it meanwhile. Throws InvalidValue unless alignment > 0, alignment
    // is 1 when bufferSize is 0, and alignment - 1 <= bufferSize.
    BufferAlignDataSource(RandomAccessDataSource& source, unsigned int alignment, unsigned int bufferSize);
    ~BufferAlignDataSource() override;
    BufferAlignDataSource(const BufferAlignDataSource&) = delete;
    BufferAlignDataSource& operator=(const BufferAlignDataSource&) = delete;

    unsigned long long absoluteOffset() const override;
    bool endOfStream() const override;
    unsigned long long read(unsigned char* buffer, unsigned long long size) override;
    unsigned long long skip(unsigned long long n) override;
    unsigned long long remaining() const override;
    void discard() override;
    unsigned long long seek(unsigned long long position) override;

private:
    struct Impl;
    Impl* impl_;
};

} // namespace DataIO
} // namespace Velmora
