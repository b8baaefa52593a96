// The demultiplexer behind a set of item outputs. A host derives from it: it
// reads the container from its input and pushes each item's bytes into the
// output of that item (ItemOutput::push_data).
#pragma once

#include "DataIO/SliceSource.h"
#include "Platform/Memory.h"
#include "Platform/Synchronization.h"
#include "Templates/Containers.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace GenericContainer {

class ItemOutput;

class Demultiplexer_impl {
public:
    VELMORA_CLASS_ALLOCATION

    Demultiplexer_impl() {}
    Demultiplexer_impl(const Demultiplexer_impl&) = delete;
    Demultiplexer_impl& operator=(const Demultiplexer_impl&) = delete;
    virtual ~Demultiplexer_impl() {}

    // Called with the outputs' mutex held: push data for itemId, about
    // byteCount bytes of it, into the outputs. Pushing nothing means that no
    // data is available now.
    virtual void pullData(unsigned int itemId, unsigned long long byteCount) = 0;

    // The mutex that the outputs of this demultiplexer share; it is
    // recursive, so a push from pullData may lock it again.
    Platform::Synchronization::Mutex& mutex() { return mutex_; }

protected:
    friend class ItemOutput;

    // The output of each item; an output removes itself when destroyed.
    // Guarded by mutex_.
    Templates::map<unsigned int, ItemOutput*> outputs_;
    // The container being split; its endOfStream ends every output. May be
    // null while the host has none.
    Templates::SharedPtr<DataIO::SliceSource> input_;
    Platform::Synchronization::Mutex mutex_;
};

} // namespace GenericContainer
} // namespace Velmora
