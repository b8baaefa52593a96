// Push sink of bytes.
#pragma once

namespace Velmora {
namespace DataIO {

class DataSink {
public:
    DataSink() {}
    DataSink(const DataSink&) {}
    DataSink& operator=(const DataSink&) { return *this; }
    virtual ~DataSink() {}

    // Writes all howMuch bytes or throws; never a partial success.
    virtual void write(const unsigned char* buffer, unsigned long long howMuch) = 0;
    // Offset at which the next write lands.
    virtual unsigned long long absoluteOffset() const = 0;
};

} // namespace DataIO
} // namespace Velmora
