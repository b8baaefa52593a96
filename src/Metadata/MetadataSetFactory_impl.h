// The one implementation of the set factory.
#pragma once

#include "Metadata/MetadataSetFactory.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/Singleton.h"

namespace Velmora {
namespace Metadata {

class MetadataSetFactory_impl : public MetadataSetFactory, public Templates::Singleton<MetadataSetFactory_impl> {
public:
    VELMORA_CLASS_ALLOCATION

    MetadataSetFactory_impl();
    ~MetadataSetFactory_impl() override;

    MetadataSet* create(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                        MetadataSetOwner* owner) override;
    bool registerCreator(const KLV::Key& key, MetadataSetCreator creator) override;

private:
    Templates::map<KLV::Key, MetadataSetCreator> creators_;
};

namespace Structural {
// Enters the creators of the structural set classes.
void registerStructuralCreators(MetadataSetFactory& factory);
} // namespace Structural

} // namespace Metadata
} // namespace Velmora
