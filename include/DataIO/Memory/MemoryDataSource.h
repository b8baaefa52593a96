// A random-access source over its own copy of the caller's bytes.
#pragma once

#include "DataIO/RandomAccessDataSource.h"
#include "Platform/Memory.h"

namespace Velmora {
namespace DataIO {
namespace Memory {

class MemoryDataSource : public RandomAccessDataSource {
public:
    VELMORA_CLASS_ALLOCATION

    // Copies size bytes from data; data is not read when size is 0.
    MemoryDataSource(const unsigned char* data, unsigned long long size);
    ~MemoryDataSource() override;
    MemoryDataSource(const MemoryDataSource&) = delete;
    MemoryDataSource& operator=(const MemoryDataSource&) = delete;

    unsigned long long absoluteOffset() const override;
    bool endOfStream() const override;
    unsigned long long read(unsigned char* buffer, unsigned long long howMuch) override;
    unsigned long long skip(unsigned long long howMuch) override;
    unsigned long long remaining() const override;
    void discard() override;
    unsigned long long seek(unsigned long long position) override;

private:
    struct Impl;
    Impl* impl_;
};

} // namespace Memory
} // namespace DataIO
} // namespace Velmora
