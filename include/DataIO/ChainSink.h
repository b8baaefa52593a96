// Takes whole chains, slice by slice.
#pragma once

namespace Velmora {
namespace DataIO {

class Chain;

class ChainSink {
public:
    ChainSink() {}
    ChainSink(const ChainSink&) {}
    ChainSink& operator=(const ChainSink&) { return *this; }
    virtual ~ChainSink() {}

    virtual void write(Chain& chain) = 0;
};

} // namespace DataIO
} // namespace Velmora
