// Pull source of bytes, read forward.
#pragma once

namespace Velmora {
namespace DataIO {

// A short read means the data ended; only a failing device throws.
class DataSource {
public:
    DataSource() {}
    DataSource(const DataSource&) {}
    DataSource& operator=(const DataSource&) { return *this; }
    virtual ~DataSource() {}

    // Offset of the next byte read, counted from the start of the outer stream.
    virtual unsigned long long absoluteOffset() const = 0;
    virtual bool endOfStream() const = 0;
    // Copies at most howMuch bytes; fewer only at the end of the data.
    virtual unsigned long long read(unsigned char* buffer, unsigned long long howMuch) = 0;
    // Returns the bytes actually skipped; fewer only at the end of the data.
    virtual unsigned long long skip(unsigned long long howMuch) = 0;
};

} // namespace DataIO
} // namespace Velmora
