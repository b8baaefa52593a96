#include "GenericContainerTesting.h"

#include "Metadata/PartitionDictionary.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Packs/PrimerPack.h"

#include <stdexcept>

namespace GenericContainerTesting {

using namespace Velmora;
namespace Keys = Metadata::Structural::StructuralMetadataKeys;

MetadataPtr headerMetadata(Templates::SharedPtr<MetaMetadata::Dictionary> dictionary, bool withPreface)
{
    Templates::auto_ptr<Packs::PrimerPack> primer(new Packs::PrimerPack);
    Templates::auto_ptr<Metadata::PartitionDictionary> pd(new Metadata::PartitionDictionary(dictionary, primer));
    MetadataPtr metadata(new Metadata::PartitionMetadata(pd), true);
    if (withPreface) {
        auto* preface = dynamic_cast<Metadata::Structural::Preface*>(metadata->createMetadataSet(Keys::preface()));
        auto* storage =
            dynamic_cast<Metadata::Structural::ContentStorage*>(metadata->createMetadataSet(Keys::contentStorage()));
        if (!preface || !storage)
            throw std::runtime_error("the dictionary makes no Preface or ContentStorage");
        preface->contentStorage(storage);
    }
    return metadata;
}

Metadata::Structural::SourcePackage* sourcePackage(Metadata::PartitionMetadata& metadata)
{
    auto* package =
        dynamic_cast<Metadata::Structural::SourcePackage*>(metadata.createMetadataSet(Keys::sourcePackage()));
    if (!package)
        throw std::runtime_error("the dictionary makes no SourcePackage");
    return package;
}

} // namespace GenericContainerTesting
