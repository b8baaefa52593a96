// Collects written bytes in one growing array (at most 4,294,967,295 bytes).
#pragma once

#include "DataIO/DataSink.h"
#include "Platform/Memory.h"

namespace Velmora {
namespace DataIO {
namespace Memory {

class MemoryDataSink : public DataSink {
public:
    VELMORA_CLASS_ALLOCATION

    MemoryDataSink();
    // Reserves size bytes; above 4,294,967,295 throws Exceptions::IOError.
    explicit MemoryDataSink(unsigned long long size);
    ~MemoryDataSink() override;
    MemoryDataSink(const MemoryDataSink&) = delete;
    MemoryDataSink& operator=(const MemoryDataSink&) = delete;

    // A total above 4,294,967,295 throws Exceptions::IOError and keeps the sink as it was.
    void write(const unsigned char* buffer, unsigned long long howMuch) override;
    unsigned long long absoluteOffset() const override;
    unsigned long long serializedSize() const;
    // The bytes written, or null before the first byte; valid until a write
    // that grows the storage.
    const unsigned char* rawBuffer() const;

private:
    struct Impl;
    Impl* impl_;
};

} // namespace Memory
} // namespace DataIO
} // namespace Velmora
