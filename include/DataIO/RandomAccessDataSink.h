// A sink that can seek back to overwrite in place.
#pragma once

#include "DataIO/DataSink.h"
#include "DataIO/RandomAccessible.h"

namespace Velmora {
namespace DataIO {

class RandomAccessDataSink : public virtual DataSink, public virtual RandomAccessible {
public:
    RandomAccessDataSink() {}
    RandomAccessDataSink(const RandomAccessDataSink& other) : DataSink(other), RandomAccessible(other) {}
    RandomAccessDataSink& operator=(const RandomAccessDataSink&) { return *this; }
    ~RandomAccessDataSink() override {}
};

} // namespace DataIO
} // namespace Velmora
