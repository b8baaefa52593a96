// The change recorder the commit listeners share: which sets of one header
// metadata were created, changed or removed since the last commit.
#pragma once

#include "Metadata/MetadataSet.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace Metadata {

class PartitionMetadata;

namespace Listeners {

class CommitableMetadataSetModificationListener_impl {
public:
    VELMORA_CLASS_ALLOCATION

    typedef Templates::set<MetadataSet*> SetList;

    CommitableMetadataSetModificationListener_impl();
    virtual ~CommitableMetadataSetModificationListener_impl();
    CommitableMetadataSetModificationListener_impl(const CommitableMetadataSetModificationListener_impl&) = delete;
    CommitableMetadataSetModificationListener_impl& operator=(const CommitableMetadataSetModificationListener_impl&) =
        delete;

    // A set (also one at the address of a removed one) is created; with
    // recordCreated it enters the created sets.
    void created(MetadataSet* set, bool recordCreated);
    void removed(MetadataSet* set);
    // An element event of set.
    void modified(MetadataSet& set);

    // Runs the concrete action with the committing flag set, then forgets
    // every recorded set; when the action throws they stay recorded.
    void commit();

protected:
    // The concrete action.
    virtual void act() = 0;

    // The remembered header metadata, null when none was seen or it was
    // destroyed since.
    PartitionMetadata* metadata() const;
    // Whether the header metadata still holds that set: the sets it
    // destroyed without telling (a failed load) are left alone.
    bool holds(const MetadataSet* set) const;
    // The sets of the header metadata, sorted, for holds; taken once per
    // commit.
    void snapshot();

    SetList created_;
    SetList modified_;
    SetList removed_;

private:
    // The header metadata the event's set belongs to, when it is the
    // remembered one (the first seen) and alive, and no commit runs.
    bool accepts(const MetadataSet& set);

    bool committing_;
    PartitionMetadata* metadata_;
    Templates::SharedPtr<const bool> alive_;
    Templates::vector<const MetadataSet*> held_;
};

} // namespace Listeners
} // namespace Metadata
} // namespace Velmora
