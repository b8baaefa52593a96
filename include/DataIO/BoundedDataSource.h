// A source that knows how many bytes it still holds.
#pragma once

#include "DataIO/DataSource.h"

namespace Velmora {
namespace DataIO {

class BoundedDataSource : public DataSource {
public:
    BoundedDataSource() {}
    BoundedDataSource(const BoundedDataSource& other) : DataSource(other) {}
    BoundedDataSource& operator=(const BoundedDataSource&) { return *this; }
    ~BoundedDataSource() override {}

    virtual unsigned long long remaining() const = 0;
    // Moves to the end: remaining() is 0 afterwards.
    virtual void discard() = 0;
};

} // namespace DataIO
} // namespace Velmora
