// A listener that collects changes and acts on them at commit.
#pragma once

#include "Metadata/PartitionMetadataListener.h"

namespace Velmora {
namespace Metadata {
namespace Listeners {

class CommitableListener : public PartitionMetadataListener {
public:
    CommitableListener() {}
    CommitableListener(const CommitableListener& other) : PartitionMetadataListener(other) {}
    CommitableListener& operator=(const CommitableListener&) { return *this; }
    ~CommitableListener() override;

    virtual void commit() = 0;
};

} // namespace Listeners
} // namespace Metadata
} // namespace Velmora
