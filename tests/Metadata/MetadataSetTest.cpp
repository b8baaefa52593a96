/*
 * Loads hand-built packets into a metadata set and checks what the set holds, what it tells its
 * owner and what it writes back. Most tests follow one path: items are joined into a packet,
 * load() resolves their tags through a partition dictionary, and each item ends up either in a
 * defined element or in the list of invalid ones. The helpers then turn an invalid element into a
 * short text or into its raw bytes, so that tables of cases can be compared. Serializing puts the
 * defined elements first, in label order, and appends the invalid ones only when asked to.
 */
#include "ElementTesting.h"

#include "Metadata/Visitors/MetadataSetVisitor.h"
#include "MetaMetadata/MetaAttribute.h"
#include "MetaMetadata/MisplacedAttribute.h"
#include "MetaMetadata/UnknownAttribute.h"
#include "Types/Integers.h"
#include "Types/StrongReference.h"
#include "Types/UMID64.h"
#include "Types/UUID.h"
#include "Types/Unknown.h"

using namespace Velmora;
using namespace ElementTesting;
using Metadata::Element;
using Metadata::MetadataSet;
using Metadata::SimpleElement;
using VelmoraTest::hex;
using VelmoraTest::key;
using VelmoraTest::label;
using VelmoraTest::tag;

namespace {

const char* const STRANGE = "06.0e.2b.34.01.01.01.01.0e.7f.00.00.00.00.0f.0f"; // in no dictionary

// The sixth byte of the key tells how wide the tags and length fields of the items are. The
// default 0x53 stands for two-byte lengths, which is also what item() builds when no width is
// passed.
Bytes setKey(unsigned char coding = 0x53)
{
    Bytes k = hex(Labels::SET);
    k[5] = coding;
    return k;
}

Bytes uid(unsigned char fill) { return Bytes(16, fill); }

// A primer holding the dictionary's static tags, except where overrides map
// a tag to another label, plus the extra entries.
Templates::auto_ptr<Packs::PrimerPack> primerWith(const MetaMetadata::Dictionary& d,
                                                  std::vector<std::pair<const char*, const char*>> entries)
{
    // The caller's entries go in first, and the loop below adds a static tag only if the primer
    // does not have it yet. In the opposite order an override such as 41.02 would meet a tag
    // already taken.
    Templates::auto_ptr<Packs::PrimerPack> p(new Packs::PrimerPack);
    for (const auto& e : entries)
        p->add(tag(e.first), label(e.second));
    for (auto i = d.localTag2ULBegin(); i != d.localTag2ULEnd(); ++i) {
        if (!p->find(i->first))
            p->add(i->first, i->second);
    }
    return p;
}

// What an invalid element is: its attribute kind and, for unknown ones, the
// reason and tag.
std::string describe(const Element& e)
{
    // The attribute's kind is known only through double dispatch, so each overload leaves its own
    // text behind. The number after "unknown" is the plain value of the reason, which ties the
    // expected strings to the order of that enumeration.
    struct V : MetaMetadata::AbstractMetaAttributeVisitor {
        void visit(const MetaMetadata::UnknownAttribute& a) override
        {
            text = "unknown " + std::to_string(a.reason()) + " " + VelmoraTest::N(a.localTag().toString(Types::DOTTED_HEX));
        }
        void visit(const MetaMetadata::MisplacedAttribute&) override { text = "misplaced"; }
        void visit(const MetaMetadata::MetaAttribute&) override { text = "defined"; }
        std::string text;
    } v;
    e.metaAttribute()->accept(v);
    return v.text + " " + classOf(&e);
}

// Writes the element's value into memory and returns the bytes. An element without a value gives
// an empty result, and so does an element kind that Writer has no overload for.
Bytes valueOf(const Element& e)
{
    DataIO::Memory::MemoryDataSink sink;
    struct Writer : Metadata::Visitors::NullElementVisitor {
        using NullElementVisitor::visit;
        void visit(const SimpleElement& s) override
        {
            if (s.value())
                s.value()->serialize(*sink);
        }
        void visit(const Metadata::ReferenceElement& r) override
        {
            if (r.value())
                r.value()->serialize(*sink);
        }
        DataIO::Memory::MemoryDataSink* sink;
    } w;
    w.sink = &sink;
    e.accept(w);
    return sinkBytes(sink);
}

// The fallback 0xFFFFFFFF lies outside the 16-bit range, so a missing value cannot be mistaken for
// a stored one.
unsigned int u16Of(const MetadataSet& s)
{
    const SimpleElement& e = as<SimpleElement>(const_cast<Element&>(s.find(label(Labels::U16))));
    return e.value() ? static_cast<const Types::UInt16*>(e.value())->value() : 0xFFFFFFFFu;
}

} // namespace

TEST(MetadataSet, CodingByteOfThePacketKey)
{
    World w;
    // A width is the size in bytes of each item's length field: coding 0x33 goes with one byte,
    // 0x53 with two and 0x73 with four.
    struct Case {
        unsigned char coding;
        unsigned width; // 0: refused
    } cases[] = {{0x13, 0}, {0x33, 1}, {0x53, 2}, {0x73, 4}, {0x43, 0}, {0x5b, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.coding));
        MetadataSet set(key(Labels::SET), w.definition(Labels::SET), nullptr);
        // Refused codings still get a well-formed item with a two-byte length, so the coding byte
        // alone is what sets them apart from the accepted 0x53 case.
        PacketOf packet(klv(setKey(c.coding), item(0x4101, be(0x1234, 2), c.width ? c.width : 2)));
        if (!c.width) {
            EXPECT_THROW_MESSAGE(set.load(*packet, w.partition, true), Exceptions::InvalidMetadataSet,
                                 "Invalid Metadata Set local field length or length field length");
            continue;
        }
        set.load(*packet, w.partition, true);
        EXPECT_EQ(0x1234u, u16Of(set));
        EXPECT_EQ(0u, set.invalidSize());
    }
}

TEST(MetadataSet, UnresolvedPropertiesAreKeptWithTheirReason)
{
    World w;
    // Each override prepares one row of the table. For example, 41.02 has a static label in the
    // dictionary but gets a different one here, which leads to reason 4, while 80.05 is left out
    // of the primer and leads to reason 0.
    Metadata::PartitionDictionary pd(w.dictionary, primerWith(*w.dictionary, {{"80.07", STRANGE},
                                                                              {"01.02", STRANGE},
                                                                              {"41.11", Labels::MISPLACED_U32},
                                                                              {"41.02", STRANGE},
                                                                              {"41.10", Labels::MISPLACED}}));
    // The value is chosen to fail in one way per row: 41.11 wants four bytes and gets two, and the
    // three bytes for 41.07 cannot be split into two-byte UTF-16 units. The misplaced reference is
    // readable, so it keeps its real element kind instead of becoming raw bytes.
    struct Case {
        const char* name;
        unsigned short tag;
        Bytes value;
        const char* expected;
    } cases[] = {
        {"not in primer", 0x8005, hex("01 02"), "unknown 0 80.05 SimpleElement"},
        {"label nobody defines", 0x8007, hex("03"), "unknown 1 80.07 SimpleElement"},
        {"static tag the dictionary lacks", 0x0102, hex("04"), "unknown 2 01.02 SimpleElement"},
        {"tag 00.00", 0x0000, hex("05 06"), "unknown 3 00.00 SimpleElement"},
        {"primer redefines a static tag", 0x4102, hex("00 00 00 07"), "unknown 4 41.02 SimpleElement"},
        {"too short for its type", 0x4111, hex("00 08"), "unknown 5 41.11 SimpleElement"},
        {"misplaced reference", 0x4110, uid(9), "misplaced ReferenceElement"},
        {"odd UTF-16 text", 0x4107, hex("00 41 00"), "unknown 5 41.07 SimpleElement"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingOwner owner;
        MetadataSet set(key(Labels::SET), w.definition(Labels::SET), &owner);
        const Bytes items = item(c.tag, c.value);
        PacketOf packet(klv(setKey(), items));
        set.load(*packet, pd, true);
        ASSERT_EQ(1u, set.invalidSize());
        EXPECT_EQ(c.expected, describe(**set.invalidBegin()));
        EXPECT_EQ(c.value, valueOf(**set.invalidBegin()));
        // The owner hears about an invalid element just as it does about a defined one.
        EXPECT_EQ("added", owner.kinds());
        // Written back after the defined items, under the tag it came with.
        EXPECT_EQ(klv(setKey(), items), serializedBytes(set, pd, true));
        EXPECT_EQ(klv(setKey(), Bytes()), serializedBytes(set, pd, false));
        // The sum is the key, a four-byte BER length and the items. The first row has a two-byte
        // tag, a two-byte length and two value bytes, which makes 16 + 4 + 6 = 26.
        EXPECT_EQ(16 + 4 + items.size(), set.serializedSize(true));
    }
}

TEST(MetadataSet, StrictFailuresFallBackToTheLenientReading)
{
    World w;
    // 41.01 is missing from the primer: the lenient look-up finds the
    // dictionary's static label. 41.02 is redefined to a known label of the
    // set: the lenient look-up takes the primer's label.
    Templates::auto_ptr<Packs::PrimerPack> primer(new Packs::PrimerPack);
    primer->add(tag("41.02"), label(Labels::U16));
    Metadata::PartitionDictionary pd(w.dictionary, primer);
    MetadataSet set(key(Labels::SET), w.definition(Labels::SET), nullptr);
    PacketOf packet(klv(setKey(), item(0x4101, hex("00 05")) + item(0x4102, hex("00 06"))));
    set.load(*packet, pd, true);
    EXPECT_EQ(0u, set.invalidSize());
    // Both items end up in the same property, and the later one replaces the value 5 with 6. A
    // result of 5 would mean that the second look-up had failed.
    EXPECT_EQ(6u, u16Of(set));
}

TEST(MetadataSet, PackagesUnderTag1901LoadIntoThePackagesProperty)
{
    World w;
    // The primer gives 19.01 a label that disagrees with the dictionary's static one, so the
    // ordinary strict look-up cannot resolve this tag.
    Metadata::PartitionDictionary pd(w.dictionary, primerWith(*w.dictionary, {{"19.01", STRANGE}}));
    MetadataSet set(key(Labels::SET), w.definition(Labels::SET), nullptr);
    // A batch starts with its item count and item size, four bytes each. Two items of 16 bytes
    // follow, so the value is 8 + 32 = 40 bytes long.
    const Bytes packages = be(2, 4) + be(16, 4) + uid(1) + uid(2);
    PacketOf packet(klv(setKey(), item(0x1901, packages)));
    set.load(*packet, pd, true);
    EXPECT_EQ(0u, set.invalidSize());
    EXPECT_EQ(2, as<Metadata::BatchReferenceElement>(set.find(label(Labels::PACKAGES))).size());

    // Another set without the packages property gets no such help.
    MetadataSet target(key(Labels::TARGET), w.definition(Labels::TARGET), nullptr);
    Bytes targetKey = hex(Labels::TARGET);
    PacketOf again(klv(targetKey, item(0x1901, packages)));
    target.load(*again, pd, true);
    ASSERT_EQ(1u, target.invalidSize());
    // Reason 4 is the redefined static tag, the same outcome as for 41.02 in the table of
    // unresolved properties.
    EXPECT_EQ("unknown 4 19.01 SimpleElement", describe(**target.invalidBegin()));
}

TEST(MetadataSet, ItemsThatDoNotFitTheirTypeAreKeptWhole)
{
    World w;
    // An array value is a four-byte count, a four-byte item size and the items. A declared size of
    // 20 for 16-byte items is accepted and the four extra bytes survive rewriting, whereas two
    // items of 8 bytes are refused although 16 bytes are there. An item that claims 100 bytes with
    // only three left is kept with those three, and is written back with length 3.
    struct Case {
        const char* name;
        Bytes items;          // what the packet holds
        const char* invalid;  // the invalid element, or null
        Bytes writtenItems;   // what is written back with invalid elements
    } cases[] = {
        {"2-byte property, 4 bytes", item(0x4101, hex("00 01 00 02")), "unknown 5 41.01 SimpleElement",
         item(0x4101, hex("00 01 00 02"))},
        {"4-byte property, 2 bytes", item(0x4102, hex("00 03")), "unknown 5 41.02 SimpleElement",
         item(0x4102, hex("00 03"))},
        {"item longer than the packet", item(0x4101, hex("00 04")) + be(0x4102, 2) + be(100, 2) + hex("aa bb cc"),
         "unknown 5 41.02 SimpleElement", item(0x4101, hex("00 04")) + item(0x4102, hex("aa bb cc"))},
        {"array shorter than its count", item(0x4103, be(2, 4) + be(16, 4) + uid(1) + hex("01 02 03 04")),
         "unknown 5 41.03 SimpleElement", item(0x4103, be(2, 4) + be(16, 4) + uid(1) + hex("01 02 03 04"))},
        {"array with bytes after its items", item(0x4103, be(1, 4) + be(16, 4) + uid(1) + hex("ee")),
         "unknown 5 41.03 SimpleElement", item(0x4103, be(1, 4) + be(16, 4) + uid(1) + hex("ee"))},
        {"misplaced 4-byte property, 5 bytes", item(0x4111, hex("00 00 00 01 02")), "unknown 5 41.11 SimpleElement",
         item(0x4111, hex("00 00 00 01 02"))},
        {"array read at a wider declared stride", item(0x4103, be(1, 4) + be(20, 4) + uid(1) + hex("01 02 03 04")),
         nullptr, item(0x4103, be(1, 4) + be(20, 4) + uid(1) + hex("01 02 03 04"))},
        {"empty array of element size 0", item(0x4103, be(0, 4) + be(0, 4)), nullptr,
         item(0x4103, be(0, 4) + be(0, 4))},
        {"array of a narrower declared stride", item(0x4103, be(2, 4) + be(8, 4) + uid(1)),
         "unknown 5 41.03 SimpleElement", item(0x4103, be(2, 4) + be(8, 4) + uid(1))},
        {"clip ID of 32 bytes widens", item(0x4106, Bytes(32, 7)), nullptr,
         item(0x4106, Bytes(32, 7) + Bytes(32, 0))},
        {"clip ID of 64 bytes", item(0x4106, Bytes(64, 7)), nullptr, item(0x4106, Bytes(64, 7))},
        {"clip ID of 40 bytes", item(0x4106, Bytes(40, 7)), "unknown 5 41.06 SimpleElement",
         item(0x4106, Bytes(40, 7))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MetadataSet set(key(Labels::SET), w.definition(Labels::SET), nullptr);
        PacketOf packet(klv(setKey(), c.items));
        set.load(*packet, w.partition, true);
        // A null here means that the value fits. The written bytes may still differ from those
        // read, as with the 32-byte clip ID, which comes back as 64 bytes with zeros appended.
        if (c.invalid) {
            ASSERT_EQ(1u, set.invalidSize());
            EXPECT_EQ(c.invalid, describe(**set.invalidBegin()));
        } else {
            EXPECT_EQ(0u, set.invalidSize());
        }
        EXPECT_EQ(klv(setKey(), c.writtenItems), serializedBytes(set, w.partition, true));
    }
    // The defined element keeps what it had.
    MetadataSet set(key(Labels::SET), w.definition(Labels::SET), nullptr);
    PacketOf first(klv(setKey(), item(0x4101, hex("00 09"))));
    set.load(*first, w.partition, true);
    // Four bytes do not fit the two-byte property, so the item becomes an invalid element beside
    // the defined one, which still holds 9 from the first load.
    PacketOf second(klv(setKey(), item(0x4101, hex("00 01 00 02"))));
    set.load(*second, w.partition, true);
    EXPECT_EQ(9u, u16Of(set));
    EXPECT_EQ(1u, set.invalidSize());
}

TEST(MetadataSet, TruncatedItemsFail)
{
    World w;
    MetadataSet set(key(Labels::SET), w.definition(Labels::SET), nullptr);
    // One complete item is followed by a single byte, which is only half a tag. The item is stored
    // before the failure is noticed, and load() does not roll it back.
    PacketOf insideTag(klv(setKey(), item(0x4101, hex("00 01")) + hex("41")));
    EXPECT_THROW_MESSAGE(set.load(*insideTag, w.partition, true), Exceptions::InvalidLength,
                         "Invalid data size in Value");
    EXPECT_EQ(1u, u16Of(set)); // what was stored stays
    // Here the tag is complete but only one of the two length bytes exists. The exception carries
    // the bytes read so far, tag included.
    PacketOf insideLength(klv(setKey(), hex("41 02 00")));
    try {
        set.load(*insideLength, w.partition, true);
        ADD_FAILURE() << "no InvalidLength";
    } catch (const Exceptions::InvalidLength& e) {
        EXPECT_EQ("Invalid data size in Value to create an element in the metadataSet.", messageOf(e));
        EXPECT_EQ(hex("41 02 00"), Bytes(e.readData(), e.readData() + e.readDataLength()));
    }
}

TEST(MetadataSet, WritesInLabelOrderWithItsBerSize)
{
    World w;
    RecordingOwner owner;
    MetadataSet set(key(Labels::SET), w.definition(Labels::SET), &owner);
    // The ten defined properties count from the start, before any of them has a value. None of
    // them is written while empty, so the size is just 16 key bytes and 4 length bytes.
    EXPECT_EQ(10u, set.size());
    EXPECT_EQ(20u, set.serializedSize(false));
    EXPECT_EQ(setKey() + hex("83 00 00 00"), serializedBytes(set, w.partition, false));
    // The setter accepts these sizes and the refusal comes only from serialize(). By then the key
    // is already in the sink, so a caller must expect partial output after this exception.
    for (unsigned char size : {0, 10}) {
        set.berLength(size);
        DataIO::Memory::MemoryDataSink sink;
        EXPECT_THROW_MESSAGE(set.serialize(sink, w.partition, false), Exceptions::InvalidFormat, "Invalid BER size");
        EXPECT_EQ(setKey(), sinkBytes(sink));
    }

    // Read in reverse label order with a 1-byte BER length, 80.01 for U8.
    const Bytes items = item(0x8001, hex("2a")) + item(0x4102, hex("00 00 00 03")) + item(0x4101, hex("00 02")) +
                        item(0x3c0a, uid(5)) + item(0x7777, hex("99"));
    PacketOf packet(klv(setKey(), items, 1));
    set.load(*packet, w.partition, true);
    // Loading takes over the width of the packet's length field, which also replaces the unusable
    // 10 left by the loop above.
    EXPECT_EQ(1, set.berLength());
    // Four of the five events come from defined properties and the fifth from 77.77, which the
    // primer does not know.
    EXPECT_EQ("added added added added added", owner.kinds());
    const Bytes sorted = item(0x3c0a, uid(5)) + item(0x4101, hex("00 02")) + item(0x4102, hex("00 00 00 03")) +
                         item(0x8001, hex("2a"));
    // The unknown item goes behind the sorted ones, since it has no label to sort by.
    EXPECT_EQ(klv(setKey(), sorted + item(0x7777, hex("99")), 1), serializedBytes(set, w.partition, true));
    EXPECT_EQ(klv(setKey(), sorted, 1), serializedBytes(set, w.partition, false));
    ASSERT_NE(nullptr, set.instanceUID());
    EXPECT_EQ(Types::UUID(uid(5).data()), *set.instanceUID());

    // A repeated property replaces the value and is heard as an update.
    PacketOf repeat(klv(setKey(), item(0x4101, hex("00 07")) + item(0x4103, be(0, 4) + be(16, 4)) +
                                      item(0x4103, be(1, 4) + be(16, 4) + uid(3)),
                        1));
    set.load(*repeat, w.partition, true);
    // The second load adds three events. The number is updated, the array is added with no items,
    // and then the same array is updated with one.
    EXPECT_EQ("added added added added added updated added updated", owner.kinds());
    // The array holds one item in the end, yet its last event was recorded at size 0, so the owner
    // is called before the new item is in place.
    EXPECT_EQ(0, owner.events.back().sizeAtCall);
    EXPECT_EQ(1, as<Metadata::ArrayElement>(set.find(label(Labels::UL_ARRAY))).size());

    // Grown beyond what one BER byte holds, the length widens.
    Templates::auto_ptr<Types::SimpleDataType> text(new Types::Unknown(Bytes(200, 0x41).data(), 200));
    Element::Attribute unknown(new MetaMetadata::UnknownAttribute(tag("77.78"), MetaMetadata::UnknownAttribute::NOT_IN_PRIMER),
                               true);
    as<SimpleElement>(*set.createInvalidElement(unknown)).set(text, false);
    const Bytes written = serializedBytes(set, w.partition, true);
    EXPECT_EQ(written.size(), set.serializedSize(true));
    EXPECT_EQ(0x82, written[16]);
    // Key and length field take 16 + 3 bytes, and the rest is the value. The items add up to 20 +
    // 6 + 28 + 8 + 5 + 5 + 204 = 276 bytes, so the length field reads 82 01 14.
    EXPECT_EQ(written.size() - 19, (static_cast<unsigned>(written[17]) << 8) | written[18]);
    // Widening applies to the written bytes only; the chosen size stays at 1.
    EXPECT_EQ(1, set.berLength());
}

TEST(MetadataSet, DestroyingReportsEveryHeldValue)
{
    World w;
    RecordingOwner owner;
    {
        MetadataSet set(key(Labels::SET), w.definition(Labels::SET), &owner);
        PacketOf packet(klv(setKey(), item(0x4101, hex("00 02")) + item(0x7777, hex("99"))));
        set.load(*packet, w.partition, true);
        // Dropping the two "added" events leaves only what the destructor reports.
        owner.events.clear();
    }
    // One event is for the number and one for the unknown item. Properties that never got a value
    // are not reported.
    EXPECT_EQ("removed removed", owner.kinds());
}

TEST(MetadataSet, TotalLengthIsTheTrueByteCount)
{
    World w;
    // The two sets differ in the coding byte of their keys, and so in the width of an item's
    // length field: two bytes here, four in the wide set.
    MetadataSet narrow(key(Labels::SET), nullptr, nullptr);
    Bytes wideKey = setKey(0x73);
    MetadataSet wide(KLV::Key(wideKey.data()), nullptr, nullptr);
    Element::Attribute unknown(new MetaMetadata::UnknownAttribute(tag("77.78"), MetaMetadata::UnknownAttribute::NOT_IN_PRIMER),
                               true);
    for (MetadataSet* s : {&narrow, &wide}) {
        // The size must exceed 65535, the largest length two bytes can hold. Cut to 16 bits, 70000
        // would turn into 4464.
        Templates::auto_ptr<Types::SimpleDataType> big(new Types::Unknown(Bytes(70000, 1).data(), 70000));
        Element* e = s->createInvalidElement(unknown);
        as<SimpleElement>(*e).set(big, false);
        EXPECT_EQ(70000u, e->totalLength());
    }
    // The size is computed without complaint even though this set cannot be written: the item
    // header is 2 + 2 bytes, and the overflow shows up only in serialize().
    EXPECT_EQ(16u + 4 + 4 + 70000, narrow.serializedSize(true));
    DataIO::Memory::MemoryDataSink sink;
    EXPECT_THROW_MESSAGE(narrow.serialize(sink, w.partition, true), Exceptions::InvalidElementLength,
                         "Type size exceeded");
    EXPECT_EQ(16u + 4 + 6 + 70000, wide.serializedSize(true));
    const Bytes written = serializedBytes(wide, w.partition, true);
    EXPECT_EQ(wide.serializedSize(true), written.size());
    // The BER length 01 11 76 is 70006, which is the six-byte item header plus the value. The
    // item's own length 00 01 11 70 is 70000.
    EXPECT_EQ(hex("83 01 11 76 77 78 00 01 11 70"), Bytes(written.begin() + 16, written.begin() + 26));
}

TEST(MetadataSet, FindInstanceUIDAndInvalidElements)
{
    World w;
    EXPECT_THROW_MESSAGE(MetadataSet(key(Labels::TARGET), w.definition(Labels::SET), nullptr),
                         Exceptions::InvalidMetadataSet, "MetadataSet Key and MetaMetadataSet do not agree");

    // Without definition, the InstanceUID arrives as a misplaced property.
    MetadataSet dark(key(Labels::SET), nullptr, nullptr);
    EXPECT_EQ(0u, dark.size());
    EXPECT_EQ(nullptr, dark.instanceUID());
    PacketOf packet(klv(setKey(), item(0x3c0a, uid(4)) + item(0x4101, hex("00 01"))));
    dark.load(*packet, w.partition, true);
    ASSERT_EQ(2u, dark.invalidSize());
    EXPECT_EQ("misplaced SimpleElement", describe(*dark.invalidBegin()[0]));
    // The identifier is found among the invalid elements here, while find() below looks at defined
    // properties only and throws for the same label.
    ASSERT_NE(nullptr, dark.instanceUID());
    EXPECT_EQ(Types::UUID(uid(4).data()), *dark.instanceUID());
    EXPECT_THROW_MESSAGE(dark.find(label(Labels::INSTANCE_UID)), Exceptions::NotFound,
                         std::string("No element with this Universal Label was found: ") + Labels::INSTANCE_UID);

    MetadataSet set(key(Labels::SET), w.definition(Labels::SET), nullptr);
    Element& defined = set.find(label(Labels::U16));
    // The pointer belongs to a real element of this set, but only members of the invalid list can
    // be taken out this way.
    EXPECT_THROW_MESSAGE(set.removedInvalidElement(&defined), Exceptions::NotFound,
                         "Element not found in Invalid Element list!");
    Element* extra = set.createInvalidElement(Element::Attribute(
        new MetaMetadata::MisplacedAttribute(*w.dictionary->findMetaElement(label(Labels::MISPLACED_BATCH))), true));
    // The element's kind follows the type of the misplaced property, so a batch property yields a
    // batch element and not a raw value.
    EXPECT_EQ("BatchElement", classOf(extra));
    EXPECT_EQ(1u, set.invalidSize());
    set.removedInvalidElement(extra);
    EXPECT_EQ(0u, set.invalidSize());

    struct Counter : Metadata::Visitors::NonConstMetadataSetVisitor {
        void visit(MetadataSet&) override { ++visits; }
        int visits = 0;
    } counter;
    set.accept(counter);
    EXPECT_EQ(1, counter.visits);
    struct ConstVisitor : Metadata::Visitors::MetadataSetVisitor {
        void visit(const MetadataSet& s) override { seen = &s; }
        const MetadataSet* seen = nullptr;
    } constVisitor;
    // The cast selects the const overload of accept(), because a non-const set would pick the one
    // that takes the modifying visitor.
    static_cast<const MetadataSet&>(set).accept(constVisitor);
    EXPECT_EQ(&set, constVisitor.seen);
}
