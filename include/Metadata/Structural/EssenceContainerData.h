// Binds a file package to the stream identifiers of its essence and index.
#pragma once

#include "Metadata/Structural/TrackableMetadataSet.h"
#include "Types/Integers.h"
#include "Types/UMID32.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

class GenericPackage;

class EssenceContainerData : public TrackableMetadataSet {
public:
    VELMORA_CLASS_ALLOCATION

    EssenceContainerData(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~EssenceContainerData() override;
    VELMORA_STRUCTURAL_ACCEPT

    // The package whose PackageUID the LinkedPackageUID holds.
    GenericPackage* linkedPackage() const;
    // Stores the package's PackageUID; null, or a package without one,
    // clears the property.
    void linkedPackage(GenericPackage* package);
    const Types::UInt32* indexSID() const;
    void indexSID(const Types::UInt32* value);
    const Types::UInt32* bodySID() const;
    void bodySID(const Types::UInt32* value);

private:
    const Types::UMID32* linkedPackageUID() const;
    void linkedPackageUID(const Types::UMID32* value);
};

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
