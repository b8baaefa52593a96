/*
 * Exercises how metadata elements are created, checked, changed, cloned and written out as
 * local-set items. A test takes its dictionary, primer and recording owner from a World, then
 * either finds elements in a MetadataSet made from a definition or builds them by hand on a chosen
 * attribute. Each change is judged by the value left in the element, by the events the owner
 * recorded or by the bytes in a memory sink. Sets and elements refer to definitions and owners
 * held elsewhere, so the World is declared first in a test and destroyed last.
 */
#include "ElementTesting.h"

#include "Metadata/ElementFactory.h"
#include "MetaMetadata/MetaAttribute.h"
#include "MetaMetadata/MetaSimpleElement.h"
#include "MetaMetadata/MisplacedAttribute.h"
#include "MetaMetadata/UnknownAttribute.h"
#include "Types/Integers.h"
#include "Types/StrongReference.h"
#include "Types/UUID.h"
#include "Types/Unknown.h"
#include "Types/Visitors/GetVisitor.h"
#include "Types/WeakReference.h"

using namespace Velmora;
using namespace ElementTesting;
using Metadata::Element;
using Metadata::MetadataSet;
using Metadata::ReferenceElement;
using Metadata::SimpleElement;
using VelmoraTest::key;
using VelmoraTest::label;
using VelmoraTest::tag;

namespace {

// Gives an attribute that has a local tag but no definition behind it. A SimpleElement bound to it
// takes values of any type and can be cleared freely, while a ReferenceElement bound to it refuses
// set.
Element::Attribute unknownAttribute(const char* t)
{
    return Element::Attribute(new MetaMetadata::UnknownAttribute(tag(t), MetaMetadata::UnknownAttribute::NOT_IN_PRIMER),
                              true);
}

// Byte i holds i modulo 256, so the last byte can be worked out from the size: 255 bytes end in fe
// and 70000 bytes end in 6f. Size 0 gives a value that is present but has no bytes, which is not
// the same as an element without a value.
Templates::auto_ptr<Types::SimpleDataType> bytesValue(size_t size)
{
    std::vector<unsigned char> b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = static_cast<unsigned char>(i);
    return Templates::auto_ptr<Types::SimpleDataType>(new Types::Unknown(b.data(), static_cast<unsigned int>(size)));
}

// Sixteen equal bytes, so two calls with the same fill give equal ids and different fills give
// different ones.
Templates::auto_ptr<Types::UUID> uuidOf(unsigned char fill)
{
    unsigned char b[16];
    std::fill(b, b + 16, fill);
    return Templates::auto_ptr<Types::UUID>(new Types::UUID(b));
}

// Hands the same object on under its base type. The release gives up the first holder's ownership,
// so that only the returned pointer deletes it.
Templates::auto_ptr<Types::SimpleDataType> uuid(unsigned char fill)
{
    return Templates::auto_ptr<Types::SimpleDataType>(uuidOf(fill).release());
}

// A set of the given definition with an InstanceUID.
struct Target {
    // The key must be one whose definition lists InstanceUID, as those of TARGET and OTHER do,
    // because the body looks that element up and fills it. The set has no owner, so filling it
    // adds nothing to the events of the World.
    Target(const World& w, const char* k, unsigned char fill) : set(key(k), w.definition(k), nullptr)
    {
        as<SimpleElement>(set.find(label(Labels::INSTANCE_UID))).set(uuid(fill), false);
    }
    MetadataSet set;
};

} // namespace

// Each row is tried with a MetaAttribute and again with a MisplacedAttribute over the same
// definition. Both must give the same class, which shows that the definition decides it and not
// the kind of attribute.
TEST(ElementFactory, ChoosesTheClassFromTheDefinition)
{
    using namespace Types::Identifiers;
    using VelmoraTest::Kind;
    const MetaMetadata::AttributeRequiredStatus::Status opt = MetaMetadata::AttributeRequiredStatus::OPTIONAL;
    // A row names the value type, its kind and, for collections, the item type. An Array of
    // StrongReference becomes an ArrayReferenceElement, while an Array of UL becomes a plain
    // ArrayElement.
    struct Case {
        VelmoraTest::PropertyRow row;
        const char* expected;
    } cases[] = {
        {{"06.0e.2b.34.01.01.01.01.0e.7f.00.00.00.00.01.01", UUID, Kind::Simple, Unknown, nullptr, opt},
         "SimpleElement"},
        {{"06.0e.2b.34.01.01.01.01.0e.7f.00.00.00.00.01.02", StrongReference, Kind::Reference, Unknown, nullptr, opt},
         "ReferenceElement"},
        {{"06.0e.2b.34.01.01.01.01.0e.7f.00.00.00.00.01.03", WeakReference, Kind::Reference, Unknown, nullptr, opt},
         "ReferenceElement"},
        {{"06.0e.2b.34.01.01.01.01.0e.7f.00.00.00.00.01.04", Batch, Kind::ReferenceCollection, WeakReference, nullptr,
          opt},
         "BatchReferenceElement"},
        {{"06.0e.2b.34.01.01.01.01.0e.7f.00.00.00.00.01.05", Array, Kind::ReferenceCollection, StrongReference,
          nullptr, opt},
         "ArrayReferenceElement"},
        {{"06.0e.2b.34.01.01.01.01.0e.7f.00.00.00.00.01.06", Array, Kind::Collection, UL, nullptr, opt},
         "ArrayElement"},
        {{"06.0e.2b.34.01.01.01.01.0e.7f.00.00.00.00.01.07", Batch, Kind::Collection, UInt32, nullptr, opt},
         "BatchElement"},
    };
    // Serves only as the parent the factory asks for. It has neither definition nor owner, so it
    // plays no part in the choice of class.
    MetadataSet set(key(Labels::SET), nullptr, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Declared ahead of the attribute and the elements that refer to it, so it is destroyed
        // after them at the end of each round.
        Templates::auto_ptr<MetaMetadata::MetaElement> definition = VelmoraTest::makeElement(c.row);
        Templates::SharedPtr<MetaMetadata::MetaAttribute> attribute(
            new MetaMetadata::MetaAttribute(*definition, opt, Templates::auto_ptr<const Types::BaseType>(), nullptr),
            true);
        Templates::auto_ptr<Element> made(Metadata::ElementFactory::create(attribute, set));
        EXPECT_EQ(c.expected, classOf(made.get()));
        EXPECT_TRUE(made->empty());
        Templates::auto_ptr<Element> misplaced(Metadata::ElementFactory::create(
            Element::Attribute(new MetaMetadata::MisplacedAttribute(*definition), true), set));
        EXPECT_EQ(c.expected, classOf(misplaced.get()));
    }
    // Without a definition there is nothing to choose by, and the element falls back to
    // SimpleElement.
    Templates::auto_ptr<Element> unknown(Metadata::ElementFactory::create(unknownAttribute("12.34"), set));
    EXPECT_EQ("SimpleElement", classOf(unknown.get()));

    // The checked downcast gives null for another class.
    Metadata::Visitors::GetElementVisitor<Metadata::ArrayElement> toArray;
    // Index 6 is the Batch of UInt32, the last row. The index follows the order of the table, so a
    // row inserted before it shifts the meaning of this check.
    const Templates::auto_ptr<MetaMetadata::MetaElement> batch = VelmoraTest::makeElement(cases[6].row);
    Templates::auto_ptr<Element> batchElement(Metadata::ElementFactory::create(
        Element::Attribute(new MetaMetadata::MisplacedAttribute(*batch), true), set));
    batchElement->accept(toArray);
    EXPECT_EQ(nullptr, toArray.result());
}

// An item is written as a two-byte tag, then the length in big-endian order in the given number of
// bytes, then the value. The widths accepted here are 1, 2 and 4.
TEST(Element, ItemLengthFieldWidths)
{
    World w;
    MetadataSet set(key(Labels::SET), nullptr, nullptr);
    // The sizes sit on both sides of each limit: 255 is the largest that one byte can hold and 256
    // the first that fails, likewise 65535 and 65536 for two bytes. The last row checks the byte
    // order, as 70000 is 00 01 11 70 in hexadecimal.
    struct Case {
        int width;
        size_t valueSize;
        const char* header; // tag and length bytes; null: "Type size exceeded" after the tag
    } cases[] = {
        {1, 0, "12 34 00"},          {1, 255, "12 34 ff"},       {1, 256, nullptr},
        {2, 65535, "12 34 ff ff"},   {2, 65536, nullptr},        {4, 256, "12 34 00 00 01 00"},
        {4, 70000, "12 34 00 01 11 70"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " / " + std::to_string(c.valueSize));
        SimpleElement element(bytesValue(c.valueSize), unknownAttribute("12.34"), set);
        // The total length covers the value alone. With 256 bytes it is 256, not 262 with the tag
        // and a four-byte length field.
        EXPECT_EQ(c.valueSize, element.totalLength());
        DataIO::Memory::MemoryDataSink sink;
        if (c.header) {
            element.serialize(sink, w.partition, c.width);
            const Bytes header = VelmoraTest::hex(c.header);
            const Bytes written = sinkBytes(sink);
            ASSERT_EQ(header.size() + c.valueSize, written.size());
            EXPECT_EQ(header, Bytes(written.begin(), written.begin() + header.size()));
            // For size 0 the last byte written belongs to the length field, so there is no value
            // byte to compare.
            if (c.valueSize) {
                EXPECT_EQ(static_cast<unsigned char>(c.valueSize - 1), written.back());
            }
        } else {
            EXPECT_THROW_MESSAGE(element.serialize(sink, w.partition, c.width), Exceptions::InvalidElementLength,
                                 "Type size exceeded");
            // The tag goes out before the length is checked. A caller that catches this exception
            // therefore finds two bytes already in the sink.
            EXPECT_EQ(VelmoraTest::hex("12 34"), sinkBytes(sink));
        }
    }
    SimpleElement element(bytesValue(3), unknownAttribute("12.34"), set);
    DataIO::Memory::MemoryDataSink sink;
    // The width itself is refused, although a length of 3 would fit in three bytes. The exception
    // type differs from the one for a value that is too long.
    EXPECT_THROW(element.serialize(sink, w.partition, 3), Exceptions::InvalidFormat);
    // An element without a value writes nothing at all, not even its tag. The zero-byte value in
    // the table above still wrote 12 34 00.
    SimpleElement empty(Templates::auto_ptr<Types::SimpleDataType>(), unknownAttribute("12.34"), set);
    empty.serialize(sink, w.partition, 2);
    EXPECT_EQ(0u, sink.serializedSize());
}

// The property is known to the dictionary but belongs to no set there. Its bytes are the tag 41
// 11, the length 00 04 and the UInt32 7.
TEST(Element, MisplacedPropertyIsWrittenUnderThePrimersTag)
{
    World w;
    MetadataSet set(key(Labels::SET), nullptr, nullptr);
    const MetaMetadata::MetaElement& definition = *w.dictionary->findMetaElement(label(Labels::MISPLACED_U32));
    Templates::auto_ptr<Types::SimpleDataType> value(new Types::UInt32(7));
    SimpleElement element(value, Element::Attribute(new MetaMetadata::MisplacedAttribute(definition), true), set);
    DataIO::Memory::MemoryDataSink sink;
    element.serialize(sink, w.partition, 2);
    EXPECT_EQ(VelmoraTest::hex("41 11 00 04 00 00 00 07"), sinkBytes(sink));

    // Same dictionary, empty primer. The static tag 41.11 is still in the dictionary, yet writing
    // fails, so the tag must come from the primer of the partition.
    Metadata::PartitionDictionary bare(w.dictionary, Templates::auto_ptr<Packs::PrimerPack>(new Packs::PrimerPack));
    DataIO::Memory::MemoryDataSink none;
    EXPECT_THROW(element.serialize(none, bare, 2), Exceptions::LocalTagNotFound);
    // Four bytes are the right size for a UInt32, so the refusal below comes from the attribute
    // and not from the data.
    const Bytes four = VelmoraTest::hex("00 00 00 08");
    DataIO::Memory::MemoryDataSource source(four.data(), four.size());
    KLV::Value item(source, four.size());
    EXPECT_THROW_MESSAGE(element.load(item), Exceptions::InvalidMetaAttribute,
                         "ReferenceElement can not be changed because there is no metaAttribute.");
    // A refused load leaves the old value in place: still 7, not the 8 that was offered.
    EXPECT_EQ(7u, static_cast<const Types::UInt32*>(element.value())->value());
}

// The second argument of set says whether a required value may be cleared. The events recorded by
// the owner show which calls really changed an element.
TEST(SimpleElement, ValueChecksAndTheirTexts)
{
    World w;
    MetadataSet set(key(Labels::SET), w.definition(Labels::SET), &w.owner);
    SimpleElement& u8 = as<SimpleElement>(set.find(label(Labels::U8)));
    // The types must match exactly. The number 1 would fit in a UInt8, but a UInt16 object is
    // refused.
    EXPECT_THROW_MESSAGE(u8.set(Templates::auto_ptr<Types::SimpleDataType>(new Types::UInt16(1)), false),
                         Exceptions::InvalidChange,
                         "Setting value with an invalid type. Value Type of new value: UInt16 Value type of elementUInt8");
    // The type is checked before the owner is told, so a refused value leaves no event.
    EXPECT_TRUE(w.owner.events.empty());

    SimpleElement& uid = as<SimpleElement>(set.find(label(Labels::INSTANCE_UID)));
    uid.set(uuid(1), false);
    // The refusal keeps the old value, as the next check shows, and tells the owner nothing. The
    // name in the text is the one testDictionary adds to the definition.
    EXPECT_THROW_MESSAGE(uid.set(Templates::auto_ptr<Types::SimpleDataType>(), false), Exceptions::InvalidChange,
                         "Value 'InstanceUID' is required according to Schema");
    ASSERT_NE(nullptr, uid.value());
    // The same clearing passes once the flag is true, although the property is required.
    uid.set(Templates::auto_ptr<Types::SimpleDataType>(), true);
    EXPECT_TRUE(uid.empty());
    EXPECT_EQ("added removed", w.owner.kinds());

    // D/req and Opt values clear without allowEmpty.
    SimpleElement& u32 = as<SimpleElement>(set.find(label(Labels::U32)));
    // Traces the three kinds of event: 5 into an empty element is added, 6 over 5 is updated, and
    // clearing is removed. The first two words in the expected text come from the InstanceUID
    // above.
    u32.set(Templates::auto_ptr<Types::SimpleDataType>(new Types::UInt32(5)), false);
    u32.set(Templates::auto_ptr<Types::SimpleDataType>(new Types::UInt32(6)), false);
    u32.set(Templates::auto_ptr<Types::SimpleDataType>(), false);
    EXPECT_EQ("added removed added updated removed", w.owner.kinds());
    EXPECT_TRUE(w.owner.events.back().emptyAtCall == false); // told before the value went

    // A definition without a name property.
    ReferenceElement& strong = as<ReferenceElement>(set.find(label(Labels::STRONG)));
    // The required check looks at the new value only, so clearing is refused even though this
    // element has held nothing yet.
    EXPECT_THROW_MESSAGE(strong.setUnverifiedReference(Templates::auto_ptr<Types::Reference>()),
                         Exceptions::InvalidChange, "Value '<unknown>' is required according to Schema");

    // No definition: any type passes, clearing too.
    SimpleElement loose(Templates::auto_ptr<Types::SimpleDataType>(), unknownAttribute("12.34"), set);
    // A UInt16 is followed by a UUID in the same element, which a definition with a fixed type
    // would refuse.
    loose.set(Templates::auto_ptr<Types::SimpleDataType>(new Types::UInt16(1)), false);
    loose.set(uuid(2), false);
    loose.set(Templates::auto_ptr<Types::SimpleDataType>(), false);
    EXPECT_TRUE(loose.empty());
}

// STRONG may refer to TARGET only. The element stores the InstanceUID of the set it is given,
// wrapped in the reference type of its definition, and not the set itself.
TEST(ReferenceElement, RefersByInstanceUIDWithinTheAllowedKeys)
{
    World w;
    MetadataSet set(key(Labels::SET), w.definition(Labels::SET), &w.owner);
    Target target(w, Labels::TARGET, 0x11);
    Target other(w, Labels::OTHER, 0x22);
    ReferenceElement& strong = as<ReferenceElement>(set.find(label(Labels::STRONG)));

    strong.set(&target.set);
    ASSERT_NE(nullptr, strong.value());
    EXPECT_EQ(*target.set.instanceUID(), strong.value()->uuid());
    // The caller passed just a set, so the class of the reference was chosen by the element from
    // its definition. The visitor is needed because value() gives only the base type.
    Types::Visitors::GetVisitor<const Types::StrongReference> isStrong;
    strong.value()->accept(isStrong);
    EXPECT_NE(nullptr, isStrong.result());

    // The set has a valid InstanceUID, so only its key stands in the way. The text names the
    // allowed keys, and the earlier reference stays as it was.
    EXPECT_THROW_MESSAGE(strong.set(&other.set), Exceptions::MetadataSetReferenceNotAllowed,
                         std::string("ReferenceElement with UL ") + Labels::STRONG + " cannot reference set with key '" +
                             Labels::OTHER + "'. Must reference one of: [" + Labels::TARGET + "]");
    EXPECT_EQ(*target.set.instanceUID(), strong.value()->uuid());

    // The id is that of an allowed target, but the type check still applies on this path: a
    // WeakReference does not fit a StrongReference property.
    EXPECT_THROW_MESSAGE(strong.setUnverifiedReference(
                             Templates::auto_ptr<Types::Reference>(new Types::WeakReference(*target.set.instanceUID()))),
                         Exceptions::InvalidChange,
                         "Setting value with an invalid type. Value Type of new value: WeakReference Value type of "
                         "elementStrongReference");

    // Clearing by set(null) skips the required check.
    strong.set(static_cast<const MetadataSet*>(nullptr));
    EXPECT_TRUE(strong.empty());
    // One event for the first set and one for the clearing. The two refused changes between them
    // left none.
    EXPECT_EQ("added removed", w.owner.kinds());
}

// Each refusal has its own exception type, depending on whether the target set, its definition or
// the attribute of the element is the obstacle.
TEST(ReferenceElement, RefusesTargetsItCannotRefer)
{
    World w;
    MetadataSet set(key(Labels::SET), w.definition(Labels::SET), nullptr);
    ReferenceElement& strong = as<ReferenceElement>(set.find(label(Labels::STRONG)));

    // The definition lists InstanceUID but no value was put in it, so there is no id to refer to.
    MetadataSet withoutUID(key(Labels::TARGET), w.definition(Labels::TARGET), nullptr);
    EXPECT_THROW(strong.set(&withoutUID), Exceptions::InvalidValue);
    // The key is the one STRONG allows, and the set is still refused. A matching key is not enough
    // without a definition.
    MetadataSet withoutDefinition(key(Labels::TARGET), nullptr, nullptr);
    EXPECT_THROW(strong.set(&withoutDefinition), Exceptions::MetadataSetReferenceNotAllowed);

    // Bound to a definition that lists no allowed keys.
    MetaMetadata::MetaSimpleElement plain(label("06.0e.2b.34.01.01.01.01.0e.7f.00.00.00.00.02.01"),
                                          Types::Identifiers::UUID);
    Templates::SharedPtr<MetaMetadata::MetaAttribute> attribute(
        new MetaMetadata::MetaAttribute(plain, MetaMetadata::AttributeRequiredStatus::OPTIONAL,
                                        Templates::auto_ptr<const Types::BaseType>(), nullptr),
        true);
    Target target(w, Labels::TARGET, 0x11);
    // The value type is not the point here: the definition gives no list to check the target
    // against, so the attribute is reported and not the target.
    ReferenceElement odd(Templates::auto_ptr<Types::Reference>(), Element::Attribute(attribute), set);
    EXPECT_THROW(odd.set(&target.set), Exceptions::InvalidMetaAttribute);

    // Misplaced and unknown attributes cannot be changed through set.
    ReferenceElement misplaced(
        Templates::auto_ptr<Types::Reference>(),
        Element::Attribute(new MetaMetadata::MisplacedAttribute(*w.dictionary->findMetaElement(label(Labels::MISPLACED))), true),
        set);
    // The definition allows this very target. The change is refused because a misplaced attribute
    // is not a MetaAttribute, the same ground on which load refuses.
    EXPECT_THROW_MESSAGE(misplaced.set(&target.set), Exceptions::InvalidMetaAttribute,
                         "ReferenceElement can not be changed because there is no metaAttribute.");
    // Bound to a reference collection definition: no single reference type.
    Templates::SharedPtr<MetaMetadata::MetaAttribute> collection = w.definition(Labels::SET)->findMetaAttribute(
        label(Labels::WEAK_ARRAY));
    // WEAK_ARRAY is an Array of weak references, which offers no type for one reference on its
    // own. The element stays empty after the refusal.
    ReferenceElement single(Templates::auto_ptr<Types::Reference>(), Element::Attribute(collection), set);
    EXPECT_THROW_MESSAGE(single.set(&target.set), Exceptions::InvalidMetaAttribute,
                         "Trying to set a value to a ReferenceElement that differs from its MetaAttribute information");
    EXPECT_TRUE(single.empty());

    ReferenceElement unknown(Templates::auto_ptr<Types::Reference>(), unknownAttribute("12.34"), set);
    // Even clearing needs a MetaAttribute here, unlike the loose SimpleElement in the test above.
    // The cast names the overload that takes a set.
    EXPECT_THROW(unknown.set(static_cast<const MetadataSet*>(nullptr)), Exceptions::InvalidMetaAttribute);
    // A value that is not a reference is reported as InvalidChange, not as a fault of the
    // attribute.
    EXPECT_THROW(unknown.set(Templates::auto_ptr<Types::SimpleDataType>(new Types::UInt8(1))), Exceptions::InvalidChange);
}

// The source set has no owner, so whatever targetOwner records comes from the cloning. One single
// value and one collection go through the same checks.
TEST(Element, CloneBindsADeepCopyToTheTargetSet)
{
    World w;
    MetadataSet source(key(Labels::SET), w.definition(Labels::SET), nullptr);
    // Made without a partition dictionary, which is enough because serialize gets the one of the
    // World as an argument.
    RecordingOwner targetOwner;
    MetadataSet target(key(Labels::SET), w.definition(Labels::SET), &targetOwner);
    SimpleElement& u16 = as<SimpleElement>(source.find(label(Labels::U16)));
    u16.set(Templates::auto_ptr<Types::SimpleDataType>(new Types::UInt16(3)), false);
    Metadata::BatchReferenceElement& packages = as<Metadata::BatchReferenceElement>(source.find(label(Labels::PACKAGES)));
    // The id comes from a temporary that lives until the end of this statement, so the reference
    // can be built from it. No set with that id has to exist.
    packages.appendUnverifiedReference(Templates::auto_ptr<Types::Reference>(new Types::StrongReference(*uuidOf(1))));

    // The casts give both entries one type, which the braced list needs.
    for (Element* original : {static_cast<Element*>(&u16), static_cast<Element*>(&packages)}) {
        SCOPED_TRACE(classOf(original));
        // Emptied on each round, so that the count of one below belongs to this clone alone.
        targetOwner.events.clear();
        Templates::auto_ptr<Element> copy = original->clone(target);
        EXPECT_EQ(classOf(original), classOf(copy.get()));
        EXPECT_EQ(&target, &copy->metadataSet());
        // The attribute is shared between the two elements; only the value is copied.
        EXPECT_EQ(original->metaAttribute().get(), copy->metaAttribute().get());
        ASSERT_EQ(1u, targetOwner.events.size());
        EXPECT_EQ("added", targetOwner.events[0].kind);
        EXPECT_EQ(copy.get(), targetOwner.events[0].element);
        DataIO::Memory::MemoryDataSink a, b;
        original->serialize(a, w.partition, 2);
        copy->serialize(b, w.partition, 2);
        EXPECT_EQ(sinkBytes(a), sinkBytes(b));
    }
    // Equal bytes would also result from a shared value, so this changes the copy to 4 and checks
    // that the original still holds 3.
    Templates::auto_ptr<Element> copy = u16.clone(target);
    as<SimpleElement>(*copy).set(Templates::auto_ptr<Types::SimpleDataType>(new Types::UInt16(4)), false);
    EXPECT_EQ(3u, static_cast<const Types::UInt16*>(u16.value())->value());
}
