/*
 * Makes set objects by key: a registered creator builds the set for its key, and a key without one
 * yields a plain MetadataSet. The singleton enters the structural creators while it is
 * constructed, so they are in place before its first create call.
 */
#include "MetadataSetFactory_impl.h"

#include "Metadata/MetadataSet.h"

namespace Velmora {
namespace Metadata {

MetadataSetFactory::~MetadataSetFactory() {}

MetadataSetFactory& MetadataSetFactory::instance() { return Templates::Singleton<MetadataSetFactory_impl>::instance(); }

MetadataSetFactory_impl::MetadataSetFactory_impl() { Structural::registerStructuralCreators(*this); }

MetadataSetFactory_impl::~MetadataSetFactory_impl() {}

MetadataSet* MetadataSetFactory_impl::create(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                                             MetadataSetOwner* owner)
{
    Templates::map<KLV::Key, MetadataSetCreator>::const_iterator found = creators_.find(key);
    if (found != creators_.end())
        return found->second(key, definition, owner);
    return new MetadataSet(key, definition, owner);
}

bool MetadataSetFactory_impl::registerCreator(const KLV::Key& key, MetadataSetCreator creator)
{
    // A null creator erases the entry, so create falls back to MetadataSet for that key;
    // registering a key again replaces its creator.
    if (creator)
        creators_[key] = creator;
    else
        creators_.erase(key);
    return true;
}

} // namespace Metadata
} // namespace Velmora
