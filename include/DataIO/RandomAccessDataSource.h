// A bounded source that can seek.
#pragma once

#include "DataIO/BoundedDataSource.h"
#include "DataIO/RandomAccessible.h"

namespace Velmora {
namespace DataIO {

// Joins bounded reading with seeking; both bases are virtual, so a class reaching one by several
// paths still holds it once.
class RandomAccessDataSource : public virtual BoundedDataSource, public virtual RandomAccessible {
public:
    RandomAccessDataSource() {}
    RandomAccessDataSource(const RandomAccessDataSource& other)
        : BoundedDataSource(other), RandomAccessible(other)
    {
    }
    // Copies nothing and leaves the bases unassigned.
    RandomAccessDataSource& operator=(const RandomAccessDataSource&) { return *this; }
    ~RandomAccessDataSource() override {}
};

} // namespace DataIO
} // namespace Velmora
