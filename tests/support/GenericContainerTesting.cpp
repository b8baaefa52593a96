/*
 * Builds the metadata objects that container tests start from, and takes written bytes apart again
 * into KLV elements. The builders throw when the dictionary cannot make a set, whereas walk
 * reports through gtest expectations, so a bad layout marks the running test as failed and the
 * walk carries on.
 */
#include "GenericContainerTesting.h"

#include "DataIO/Memory/MemoryDataSource.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"

#include "Metadata/PartitionDictionary.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Packs/PrimerPack.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace GenericContainerTesting {

using namespace Velmora;
namespace Keys = Metadata::Structural::StructuralMetadataKeys;

MetadataPtr headerMetadata(Templates::SharedPtr<MetaMetadata::Dictionary> dictionary, bool withPreface)
{
    Templates::auto_ptr<Packs::PrimerPack> primer(new Packs::PrimerPack);
    // The primer goes into the partition dictionary and that into the metadata, so the three are
    // built in this order.
    Templates::auto_ptr<Metadata::PartitionDictionary> pd(new Metadata::PartitionDictionary(dictionary, primer));
    MetadataPtr metadata(new Metadata::PartitionMetadata(pd), true);
    if (withPreface) {
        auto* preface = dynamic_cast<Metadata::Structural::Preface*>(metadata->createMetadataSet(Keys::preface()));
        auto* storage =
            dynamic_cast<Metadata::Structural::ContentStorage*>(metadata->createMetadataSet(Keys::contentStorage()));
        // A failed dynamic_cast gives null, whether nothing was made or a set of another type;
        // throwing here keeps the null from being used below.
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

std::vector<KLVElement> walk(const std::vector<unsigned char>& bytes)
{
    std::vector<KLVElement> elements;
    DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
    KLV::Reader reader(source);
    // Where the next key has to start. If the first KLV takes 120 bytes in all, this becomes 120
    // and the second key must be found exactly there. Empty input never enters the loop and gives
    // an empty list.
    unsigned long long expected = 0;
    while (expected < bytes.size()) {
        unsigned long long skipped = 0;
        Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
        // EXPECT rather than ASSERT, here and below, because gtest's fatal assertions work only in
        // functions that return void.
        EXPECT_EQ(0u, skipped);
        KLVElement e;
        e.key.assign(packet->key().rawBuffer(), packet->key().rawBuffer() + 16);
        e.offset = packet->keyAbsoluteOffset();
        e.length = packet->length();
        e.klvLength = packet->klvLength();
        e.berLength = packet->berLength();
        e.fill = KLV::isFillItem(packet->key());
        e.value.resize(e.length);
        // A short read means that the value is cut off before its declared length.
        EXPECT_EQ(e.length, packet->value().read(e.value.data(), e.length));
        EXPECT_EQ(expected, e.offset);
        expected = e.offset + e.klvLength;
        // Catches a last packet whose declared length runs past the end of the buffer.
        EXPECT_LE(expected, bytes.size());
        elements.push_back(e);
    }
    return elements;
}

} // namespace GenericContainerTesting
