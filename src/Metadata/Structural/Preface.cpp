/*
 * Defines the sets at the root of the structural metadata: the preface, its identifications, the
 * content storage and the essence container data. A Preface refers to one ContentStorage, which in
 * turn refers to the packages and the EssenceContainerData sets. Container data and its package
 * are not joined by such a reference: they share a package UID, and the lookups below go from
 * either side to the other by searching for that value.
 */
#include "Metadata/Structural/Preface.h"

#include "Accessors_impl.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/EssenceContainerData.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Identification.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

// The second argument is the direct base and the third the name of the set's key. contentStorage
// is a strong reference, while primaryPackage is a weak one to a package that is listed in the
// ContentStorage.
VELMORA_STRUCTURAL_CONSTRUCTOR(Preface, TrackableMetadataSet, preface)
VELMORA_STRUCTURAL_VISITED(Preface)
VELMORA_VALUE_PROPERTY(Preface, lastModifiedDate, Types::Timestamp)
VELMORA_REFERENCE_PROPERTY(Preface, contentStorage, ContentStorage, const ContentStorage*,
                           Types::StrongReference)
VELMORA_VALUE_PROPERTY(Preface, version, Types::VersionType)
VELMORA_REFERENCE_ARRAY(Preface, identificationList, Identification, identificationsCount, identification,
                        addIdentification, removeIdentification)
VELMORA_VALUE_PROPERTY(Preface, objectModelVersion, Types::UInt32)
VELMORA_REFERENCE_PROPERTY(Preface, primaryPackage, GenericPackage, const GenericPackage*,
                           Types::WeakReference)
VELMORA_VALUE_PROPERTY(Preface, operationalPattern, Types::UniversalLabel)
VELMORA_VALUE_BATCH(Preface, essenceContainers, Types::UniversalLabel, essenceContainersCount,
                    essenceContainer, appendEssenceContainer, removeEssenceContainer)
VELMORA_VALUE_BATCH(Preface, dmSchemes, Types::UniversalLabel, dmSchemesCount, dmScheme, appendDMScheme,
                    removeDMScheme)

Identification::Identification(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner)
    : MetadataSet(StructuralMetadataKeys::identification(), definition, owner)
{
}
// Identification derives straight from MetadataSet, so it carries no generation link itself; the
// generation links of the trackable sets lead to it through thisGenerationUID.
VELMORA_STRUCTURAL_VISITED(Identification)
VELMORA_VALUE_PROPERTY(Identification, thisGenerationUID, Types::UUID)
VELMORA_VALUE_PROPERTY(Identification, companyName, Types::UTF16String)
VELMORA_VALUE_PROPERTY(Identification, productName, Types::UTF16String)
VELMORA_VALUE_PROPERTY(Identification, productVersion, Types::ProductVersion)
VELMORA_VALUE_PROPERTY(Identification, versionString, Types::UTF16String)
VELMORA_VALUE_PROPERTY(Identification, productUID, Types::UUID)
VELMORA_VALUE_PROPERTY(Identification, modifiedDate, Types::Timestamp)
VELMORA_VALUE_PROPERTY(Identification, toolkitVersion, Types::ProductVersion)
VELMORA_VALUE_PROPERTY(Identification, platform, Types::UTF16String)

VELMORA_STRUCTURAL_CONSTRUCTOR(ContentStorage, TrackableMetadataSet, contentStorage)
VELMORA_STRUCTURAL_VISITED(ContentStorage)
VELMORA_REFERENCE_BATCH(ContentStorage, packages, GenericPackage, packagesCount, package, appendPackage,
                        removePackage)
VELMORA_REFERENCE_BATCH(ContentStorage, essenceContainerData, EssenceContainerData, essenceContainerDataCount,
                        essenceContainerData, appendEssenceContainerData, removeEssenceContainerData)

GenericPackage* ContentStorage::package(const Types::UMID32& packageUID) const
{
    // The label names the property to compare and packageUID is the value it must hold, so the
    // position in the packages batch plays no part.
    return Accessors::resolve<GenericPackage>(*this, StructuralMetadataULs::packageUID(), packageUID);
}

EssenceContainerData* ContentStorage::essenceContainerData(const Types::UMID32& packageUID) const
{
    // Matches on linkedPackageUID: container data is found through the package it belongs to.
    return Accessors::resolve<EssenceContainerData>(*this, StructuralMetadataULs::linkedPackageUID(),
                                                    packageUID);
}

VELMORA_STRUCTURAL_CONSTRUCTOR(EssenceContainerData, TrackableMetadataSet, essenceContainerData)
VELMORA_STRUCTURAL_VISITED(EssenceContainerData)
VELMORA_VALUE_PROPERTY(EssenceContainerData, linkedPackageUID, Types::UMID32)
VELMORA_VALUE_PROPERTY(EssenceContainerData, indexSID, Types::UInt32)
VELMORA_VALUE_PROPERTY(EssenceContainerData, bodySID, Types::UInt32)

GenericPackage* EssenceContainerData::linkedPackage() const
{
    // The UID is absent until a package has been linked, hence the null test before it is
    // dereferenced.
    const Types::UMID32* uid = linkedPackageUID();
    return uid ? Accessors::resolve<GenericPackage>(*this, StructuralMetadataULs::packageUID(), *uid)
               : nullptr;
}

// Stores the package's UID instead of a reference, so linkedPackage() has to search again on each
// call. A null package passes null on to the property setter.
void EssenceContainerData::linkedPackage(GenericPackage* package)
{
    linkedPackageUID(package ? package->packageUID() : nullptr);
}

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
