// The value field of a KLV triplet: a bounded window on the source that holds
// it. Its position is the source's position.
#pragma once

#include "DataIO/BoundedDataSource.h"
#include "DataIO/BoundedReading.h"
#include "Platform/Memory.h"

namespace Velmora {
namespace KLV {

class Value : public DataIO::BoundedDataSource {
public:
    VELMORA_CLASS_ALLOCATION

    // A window of length bytes starting at source.absoluteOffset(); reads
    // nothing. A window whose end passes the largest 64-bit offset throws
    // Exceptions::InvalidLength.
    Value(DataIO::DataSource& source, unsigned long long length);
    // Skips the unread rest of the window; never throws.
    ~Value() override;
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;

    unsigned long long absoluteOffset() const override;
    bool endOfStream() const override;
    unsigned long long read(unsigned char* buffer, unsigned long long howMuch) override;
    unsigned long long skip(unsigned long long howMuch) override;
    // Bytes of the window not yet read (0 once the source is past the end).
    unsigned long long remaining() const override;
    void discard() override;

    unsigned long long totalLength() const;
    // Reads exactly howMuch bytes, else throws Exceptions::InvalidLength
    // "Invalid data size in Value" carrying the bytes this call read.
    void readValue(unsigned char* buffer, unsigned long long howMuch);

private:
    friend unsigned long long DataIO::availableBytes(const DataIO::DataSource& source);
    struct Impl;
    Impl* impl_;
};

} // namespace KLV
} // namespace Velmora
