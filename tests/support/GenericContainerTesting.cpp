#include "GenericContainerTesting.h"

#include "MetaMetadata/MetaAttribute.h"
#include "MetaMetadata/MetaMetadataSet.h"
#include "MetaMetadata/MetaReferenceCollection.h"
#include "Metadata/PartitionDictionary.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/StructuralMetadataULs.h"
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

void limitSourcePackageTracks(MetaMetadata::Dictionary& dictionary, unsigned int tracks)
{
    using namespace MetaMetadata;
    const KLV::Key& key = Keys::sourcePackage();
    const MetaMetadataSet* original = dictionary.find(key);
    MetaMetadataSet limited(key);
    for (auto it = original->metaAttributesBegin(); it != original->metaAttributesEnd(); ++it) {
        if (it->first != Metadata::Structural::StructuralMetadataULs::tracks()) {
            limited.addMetaAttribute(it->second);
            continue;
        }
        const auto& collection = dynamic_cast<const MetaReferenceCollection&>(it->second->metaElement());
        dictionary.add(it->first, Templates::auto_ptr<MetaElement>(new MetaReferenceCollection(
                                      it->first, MetaCollectionElement::CollectionSizeLimits(0, tracks),
                                      collection.allowedMetadataSets(), collection.dataType(),
                                      collection.dataSubType())));
        limited.addMetaAttribute(Templates::SharedPtr<MetaAttribute>(
            new MetaAttribute(*dictionary.findMetaElement(it->first), it->second->requiredStatus(),
                              Templates::auto_ptr<const Types::BaseType>(), it->second->staticLocalTag()),
            true));
    }
    dictionary.add(key, limited);
}

} // namespace GenericContainerTesting
