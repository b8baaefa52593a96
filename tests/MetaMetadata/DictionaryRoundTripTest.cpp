// A dictionary drives the decoding of hand-made local sets: local tag to
// label to element type to value, and the values serialize back to the
// same bytes.
#include "DataIO/Memory/MemoryDataSink.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "DictionaryBuilder.h"
#include "KLV/Value.h"
#include "MetaMetadata/Dictionary.h"
#include "MetaMetadata/Visitors/GetMetaElementVisitor.h"
#include "MetaTestSupport.h"
#include "Types/Array.h"
#include "Types/Batch.h"
#include "Types/Factories/BaseTypeFactory.h"
#include "Types/Integers.h"
#include "Types/Rational.h"
#include "Types/StrongReference.h"
#include "Types/UTF16String.h"
#include "Types/UUID.h"
#include "Types/UniversalLabel.h"
#include "Types/Unknown.h"
#include "Types/VersionType.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Velmora;
using namespace Velmora::MetaMetadata;
using VelmoraTest::hex;
using VelmoraTest::key;
using VelmoraTest::Kind;
using VelmoraTest::label;
using VelmoraTest::N;
using VelmoraTest::tag;
namespace Id = Velmora::Types::Identifiers;

namespace {

// Keys that identify set definitions. Three of them get a definition in the dictionary below;
// kContentStorage appears there just as an allowed reference target, so looking it up as a set
// would find nothing.
const char* const kPreface = "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.2f.00";
const char* const kIdentification = "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.30.00";
const char* const kContentStorage = "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.18.00";
const char* const kTimelineTrack = "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.3b.00";

// Property labels. The dictionary maps a static tag to one of these and files the element under
// it; kInstanceUID belongs to all three set definitions.
const char* const kInstanceUID = "06.0e.2b.34.01.01.01.01.01.01.15.02.00.00.00.00";
const char* const kFormatVersion = "06.0e.2b.34.01.01.01.02.03.01.02.01.05.00.00.00";
const char* const kOperationalPattern = "06.0e.2b.34.01.01.01.05.01.02.02.03.00.00.00.00";
const char* const kEssenceContainers = "06.0e.2b.34.01.01.01.05.01.02.02.10.02.01.00.00";
const char* const kIdentifications = "06.0e.2b.34.01.01.01.02.06.01.01.04.06.04.00.00";
const char* const kContentStorageObject = "06.0e.2b.34.01.01.01.02.06.01.01.04.02.01.00.00";
const char* const kSupplierName = "06.0e.2b.34.01.01.01.02.05.20.07.01.02.01.00.00";
const char* const kGenerationUID = "06.0e.2b.34.01.01.01.02.05.20.07.01.01.00.00.00";
const char* const kTrackID = "06.0e.2b.34.01.01.01.02.01.07.01.01.00.00.00.00";
const char* const kEditRate = "06.0e.2b.34.01.01.01.02.05.30.04.05.00.00.00.00";

const AttributeRequiredStatus::Status kReq = AttributeRequiredStatus::REQUIRED;
const AttributeRequiredStatus::Status kOpt = AttributeRequiredStatus::OPTIONAL;

// Builds a dictionary from two tables. A row of the first gives the label, data type, kind of
// element, item type, static tag and required status, followed by the target sets where the
// property is a reference. Id::Unknown fills the item type column where there are no items to
// describe.
Templates::SharedPtr<Dictionary> structuralDictionary()
{
    // The second table lists the properties of a set by label. A label used there needs a row in
    // the first table, since the builder throws std::invalid_argument otherwise.
    return VelmoraTest::buildDictionary(
        {
            {kInstanceUID, Id::UUID, Kind::Simple, Id::Unknown, "3c.0a", kReq},
            {kFormatVersion, Id::VersionType, Kind::Simple, Id::Unknown, "3b.05", kReq},
            {kOperationalPattern, Id::UL, Kind::Simple, Id::Unknown, "3b.09", kReq},
            {kEssenceContainers, Id::Batch, Kind::Collection, Id::UL, "3b.0a", kReq},
            {kIdentifications,
             Id::Array,
             Kind::ReferenceCollection,
             Id::StrongReference,
             "3b.06",
             kReq,
             {kIdentification}},
            {kContentStorageObject,
             Id::StrongReference,
             Kind::Reference,
             Id::Unknown,
             "3b.03",
             kReq,
             {kContentStorage}},
            {kSupplierName, Id::UTF16CharString, Kind::Simple, Id::Unknown, "3c.01", kReq},
            {kGenerationUID, Id::UUID, Kind::Simple, Id::Unknown, "3c.09", kReq},
            {kTrackID, Id::UInt32, Kind::Simple, Id::Unknown, "48.01", kOpt},
            {kEditRate, Id::Rational, Kind::Simple, Id::Unknown, "4b.01", kReq},
        },
        {
            {kPreface,
             {kInstanceUID, kFormatVersion, kOperationalPattern, kEssenceContainers, kIdentifications,
              kContentStorageObject}},
            {kIdentification, {kInstanceUID, kSupplierName, kGenerationUID}},
            {kTimelineTrack, {kInstanceUID, kTrackID, kEditRate}},
        });
}

// What a decoded value is, by its class.
std::string kindOf(const Types::BaseType& value)
{
    // The first matching cast decides the name, so a class derived from another one tested here
    // would have to be tested before it.
    if (auto* batch = dynamic_cast<const Types::Batch*>(&value))
        return "Batch of " + std::to_string(batch->size());
    if (auto* array = dynamic_cast<const Types::Array*>(&value)) {
        // The size test comes first because an empty array has no item 0; such an array is
        // reported as "Array of 0". The first item alone decides whether the array counts as
        // references.
        const bool references =
            array->size() > 0 && dynamic_cast<const Types::StrongReference*>(&array->at(0));
        return "Array of " + std::to_string(array->size()) + (references ? " strong references" : "");
    }
    if (dynamic_cast<const Types::StrongReference*>(&value))
        return "StrongReference";
    if (dynamic_cast<const Types::UTF16String*>(&value))
        return "UTF16String";
    if (dynamic_cast<const Types::Rational*>(&value))
        return "Rational";
    // The number is part of the name, so the expected list also checks the decoded value: the
    // bytes 00 00 00 02 give "UInt32 2".
    if (auto* number = dynamic_cast<const Types::UInt32*>(&value))
        return "UInt32 " + std::to_string(number->value());
    if (dynamic_cast<const Types::VersionType*>(&value))
        return "VersionType";
    if (dynamic_cast<const Types::UUID*>(&value))
        return "UUID";
    if (dynamic_cast<const Types::UniversalLabel*>(&value))
        return "UL";
    if (dynamic_cast<const Types::Unknown*>(&value))
        return "Unknown";
    // A class without a test above gets a name that no expected list contains, which makes the
    // comparison of kinds fail visibly.
    return "other";
}

// What one walk over a local set yields. An item whose tag is not resolved adds an entry to both
// string lists, so unresolvedTags is at most as long as kinds.
struct Walk {
    std::vector<unsigned char> bytes; // the items serialized again
    std::vector<std::string> kinds;   // one per item
    std::vector<std::string> unresolvedTags;
};

// Decodes the items (2-byte tag, 2-byte length, value) of one local set and
// writes them again. A tag without a label in the dictionary is kept as an
// Unknown value.
Walk walk(const Dictionary& dictionary, const char* setKey, const std::vector<unsigned char>& items)
{
    Walk out;
    const MetaMetadataSet* definition = dictionary.find(key(setKey));
    EXPECT_NE(definition, nullptr);
    Types::Factories::BaseTypeFactory& factory = Types::Factories::BaseTypeFactory::instance();
    DataIO::Memory::MemoryDataSource source(items.data(), items.size());
    DataIO::Memory::MemoryDataSink sink;
    // One pass consumes a whole item, the 4-byte head here and the value bytes through KLV::Value,
    // so the source then stands at the next tag.
    while (source.remaining() > 0) {
        unsigned char head[4];
        // One to three leftover bytes cannot form a head. The walk reports a failure and stops,
        // keeping the items decoded so far.
        if (source.read(head, 4) != 4) {
            ADD_FAILURE() << "truncated item";
            break;
        }
        const Types::LocalTag localTag(head);
        // The length is big-endian: 00 28 gives (0 << 8) | 40 = 40 bytes, which is a batch or
        // array header of 8 bytes and two items of 16.
        KLV::Value value(source, (head[2] << 8) | head[3]);

        // Resolution takes two steps, tag to label and label to element. A null from either one
        // leaves element null and sends the item down the unresolved path.
        const Types::UniversalLabel* ul = dictionary.find(localTag);
        const MetaElement* element = ul ? dictionary.findMetaElement(*ul) : nullptr;
        Templates::auto_ptr<Types::BaseType> decoded;
        if (!element) {
            out.unresolvedTags.push_back(N(localTag.toString(Types::DOTTED_HEX)));
            decoded = factory.create(value, Id::Unknown);
        } else {
            // Being known to the dictionary is not enough: the property must also be an attribute
            // of the set that is being decoded.
            EXPECT_NE(definition->findMetaAttribute(*ul).get(), nullptr)
                << N(ul->toString(Types::DOTTED_HEX));
            // The visitor finds the collection part of plain and reference collections and leaves
            // its result null for other elements. Only a collection has an item type, which the
            // factory then needs as a third argument: Batch with UL, for example.
            Visitors::GetMetaElementVisitor<MetaCollectionElement> collection;
            element->accept(collection);
            if (collection.result())
                decoded = factory.create(value, element->dataType(), collection.result()->dataSubType());
            else
                decoded = factory.create(value, element->dataType());
        }
        out.kinds.push_back(kindOf(*decoded));

        // The value goes to a sink of its own first, because its length must be written ahead of
        // its bytes.
        DataIO::Memory::MemoryDataSink valueBytes;
        decoded->serialize(valueBytes);
        // The length is taken from the new bytes, not copied from the old head, so a value that
        // serializes longer or shorter shows up as a difference. Splitting 40 gives the bytes 00
        // and 28; two bytes can express at most 65535.
        const unsigned long long size = valueBytes.serializedSize();
        const unsigned char itemHead[4] = {head[0], head[1], static_cast<unsigned char>(size >> 8),
                                           static_cast<unsigned char>(size)};
        sink.write(itemHead, 4);
        // A value of zero length still gets its head but has no buffer to copy from.
        if (size)
            sink.write(valueBytes.rawBuffer(), size);
    }
    if (sink.serializedSize())
        out.bytes.assign(sink.rawBuffer(), sink.rawBuffer() + sink.serializedSize());
    return out;
}

} // namespace

// Compares three results per set: the bytes written again, the class of the decoded values and the
// tags without a definition. Byte equality alone would not prove the decoding, since an Unknown
// value also gives back its bytes.
TEST(DictionaryRoundTrip, LocalSetsDecodeThroughTheDictionaryAndSerializeBack)
{
    const Templates::SharedPtr<Dictionary> dictionary = structuralDictionary();
    // The items are hexadecimal text, one literal per head or item. Adjacent literals join without
    // a blank, so hex receives runs such as "e63b" and has to read them as two bytes.
    struct Case {
        const char* set;
        const char* items;
        std::vector<std::string> kinds;
        std::vector<std::string> unresolved;
    } cases[] = {
        {kPreface,
         "3c 0a 00 10  a1 a2 a3 a4 b1 b2 c1 c2 d1 d2 e1 e2 e3 e4 e5 e6"
         "3b 05 00 02  01 03"
         "3b 09 00 10  06 0e 2b 34 04 01 01 01 0d 01 02 01 10 00 00 00"
         "3b 0a 00 28  00 00 00 02 00 00 00 10"
         "             06 0e 2b 34 04 01 01 01 0d 01 03 01 02 06 01 00"
         "             06 0e 2b 34 04 01 01 01 0d 01 03 01 02 01 04 01"
         "3b 06 00 28  00 00 00 02 00 00 00 10"
         "             11 11 11 11 22 22 33 33 44 44 55 55 55 55 55 55"
         "             11 11 11 12 22 22 33 33 44 44 55 55 55 55 55 55"
         "3b 03 00 10  66 66 66 66 77 77 88 88 99 99 aa aa aa aa aa aa",
         {"UUID", "VersionType", "UL", "Batch of 2", "Array of 2 strong references", "StrongReference"},
         {}},
        {kIdentification,
         "3c 0a 00 10  11 11 11 11 22 22 33 33 44 44 55 55 55 55 55 55"
         "3c 01 00 0e  00 56 00 65 00 6c 00 6d 00 6f 00 72 00 61"
         "3c 09 00 10  01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10",
         {"UUID", "UTF16String", "UUID"},
         {}},
        {kTimelineTrack,
         "3c 0a 00 10  12 12 12 12 22 22 33 33 44 44 55 55 55 55 55 55"
         "48 01 00 04  00 00 00 02"
         "4b 01 00 08  00 00 75 30 00 00 03 e9"
         "ff 01 00 03  01 02 03",
         {"UUID", "UInt32 2", "Rational", "Unknown"},
         {"ff.01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        const std::vector<unsigned char> items = hex(c.items);
        const Walk result = walk(*dictionary, c.set, items);
        EXPECT_EQ(result.bytes, items);
        EXPECT_EQ(result.kinds, c.kinds);
        EXPECT_EQ(result.unresolvedTags, c.unresolved);
    }
    // Lookups that miss return null in both directions, from tag to label and from label to tag.
    EXPECT_EQ(dictionary->find(tag("ff.01")), nullptr);
    EXPECT_EQ(dictionary->find(label("06.0e.2b.34.01.01.01.02.07.02.01.10.02.04.00.00")), nullptr);
}

TEST(DictionaryRoundTrip, ReferenceDefinitionsNameTheirTargets)
{
    const Templates::SharedPtr<Dictionary> dictionary = structuralDictionary();
    // The element comes back as its base class, so the visitor is what reaches the allowed target
    // sets of the reference collection.
    const MetaElement* element = dictionary->findMetaElement(label(kIdentifications));
    ASSERT_NE(element, nullptr);
    Visitors::GetMetaElementVisitor<MetaReferenceHolder> holder;
    element->accept(holder);
    // An assertion, not an expectation, because the next lines dereference the result.
    ASSERT_NE(holder.result(), nullptr);
    EXPECT_EQ(holder.result()->allowedMetadataSets(), MetaReferenceHolder::AllowedSets{key(kIdentification)});
    // The allowed key leads to a stored definition.
    EXPECT_NE(dictionary->find(holder.result()->allowedMetadataSets().front()), nullptr);
    // The reverse lookup gives the tag that the builder was handed as "3b.06"; the hexadecimal
    // format prints the same two bytes without a dot.
    EXPECT_EQ(dictionary->find(label(kIdentifications))->toString(Types::HEXADECIMAL),
              VelmoraTest::W("0x3b06"));
}
