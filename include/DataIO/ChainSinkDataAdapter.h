// Writes a chain to a byte sink: one write per slice, in chain order, from
// the slice's own bytes (nothing is copied).
#pragma once

#include "DataIO/ChainSink.h"
#include "Platform/Memory.h"

namespace Velmora {
namespace DataIO {

class DataSink;

class ChainSinkDataAdapter : public ChainSink {
public:
    VELMORA_CLASS_ALLOCATION

    // The sink is not owned and must outlive the adapter.
    explicit ChainSinkDataAdapter(DataSink& sink) : sink_(&sink) {}
    ChainSinkDataAdapter(const ChainSinkDataAdapter&) = default;
    ChainSinkDataAdapter& operator=(const ChainSinkDataAdapter&) = default;
    ~ChainSinkDataAdapter() override;

    void write(Chain& chain) override;

private:
    DataSink* sink_;
};

} // namespace DataIO
} // namespace Velmora
