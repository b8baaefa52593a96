// Loading header-metadata sets from damaged or host-made bytes: item lengths
// that claim more than a source of unknown size holds, dark sets a host
// builds, and element definitions the factory makes no element for.
#include "../Types/DamagedSources.h"
#include "HeaderMetadataTesting.h"
#include "StandardDictionary.h"
#include "TestSupport.h"

#include "DataIO/Memory/MemoryDataSource.h"
#include "DictionaryBuilder.h"
#include "KLV/Reader.h"
#include "KLV/Value.h"
#include "Metadata/DarkMetadataSet.h"
#include "Metadata/ElementFactory.h"
#include "Metadata/MetadataSet.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "MetaMetadata/MetaAttribute.h"
#include "MetaMetadata/MetaCollection.h"
#include "MetaMetadata/MetaMetadataSet.h"
#include "MetaMetadata/MetaSimpleElement.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace HeaderMetadataTesting;

namespace {

// One local set of a key no dictionary defines (2-byte tags, 4-byte item
// lengths) whose single item claims 256 MiB, in 43 bytes: 16 key, 5 BER
// length, 2 tag, 4 item length, 16 value bytes.
Bytes claimingSet()
{
    return VelmoraTest::hex("06 0e 2b 34 02 73 01 01 0d 01 01 01 01 7f 7f 00  84 10 00 00 06"
                            "  80 01  10 00 00 00") +
           Bytes(16, 0x42);
}

TEST(SetLoading, AnItemClaimingMoreThanAPipeHoldsTakesOnlyTheBytesThatExist)
{
    const Bytes input = claimingSet();
    ASSERT_EQ(43u, input.size());
    std::unique_ptr<Metadata::PartitionMetadata> m = emptyMetadata(VelmoraDictionary::standardDictionary());
    VelmoraTest::PipeSource pipe(input);
    KLV::Reader reader(pipe);
    const VelmoraTest::PeakMemoryGrowth growth;
    unsigned long long skipped = 0;
    Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
    ASSERT_NE(nullptr, packet.get());
    // The value ends inside the next local tag.
    EXPECT_THROW_MESSAGE(m->load(*packet), Exceptions::InvalidLength, "Invalid data size in Value");
    EXPECT_LT(growth.bytes(), 4ull << 20);
    EXPECT_EQ(0u, m->size());
}

// A dark set a host builds from its three parts writes exactly the packet
// those parts make; header metadata writes host dark sets after its sets,
// only with dark data, and they read back as the same dark sets.
TEST(HostDarkSets, BuiltFromKeyLengthSizeAndValueAndWrittenByTheHeaderMetadata)
{
    const Bytes key = VelmoraTest::hex("06 0e 2b 34 02 05 01 01 0d 01 01 01 01 7f 7e 00");
    const struct Case {
        unsigned char berLength;
        std::size_t size;
    } cases[] = {{1, 3}, {4, 0}, {9, 200}};
    std::unique_ptr<Metadata::PartitionMetadata> m = emptyMetadata(VelmoraDictionary::standardDictionary());
    ASSERT_NE(nullptr, m->createMetadataSet(Metadata::Structural::StructuralMetadataKeys::preface()));
    const Bytes plain = write(*m, false, 0, true);
    Bytes packets;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.berLength);
        Bytes value(c.size);
        for (std::size_t i = 0; i < value.size(); ++i)
            value[i] = static_cast<unsigned char>(i * 3 + c.berLength);
        DataIO::Memory::MemoryDataSource source(value.data(), value.size());
        KLV::Value v(source, value.size());
        Templates::auto_ptr<Metadata::DarkMetadataSet> dark(
            new Metadata::DarkMetadataSet(KLV::Key(key.data()), c.berLength, v));
        EXPECT_EQ(0u, v.remaining());
        EXPECT_EQ(c.berLength, dark->berLength());
        EXPECT_TRUE(dark->key() == KLV::Key(key.data()));
        const Bytes packet = klv(key, value, c.berLength);
        DataIO::Memory::MemoryDataSink sink;
        dark->serialize(sink);
        EXPECT_EQ(packet, sinkBytes(sink));
        EXPECT_EQ(packet.size(), dark->serializedSize());
        m->addDarkMetadataSet(dark);
        EXPECT_EQ(nullptr, dark.get());
        packets = packets + packet;
    }
    EXPECT_THROW(m->addDarkMetadataSet(Templates::auto_ptr<Metadata::DarkMetadataSet>()), Exceptions::InvalidValue);
    ASSERT_EQ(3, m->darkEnd() - m->darkBegin());

    EXPECT_EQ(plain, write(*m, false, 0, true));
    const Bytes written = write(*m, true, 0, true);
    EXPECT_EQ(written.size(), m->serializedSize(true, true));
    EXPECT_EQ(plain + packets, written);
    std::unique_ptr<Metadata::PartitionMetadata> again =
        loadHeaderMetadata(written, VelmoraDictionary::standardDictionary());
    EXPECT_EQ(written, write(*again, true, 0, true));

    // A value that ends before its length.
    const Bytes two = VelmoraTest::hex("01 02");
    DataIO::Memory::MemoryDataSource shortSource(two.data(), two.size());
    KLV::Value shortValue(shortSource, 5);
    EXPECT_THROW(Metadata::DarkMetadataSet(KLV::Key(key.data()), 4, shortValue), Exceptions::InvalidLength);
}

// A collection definition whose type is neither Array nor Batch (the
// meta-dictionary refuses to build one, but a definition assigned through
// its MetaElement base takes the other's type) gives no element: the factory
// answers null and a set holds no element for it.
TEST(ElementFactoryNull, ACollectionNeitherArrayNorBatchMakesNoElement)
{
    using namespace MetaMetadata;
    const AttributeRequiredStatus::Status opt = AttributeRequiredStatus::OPTIONAL;
    const Types::UniversalLabel uidLabel = VelmoraTest::label("06.0e.2b.34.01.01.01.01.01.01.15.02.00.00.00.00");
    const Types::UniversalLabel oddLabel = VelmoraTest::label("06.0e.2b.34.01.01.01.01.0e.7f.00.00.00.00.02.01");
    const KLV::Key setKey = VelmoraTest::key("06.0e.2b.34.02.53.01.01.0d.01.01.01.01.7f.7d.00");
    MetaSimpleElement uid(uidLabel, Types::Identifiers::UUID);
    MetaCollection odd(oddLabel, MetaCollectionElement::CollectionSizeLimits(), Types::Identifiers::Array,
                       Types::Identifiers::UInt8);
    static_cast<MetaElement&>(odd) = MetaSimpleElement(oddLabel, Types::Identifiers::UInt32);
    ASSERT_EQ(Types::Identifiers::UInt32, odd.dataType());
    const Templates::SharedPtr<MetaAttribute> oddAttribute(
        new MetaAttribute(odd, opt, Templates::auto_ptr<const Types::BaseType>(), nullptr), true);
    MetaMetadataSet definition(setKey);
    definition.addMetaAttribute(Templates::SharedPtr<MetaAttribute>(
        new MetaAttribute(uid, opt, Templates::auto_ptr<const Types::BaseType>(), nullptr), true));
    definition.addMetaAttribute(oddAttribute);

    Metadata::MetadataSet set(setKey, &definition, nullptr);
    const Metadata::Element::Attribute abstract(oddAttribute);
    EXPECT_EQ(nullptr, Metadata::ElementFactory::create(oddAttribute, set));
    EXPECT_EQ(nullptr, Metadata::ElementFactory::create(abstract, set, odd));
    EXPECT_EQ(nullptr, Metadata::ElementFactory::create(abstract, set));
    EXPECT_EQ(1u, set.size());
    EXPECT_THROW(set.find(oddLabel), Exceptions::NotFound);
    EXPECT_NO_THROW(set.find(uidLabel));
    EXPECT_EQ(nullptr, set.createInvalidElement(abstract));
    EXPECT_EQ(0u, set.invalidSize());
}

} // namespace
