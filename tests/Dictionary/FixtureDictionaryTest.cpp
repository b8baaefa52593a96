// Files written by other tools agree with the standard dictionary: in their
// primer packs a static tag is the dictionary's tag of its label and a
// dynamic tag belongs to a label the dictionary gives no static tag; every
// item of their header-metadata sets is a property of the set's definition,
// with the size its type fixes.
#include "StandardDictionary.h"
#include "TestSupport.h"

#include "DataIO/Memory/MemoryDataSource.h"
#include "KLV/Key.h"
#include "KLV/Packet.h"
#include "KLV/Reader.h"
#include "MetaMetadata/MetaAttribute.h"
#include "MetaMetadata/MetaCollection.h"
#include "MetaMetadata/MetaMetadataSet.h"
#include "MetaMetadata/MetaReferenceCollection.h"
#include "MetaMetadata/MetaReferenceElement.h"
#include "Packs/PrimerPack.h"
#include "Templates/auto_ptr.h"
#include "Types/LocalTag.h"
#include "Types/StringRepresentationEncodingType.h"
#include "Types/TypeIdentifiers.h"
#include "Types/UniversalLabel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using VelmoraTest::N;

namespace {


// Walks a fixture file packet by packet from memory and checks it against the standard dictionary.
// A primer pack becomes the current one and its entries are compared with the dictionary; a packet
// whose key the dictionary knows as a set is cut into items by checkLocalSet(), which turns tags
// into labels through that primer. A set met before the first primer is passed over, since its
// tags could not be resolved. Counters checked at the end keep a file with little to check from
// passing.
std::string text(const Types::UniversalLabel& label)
{
    return N(label.toString(Types::DOTTED_HEX));
}

std::string text(const Types::LocalTag& tag)
{
    return N(tag.toString(Types::DOTTED_HEX));
}

// Gives false, with size left as it was, for types without one fixed length, so callers read size
// only after true. A new variable-length type must be listed here, or the default branch asks
// typeSize() for it.
bool fixedSize(Types::Identifiers::Identifier type, unsigned& size)
{
    using namespace Types::Identifiers;
    switch (type) {
    case Array:
    case Batch:
    case DataStream:
    case DUMMY_TO_REPLACE_EDIT_RATE:
    case ISO7bitCharString:
    case Unknown:
    case UTF16CharString:
    case DeltaEntryType:
    case IndexEntryType:
    case DataValue:
    case J2KCodingStyleDefault:
    case J2KQuantisationDefault:
        return false;
    default:
        size = static_cast<unsigned>(typeSize(type));
        return true;
    }
}

// The first byte is the most significant: 01 02 gives 258. A 32-bit unsigned holds n up to 4.
unsigned bigEndian(const unsigned char* p, int n)
{
    unsigned v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

// The items of one local set against its definition.
void checkLocalSet(const MetaMetadata::MetaMetadataSet& definition, const Packs::PrimerPack& primer,
                   const std::vector<unsigned char>& value)
{
    using namespace MetaMetadata;
    // Each item is a two-byte tag, a two-byte length and the value. A failed ASSERT leaves only
    // this function; the test goes on with the next packet.
    size_t p = 0;
    while (p < value.size()) {
        // The header must fit before it is read: with 10 bytes and p at 8, 12 exceeds 10 and the
        // check fails.
        ASSERT_LE(p + 4, value.size());
        const Types::LocalTag tag(&value[p]);
        const unsigned length = bigEndian(&value[p + 2], 2);
        ASSERT_LE(p + 4 + length, value.size());
        const unsigned char* item = &value[p + 4];
        p += 4 + length;
        SCOPED_TRACE("item " + text(tag));
        // A dynamic tag has its meaning only in the file's own primer, so the dictionary is not
        // asked here.
        const Types::UniversalLabel* label = primer.find(tag);
        ASSERT_NE(nullptr, label);
        SCOPED_TRACE(text(*label));
        const Templates::SharedPtr<MetaAttribute> attribute = definition.findMetaAttribute(*label);
        ASSERT_TRUE(attribute.get()) << "not a property of the set";
        const MetaElement& element = attribute->metaElement();
        unsigned size = 0;
        // Collections come first: their own type is Array or Batch, for which fixedSize() gives
        // false, so the other branch would check nothing.
        if (const auto* collection = dynamic_cast<const MetaCollectionElement*>(&element)) {
            // The count and the item size take 8 bytes; a shorter item would make length - 8 wrap
            // around.
            ASSERT_GE(length, 8u);
            const unsigned count = bigEndian(item, 4);
            const unsigned itemSize = bigEndian(item + 4, 4);
            // The product is made in 64 bits: 65536 items of 65536 bytes would wrap to 0 in 32
            // bits and match a length of 8.
            EXPECT_EQ(length - 8, static_cast<unsigned long long>(count) * itemSize);
            // An empty collection may give its items no size.
            if (count && fixedSize(collection->dataSubType(), size)) {
                EXPECT_EQ(size, itemSize);
            }
        } else if (fixedSize(element.dataType(), size)) {
            EXPECT_EQ(size, length);
        }
    }
}

} // namespace

// The parameterised test runs over the files it is given, so a lost one would go unnoticed without
// this list.
TEST(FixtureDictionary, EveryWritersFilesAreThere)
{
    const std::vector<std::string> names = VelmoraTest::mxfFixtures();
    for (const char* name : {"op1a_mpeg2_pcm.mxf", "opatom_pcm.mxf", "d10_imx30.mxf", "op1a_mpeg2_longgop_bodies.mxf",
                             "gst_uyvy_pcm.mxf", "gst_jpeg2000.mxf"})
        EXPECT_NE(names.end(), std::find(names.begin(), names.end(), name)) << name;
}

class FixtureDictionary : public testing::TestWithParam<std::string> {};

TEST_P(FixtureDictionary, PrimerTagsAndSetItemsAgreeWithTheDictionary)
{
    const std::vector<unsigned char> file = VelmoraTest::fixtureBytes(GetParam());
    ASSERT_FALSE(file.empty());
    const Templates::SharedPtr<MetaMetadata::Dictionary> dictionary = VelmoraDictionary::standardDictionary();

    DataIO::Memory::MemoryDataSource source(file.data(), file.size());
    KLV::Reader reader(source);
    unsigned primers = 0, staticTags = 0, dynamicTags = 0, sets = 0;
    std::unique_ptr<Packs::PrimerPack> current;
    while (!source.endOfStream()) {
        unsigned long long skipped = 0;
        Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
        const MetaMetadata::MetaMetadataSet* definition = dictionary->find(packet->key());
        if (definition && current) {
            ++sets;
            SCOPED_TRACE("set at " + std::to_string(packet->keyAbsoluteOffset()));
            std::vector<unsigned char> value(packet->length());
            packet->value().readValue(value.data(), value.size());
            checkLocalSet(*definition, *current, value);
            continue;
        }
        if (!Packs::isPrimerPack(packet->key())) {
            packet->value().discard();
            continue;
        }
        ++primers;
        current.reset(new Packs::PrimerPack(*packet));
        const Packs::PrimerPack& primer = *current;
        for (unsigned i = 0; i < primer.count(); ++i) {
            const Packs::PrimerPack::Entry entry = primer.at(i);
            SCOPED_TRACE(text(entry.first) + " " + text(entry.second));
            // find() takes a set's key, a label or a tag and answers with the definition, the tag
            // or the label.
            const Types::LocalTag* known = dictionary->find(entry.second);
            if (entry.first.isStaticLocalTag()) {
                ++staticTags;
                if (!known) {
                    ADD_FAILURE() << "no static tag in the dictionary";
                    continue;
                }
                EXPECT_EQ(entry.first, *known);
                const Types::UniversalLabel* label = dictionary->find(entry.first);
                if (label) {
                    EXPECT_EQ(entry.second, *label);
                } else {
                    ADD_FAILURE() << "the dictionary has no label for the tag";
                }
                EXPECT_NE(nullptr, dictionary->findMetaElement(entry.second));
            } else {
                ++dynamicTags;
                // The message is built only when the check fails, so known is not null where it is
                // dereferenced.
                EXPECT_EQ(nullptr, known) << "static tag " << text(*known);
            }
        }
    }
    EXPECT_GE(primers, 1u);
    EXPECT_GE(sets, 10u);
    EXPECT_GT(staticTags, 10u);
    // Recorded but not checked, so a file without dynamic tags passes.
    RecordProperty("dynamicTags", static_cast<int>(dynamicTags));
}

INSTANTIATE_TEST_SUITE_P(Files, FixtureDictionary, testing::ValuesIn(VelmoraTest::mxfFixtures()),
                         VelmoraTest::fixtureTestName);
