// Jump to an absolute offset.
#pragma once

namespace Velmora {
namespace DataIO {

class RandomAccessible {
public:
    RandomAccessible() {}
    RandomAccessible(const RandomAccessible&) {}
    RandomAccessible& operator=(const RandomAccessible&) { return *this; }
    virtual ~RandomAccessible() {}

    // Moves to position, clamped to the end; returns the position reached.
    virtual unsigned long long seek(unsigned long long position) = 0;
};

} // namespace DataIO
} // namespace Velmora
