// The process-wide registry of set creators by key: every set that header
// metadata loads or creates is made here, as the class registered for its
// key or as a plain MetadataSet.
#pragma once

#include "KLV/Key.h"

namespace Velmora {
namespace MetaMetadata {
class MetaMetadataSet;
}
namespace Metadata {

class MetadataSet;
class MetadataSetOwner;

// Makes a new set owned by the caller; definition and owner may be null.
typedef MetadataSet* (*MetadataSetCreator)(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                                            MetadataSetOwner* owner);

class MetadataSetFactory {
public:
    MetadataSetFactory() {}
    MetadataSetFactory(const MetadataSetFactory&) {}
    MetadataSetFactory& operator=(const MetadataSetFactory&) { return *this; }

    // Created on the first call.
    static MetadataSetFactory& instance();

    // A new set of the class registered for key, else a plain MetadataSet.
    // Exceptions of the creator pass through.
    virtual MetadataSet* create(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                                MetadataSetOwner* owner) = 0;
    // Enters creator for key, replacing an earlier one; a null creator
    // leaves key to the plain MetadataSet. Always true.
    virtual bool registerCreator(const KLV::Key& key, MetadataSetCreator creator) = 0;

protected:
    virtual ~MetadataSetFactory();
};

} // namespace Metadata
} // namespace Velmora
