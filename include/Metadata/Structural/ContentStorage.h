// Lists every package and every essence container data set.
#pragma once

#include "Metadata/Structural/TrackableMetadataSet.h"
#include "Types/UMID32.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

class EssenceContainerData;
class GenericPackage;

class ContentStorage : public TrackableMetadataSet {
public:
    VELMORA_CLASS_ALLOCATION

    ContentStorage(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~ContentStorage() override;
    VELMORA_STRUCTURAL_ACCEPT

    unsigned int packagesCount() const;
    GenericPackage* package(unsigned int index) const;
    // Any package of the header metadata with that PackageUID, listed here
    // or not.
    GenericPackage* package(const Types::UMID32& packageUID) const;
    void appendPackage(GenericPackage* package);
    void removePackage(unsigned int index);

    unsigned int essenceContainerDataCount() const;
    EssenceContainerData* essenceContainerData(unsigned int index) const;
    // The essence container data of the header metadata that links the
    // package with that UID.
    EssenceContainerData* essenceContainerData(const Types::UMID32& packageUID) const;
    void appendEssenceContainerData(EssenceContainerData* data);
    void removeEssenceContainerData(unsigned int index);
};

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
