/*
 * Records created, changed and removed sets as bare pointers between commits, for the header
 * metadata whose set was seen first. Each event passes accepts, which also drops events while a
 * commit runs, so edits made by the action are not recorded as new changes. During commit the
 * action has to call snapshot first and then ask holds before it touches a recorded pointer.
 */
#include "CommitableMetadataSetModificationListener_impl.h"

#include "Metadata/PartitionMetadata.h"

#include <algorithm>

namespace Velmora {
namespace Metadata {
namespace Listeners {

CommitableMetadataSetModificationListener_impl::CommitableMetadataSetModificationListener_impl()
    : committing_(false), metadata_(nullptr)
{
}

CommitableMetadataSetModificationListener_impl::~CommitableMetadataSetModificationListener_impl() {}

bool CommitableMetadataSetModificationListener_impl::accepts(const MetadataSet& set)
{
    PartitionMetadata* owner = dynamic_cast<PartitionMetadata*>(set.owner());
    if (!owner)
        return false;
    if (!metadata_) {
        metadata_ = owner;
        // The flag is shared, so it can still be read after the metadata is gone; comparing the
        // addresses alone could not tell.
        alive_ = owner->lifetime();
    } else if (owner != metadata_ || !metadata()) {
        // Another header metadata, or one made where the remembered one was.
        return false;
    }
    return !committing_;
}

void CommitableMetadataSetModificationListener_impl::created(MetadataSet* set, bool recordCreated)
{
    if (!set || !accepts(*set))
        return;
    // Otherwise modified would go on ignoring this address.
    removed_.erase(set);
    if (recordCreated)
        created_.insert(set);
}

void CommitableMetadataSetModificationListener_impl::removed(MetadataSet* set)
{
    if (!set || !accepts(*set))
        return;
    // The pointer leaves the other two lists because the set may soon be destroyed; keeping it in
    // removed_ makes modified ignore element events that still arrive for it.
    modified_.erase(set);
    created_.erase(set);
    removed_.insert(set);
}

void CommitableMetadataSetModificationListener_impl::modified(MetadataSet& set)
{
    if (accepts(set) && !removed_.count(&set))
        modified_.insert(&set);
}

void CommitableMetadataSetModificationListener_impl::commit()
{
    committing_ = true;
    try {
        act();
    } catch (...) {
        committing_ = false;
        held_.clear();
        throw;
    }
    created_.clear();
    modified_.clear();
    removed_.clear();
    held_.clear();
    committing_ = false;
}

PartitionMetadata* CommitableMetadataSetModificationListener_impl::metadata() const
{
    return metadata_ && alive_.get() && *alive_ ? metadata_ : nullptr;
}

void CommitableMetadataSetModificationListener_impl::snapshot()
{
    held_.clear();
    PartitionMetadata* m = metadata();
    if (!m)
        return;
    held_.reserve(static_cast<std::size_t>(m->size()));
    for (PartitionMetadata::const_iterator i = m->begin(); i != m->end(); ++i)
        held_.push_back(i->second);
    std::sort(held_.begin(), held_.end());
}

bool CommitableMetadataSetModificationListener_impl::holds(const MetadataSet* set) const
{
    return std::binary_search(held_.begin(), held_.end(), set);
}

} // namespace Listeners
} // namespace Metadata
} // namespace Velmora
