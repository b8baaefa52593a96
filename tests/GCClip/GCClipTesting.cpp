#include "GCClipTesting.h"

#include "DataIO/BufferSliceSource.h"
#include "DataIO/Memory/MemoryBlockFactory.h"

#include "MetaMetadata/MetaAttribute.h"
#include "MetaMetadata/MetaMetadataSet.h"
#include "MetaMetadata/MetaReferenceCollection.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/StructuralMetadataULs.h"

#include "StandardDictionary.h"
#include "TestSupport.h"

#include <algorithm>
#include <cstring>

using namespace Velmora;

namespace VelmoraTest {

std::vector<unsigned char> bytesOf(const DataIO::Slice& slice)
{
    return std::vector<unsigned char>(slice.begin(), slice.end());
}

std::vector<unsigned char> bytesOf(const DataIO::Chain& chain)
{
    std::vector<unsigned char> out;
    for (DataIO::Chain::const_iterator i = chain.begin(); i != chain.end(); ++i)
        out.insert(out.end(), (*i)->begin(), (*i)->end());
    return out;
}

Templates::auto_ptr<DataIO::Slice> sliceOf(const std::vector<unsigned char>& bytes)
{
    DataIO::BlockHolder block = DataIO::Memory::MemoryBlockFactory::instance().create(bytes.size());
    if (!bytes.empty())
        std::memcpy(block.block()->data(), bytes.data(), bytes.size());
    return Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(block.block(), 0, bytes.size()));
}

Templates::SharedPtr<DataIO::SliceSource> readerOver(const std::vector<unsigned char>& bytes)
{
    DataIO::BufferSliceSource* buffer = new DataIO::BufferSliceSource;
    Templates::SharedPtr<DataIO::SliceSource> source(buffer, true);
    buffer->write(sliceOf(bytes));
    buffer->close();
    return source;
}

std::vector<std::vector<unsigned char>> systemMetadataPacks(const std::string& fixture)
{
    const std::vector<unsigned char> file = fixtureBytes(fixture);
    const std::vector<unsigned char> key = hex("06 0e 2b 34 02 05 01 01 0d 01 03 01 04 01 01 00");
    std::vector<std::vector<unsigned char>> packs;
    std::vector<unsigned char>::const_iterator at = file.begin();
    while ((at = std::search(at, file.end(), key.begin(), key.end())) != file.end()) {
        if (file.end() - at < 77)
            break;
        packs.push_back(std::vector<unsigned char>(at, at + 77));
        at += 77;
    }
    return packs;
}

Templates::SharedPtr<MetaMetadata::Dictionary> oneTrackDictionary()
{
    using namespace MetaMetadata;
    using namespace Metadata::Structural;
    Templates::SharedPtr<Dictionary> dictionary = VelmoraDictionary::buildStandardDictionary();
    const KLV::Key& key = StructuralMetadataKeys::sourcePackage();
    const MetaMetadataSet* original = dictionary->find(key);
    MetaMetadataSet limited(key);
    for (auto it = original->metaAttributesBegin(); it != original->metaAttributesEnd(); ++it) {
        if (it->first != StructuralMetadataULs::tracks()) {
            limited.addMetaAttribute(it->second);
            continue;
        }
        const MetaReferenceCollection& tracks = dynamic_cast<const MetaReferenceCollection&>(it->second->metaElement());
        dictionary->add(it->first, Templates::auto_ptr<MetaElement>(new MetaReferenceCollection(
                                       it->first, MetaCollectionElement::CollectionSizeLimits(0, 1),
                                       tracks.allowedMetadataSets(), tracks.dataType(), tracks.dataSubType())));
        limited.addMetaAttribute(Templates::SharedPtr<MetaAttribute>(
            new MetaAttribute(*dictionary->findMetaElement(it->first), it->second->requiredStatus(),
                              Templates::auto_ptr<const Types::BaseType>(), it->second->staticLocalTag()),
            true));
    }
    dictionary->add(key, limited);
    return dictionary;
}

} // namespace VelmoraTest
