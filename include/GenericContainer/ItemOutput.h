// The output stream of one item of a generic-container demultiplexer: a
// slice source over the bytes the demultiplexer pushed for that item. All
// outputs of one demultiplexer share its mutex, so one thread may push while
// others read.
#pragma once

#include "DataIO/Chain.h"
#include "DataIO/SliceSource.h"
#include "GenericContainer/Demultiplexer_impl.h"
#include "Platform/Memory.h"
#include "Platform/Synchronization.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace GenericContainer {

class ItemOutput : public DataIO::SliceSource {
public:
    VELMORA_CLASS_ALLOCATION

    ItemOutput(const Templates::SharedPtr<Demultiplexer_impl>& demultiplexer, unsigned int itemId,
               Platform::Synchronization::Mutex& mutex);
    // Removes this item from the demultiplexer's outputs.
    ~ItemOutput() override;
    ItemOutput(const ItemOutput&) = delete;
    ItemOutput& operator=(const ItemOutput&) = delete;

    // The first cached slice whole, whatever is asked; asks the
    // demultiplexer first when nothing is cached. An empty slice when it
    // pushes nothing.
    Templates::auto_ptr<DataIO::Slice> read(unsigned long long howMuch) override;
    // Bytes handed out by read.
    unsigned long long absoluteOffset() const override;
    // Nothing cached, and the input has ended or signalEOS was called.
    bool endOfStream() const override;
    // Drops up to howMuch bytes, asking the demultiplexer as needed; does not
    // move absoluteOffset.
    unsigned long long skip(unsigned long long howMuch) override;

    // Moves the chain's slices to the end of the cache (empty ones are
    // freed); the chain is left empty.
    virtual void push_data(DataIO::Chain& data);
    virtual unsigned long long currentCachedSize() const;
    // The item has ended.
    virtual void signalEOS();

private:
    struct Impl;
    Impl* impl_;
};

} // namespace GenericContainer
} // namespace Velmora
