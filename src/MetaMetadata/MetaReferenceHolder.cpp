/*
 * Stores the list of set keys that a reference may point to, for the reference element and
 * reference collection classes. The list is copied in at construction, can grow afterwards and is
 * handed out as a copy.
 */
#include "MetaMetadata/MetaReferenceHolder.h"

namespace Velmora {
namespace MetaMetadata {

struct MetaReferenceHolder::Impl {
    VELMORA_CLASS_ALLOCATION
    AllowedSets allowedSets;
};

MetaReferenceHolder::MetaReferenceHolder(const AllowedSets& allowedSets, const Types::UniversalLabel&)
    : impl_(new Impl{allowedSets})
{
}

MetaReferenceHolder::MetaReferenceHolder(const MetaReferenceHolder& other) : impl_(new Impl(*other.impl_)) {}

MetaReferenceHolder::~MetaReferenceHolder()
{
    delete impl_;
}

MetaReferenceHolder& MetaReferenceHolder::operator=(const MetaReferenceHolder& other)
{
    if (this != &other) {
        AllowedSets copy(other.impl_->allowedSets);
        // The copying that may fail is finished before the swap, so this holder keeps its old list
        // on failure.
        impl_->allowedSets.swap(copy);
    }
    return *this;
}

MetaReferenceHolder::AllowedSets MetaReferenceHolder::allowedMetadataSets() const
{
    return impl_->allowedSets;
}

void MetaReferenceHolder::addAllowedMetadataSet(KLV::Key key)
{
    // Appended without a search, so adding a key twice stores it twice.
    impl_->allowedSets.push_back(key);
}

bool operator==(const MetaReferenceHolder& a, const MetaReferenceHolder& b)
{
    // Order and repetition count: A, B differs from B, A.
    return a.impl_->allowedSets == b.impl_->allowedSets;
}

} // namespace MetaMetadata
} // namespace Velmora
