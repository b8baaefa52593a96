// The classes of the registers beside the library's own: each a set with the
// properties of its whole class chain, made as the nearest library class it
// derives from (under its own key and definition) or as a plain set.
#include "GenericContainerTesting.h"
#include "StandardDictionary.h"
#include "TestSupport.h"

#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "KLV/Key.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "Metadata/MetadataSetFactory.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/SimpleElement.h"
#include "Metadata/Structural/DataDescriptors.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/PictureDescriptors.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/SoundDescriptors.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Metadata/Structural/Visitors/MetadataSetVisitor.h"
#include "Metadata/Visitors/ElementVisitor.h"
#include "MetaMetadata/MetaMetadataSet.h"
#include "Templates/WideText.h"
#include "Types/Integers.h"
#include "Types/Rational.h"
#include "Types/UniversalLabel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using VelmoraTest::N;

namespace {

// Checks sets of classes that come mainly from the registers and not from the library. The first
// test looks only at definitions in the dictionary, the second makes each set through header
// metadata and asks with as() which library class it became, and the third writes one set to
// memory and loads it back. A set made through the metadata must carry the key and definition it
// was asked for, whatever class serves it. Tags have to be assigned before a set is written or
// loaded.
KLV::Key key(const char* dotted) { return KLV::Key(VelmoraTest::hex(dotted).data()); }
Types::UniversalLabel label(const char* dotted) { return Types::UniversalLabel(VelmoraTest::hex(dotted).data()); }

// Looked up in each definition of the first test, also where another inherited label is given.
const char* const INSTANCE_ID = "06.0e.2b.34.01.01.01.01.01.01.15.02.00.00.00.00";
const char* const MCA_LABEL_DICTIONARY_ID = "06.0e.2b.34.01.01.01.0e.01.03.07.01.01.00.00.00";
// A property of the register class itself, so the last test reaches it by find() and not by a
// typed accessor.
const char* const MGA_BLOCK_ALIGN = "06.0e.2b.34.01.01.01.0e.04.02.03.04.01.00.00.00";

std::vector<unsigned char> serialized(const Metadata::MetadataSet& set, const Metadata::PartitionMetadata& metadata)
{
    // The bytes are copied out because the sink ends with this function. Tags come from the
    // metadata's partition dictionary, so they must have been assigned before the call.
    DataIO::Memory::MemoryDataSink sink;
    set.serialize(sink, metadata.partitionDictionary(), false);
    return std::vector<unsigned char>(sink.rawBuffer(), sink.rawBuffer() + sink.serializedSize());
}

// What the set a factory made is to the typed accessors.
template <typename T> T* as(Metadata::MetadataSet* set)
{
    // The result is null when the set is not a T, which the negated checks below rely on. The set
    // itself is dereferenced and must not be null.
    Visitors::GetMetadataSetVisitor<T> visitor;
    set->accept(visitor);
    return visitor.result();
}

TEST(RegisterClasses, NewerClassesAreSetsWithThePropertiesOfTheirChain)
{
    // The name and the key must belong to the same set: the name is compared with the definition
    // found under the key.
    struct Case {
        const char* name;
        const char* key;
        const char* inherited; // a property of a class further up the chain
    } const cases[] = {
        {"IABEssenceDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.7b.00",
         "06.0e.2b.34.01.01.01.05.04.02.03.01.01.01.00.00"}, // AudioSampleRate
        {"IABSoundfieldLabelSubDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.7c.00", MCA_LABEL_DICTIONARY_ID},
        {"MGASoundEssenceDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.81.06",
         "06.0e.2b.34.01.01.01.01.04.06.01.02.00.00.00.00"}, // ContainerDuration
        {"MGAAudioMetadataSubDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.81.07", INSTANCE_ID},
        {"MGASoundfieldGroupLabelSubDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.81.08",
         "06.0e.2b.34.01.01.01.0e.01.03.07.01.04.00.00.00"}, // GroupOfSoundfieldGroupsLinkID
        {"DCTimedTextDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.64.00",
         "06.0e.2b.34.01.01.01.03.04.03.03.02.00.00.00.00"}, // DataEssenceCoding
        {"DCTimedTextResourceSubDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.65.00", INSTANCE_ID},
        {"ContainerConstraintsSubDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.67.00", INSTANCE_ID},
        {"AudioChannelLabelSubDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.6b.00", MCA_LABEL_DICTIONARY_ID},
        {"SoundfieldGroupLabelSubDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.6c.00", MCA_LABEL_DICTIONARY_ID},
        {"GroupOfSoundfieldGroupsLabelSubDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.6d.00",
         MCA_LABEL_DICTIONARY_ID},
        {"AVCSubDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.6e.00", INSTANCE_ID},
        {"HEVCSubDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.81.01", INSTANCE_ID},
        {"ACESPictureSubDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.79.00", INSTANCE_ID},
    };
    const auto dictionary = VelmoraDictionary::standardDictionary();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MetaMetadata::MetaMetadataSet* set = dictionary->find(key(c.key));
        ASSERT_NE(nullptr, set);
        EXPECT_EQ(c.name, N(set->getProperty(VELMORA_W("name"))));
        // The label is asked of the set's definition alone; the test does not go to a base class,
        // so inherited properties must be reachable from there.
        EXPECT_TRUE(set->findMetaAttribute(label(c.inherited)).get());
        EXPECT_TRUE(set->findMetaAttribute(label(INSTANCE_ID)).get());
    }
}

// A register class below a concrete library class is that class to the
// accessors and visitors, under its own key and definition; one below none
// is a plain set, and the library's own keys keep their classes.
TEST(RegisterClasses, AreMadeAsTheNearestLibraryClass)
{
    struct Case {
        const char* name;
        const char* key;
        // True when the set is of the class, and of no class between it and the nearest library class.
        std::function<bool(Metadata::MetadataSet*)> expected;
    } const cases[] = {
        {"IABEssenceDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.7b.00",
         [](Metadata::MetadataSet* s) { return as<GenericSoundEssenceDescriptor>(s) && !as<WAVEAudioEssenceDescriptor>(s); }},
        {"MGASoundEssenceDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.81.06",
         [](Metadata::MetadataSet* s) { return as<GenericSoundEssenceDescriptor>(s) != nullptr; }},
        {"DCTimedTextDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.64.00",
         [](Metadata::MetadataSet* s) { return as<GenericDataEssenceDescriptor>(s) != nullptr; }},
        {"VC1VideoDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.5f.00",
         [](Metadata::MetadataSet* s) { return as<CDCIEssenceDescriptor>(s) && !as<MPEG2VideoDescriptor>(s); }},
        {"TIFFPictureEssenceDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.69.00",
         [](Metadata::MetadataSet* s) { return as<GenericPictureEssenceDescriptor>(s) && !as<CDCIEssenceDescriptor>(s); }},
        {"AIFCDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.26.00",
         [](Metadata::MetadataSet* s) {
             // The first check could also hold for a set made as a class derived from
             // FileDescriptor, so the two negated ones are needed to rule out the sound and
             // multiple descriptors.
             return as<FileDescriptor>(s) && !as<GenericSoundEssenceDescriptor>(s) && !as<MultipleDescriptor>(s);
         }},
        {"DynamicMarker", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.57.00",
         [](Metadata::MetadataSet* s) { return as<DMSegment>(s) != nullptr; }},
        {"IABSoundfieldLabelSubDescriptor", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.7c.00",
         [](Metadata::MetadataSet* s) { return !as<TrackableMetadataSet>(s); }},
        {"Filler", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.09.00",
         [](Metadata::MetadataSet* s) { return !as<TrackableMetadataSet>(s); }},
        {"Preface", "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.2f.00",
         [](Metadata::MetadataSet* s) { return as<Preface>(s) != nullptr; }},
    };
    // One header metadata serves all the cases. The sets it creates are raw pointers that the test
    // does not delete, unlike the factory's set below, which a unique_ptr holds.
    GenericContainerTesting::MetadataPtr metadata =
        GenericContainerTesting::headerMetadata(VelmoraDictionary::standardDictionary(), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Metadata::MetadataSet* set = metadata->createMetadataSet(key(c.key));
        ASSERT_NE(nullptr, set);
        EXPECT_TRUE(c.expected(set));
        // Keys can share a library class, as the first two cases both give a generic sound
        // descriptor, so the key has to be kept with the set and cannot follow from its class.
        EXPECT_EQ(key(c.key), set->key());
        ASSERT_NE(nullptr, set->metaMetadataSet());
        // The definition must be the register class's too: with the base class's definition the
        // set would lack its own properties.
        EXPECT_EQ(key(c.key), set->metaMetadataSet()->key());
        EXPECT_EQ(c.name, N(set->metaMetadataSet()->getProperty(VELMORA_W("name"))));
    }
    // The factory itself still matches keys exactly: the IAB key with another
    // last byte has no creator.
    std::unique_ptr<Metadata::MetadataSet> other(Metadata::MetadataSetFactory::instance().create(
        key("06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.7b.01"), nullptr, nullptr));
    // as() dereferences its argument, so the factory must answer an unmatched key with a set as
    // well; a null result means that this set is a plain one.
    EXPECT_EQ(nullptr, as<TrackableMetadataSet>(other.get()));
}

// Typed accessors reach the library class's properties, the element
// interface the register class's own, and loading the written set gives the
// same class with the same values.
TEST(RegisterClasses, KeepTheirOwnPropertiesThroughTheElementInterface)
{
    GenericContainerTesting::MetadataPtr metadata =
        GenericContainerTesting::headerMetadata(VelmoraDictionary::standardDictionary(), false);
    const KLV::Key mga = key("06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.81.06");
    GenericSoundEssenceDescriptor* sound = as<GenericSoundEssenceDescriptor>(metadata->createMetadataSet(mga));
    ASSERT_NE(nullptr, sound);
    const Types::Rational rate(48000, 1);
    sound->audioSamplingRate(&rate);
    // The cast is made on the address, so an element of another kind gives null for the ASSERT and
    // no exception.
    auto* align = dynamic_cast<Metadata::SimpleElement*>(&sound->find(label(MGA_BLOCK_ALIGN)));
    ASSERT_NE(nullptr, align);
    // The auto_ptr hands the new value over to the element.
    align->set(Templates::auto_ptr<Types::SimpleDataType>(new Types::UInt16(4)), false);

    // Both the writing and the loading below use the tags this call assigns.
    metadata->serializedSize(false, true); // gives the dynamic tags

    const std::vector<unsigned char> bytes = serialized(*sound, *metadata);
    DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
    KLV::Reader reader(source);
    unsigned long long skipped = 0;
    Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
    // The factory gets the definition of the written set, so that the new one knows the register
    // class's properties as well as the library's.
    std::unique_ptr<Metadata::MetadataSet> loaded(
        Metadata::MetadataSetFactory::instance().create(mga, sound->metaMetadataSet(), nullptr));
    // Reading with the same partition dictionary as writing lets the tags resolve to the same
    // labels.
    loaded->load(*packet, metadata->partitionDictionary(), true);

    // Writing the loaded set again and comparing the bytes covers whatever was written; the checks
    // after it show that the values are reachable by accessor and by element.
    EXPECT_EQ(bytes, serialized(*loaded, *metadata));
    const GenericSoundEssenceDescriptor* back = as<GenericSoundEssenceDescriptor>(loaded.get());
    ASSERT_NE(nullptr, back);
    ASSERT_NE(nullptr, back->audioSamplingRate());
    EXPECT_EQ(48000, back->audioSamplingRate()->numerator());
    // A cast of a reference throws std::bad_cast on a wrong type, which fails the test.
    const auto* value = dynamic_cast<const Metadata::SimpleElement&>(back->find(label(MGA_BLOCK_ALIGN))).value();
    ASSERT_NE(nullptr, value);
    EXPECT_EQ(4, dynamic_cast<const Types::UInt16&>(*value).value());
}

} // namespace
