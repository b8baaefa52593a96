/*
 * Exercises the elements that hold collections: which changes they accept, what they report to the
 * owner of their set, and how they are loaded and written. A change is first checked against the
 * item type and size limits of the element's definition, if it has one, and an accepted append is
 * reported before the item goes in. Limited provides one element with narrow limits and a
 * recording owner, while Target provides sets with known instance UIDs to refer to. Many tests
 * build on the state left by their earlier steps, so the order of the calls matters.
 */
#include "ElementTesting.h"

#include "MetaMetadata/MetaAttribute.h"
#include "MetaMetadata/MetaCollection.h"
#include "MetaMetadata/MisplacedAttribute.h"
#include "MetaMetadata/UnknownAttribute.h"
#include "Types/Array.h"
#include "Types/Batch.h"
#include "Types/Integers.h"
#include "Types/StrongReference.h"
#include "Types/UUID.h"
#include "Types/UniversalLabel.h"
#include "Types/Visitors/GetIdentifierVisitor.h"
#include "Types/WeakReference.h"

using namespace Velmora;
using namespace ElementTesting;
using Metadata::ArrayElement;
using Metadata::ArrayReferenceElement;
using Metadata::BatchReferenceElement;
using Metadata::Element;
using Metadata::MetadataSet;
using Metadata::SimpleElement;
using VelmoraTest::key;
using VelmoraTest::label;
using VelmoraTest::tag;

namespace {

// Only the last byte varies, so labels made with different arguments are unequal but have the same
// type and the same size of 16 bytes.
Templates::auto_ptr<Types::SimpleDataType> ul(unsigned char last)
{
    unsigned char b[16] = {0x06, 0x0e, 0x2b, 0x34, 4, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    b[15] = last;
    return Templates::auto_ptr<Types::SimpleDataType>(new Types::UniversalLabel(b));
}

// Takes the vector by value because append needs pointers that it can take over. The array is made
// for items of 16 bytes, the size of a label.
Templates::auto_ptr<Types::Collection> arrayOf(std::vector<Templates::auto_ptr<Types::SimpleDataType>> items)
{
    Templates::auto_ptr<Types::Collection> a(new Types::Array(16));
    for (auto& i : items)
        a->append(i);
    return a;
}

// The last bytes run from 0 to n - 1. With n = 0 the vector is empty, and arrayOf then builds an
// array without items, which is not the same as a null collection.
std::vector<Templates::auto_ptr<Types::SimpleDataType>> uls(int n)
{
    std::vector<Templates::auto_ptr<Types::SimpleDataType>> out;
    for (int i = 0; i < n; ++i)
        out.push_back(ul(static_cast<unsigned char>(i)));
    return out;
}

// An array of labels limited to 1 or 2 items, named "Labels".
struct Limited {
    // The element starts with a null array, so it is empty at first. The set has no definition of
    // its own; the limits reach the element through its attribute.
    Limited()
        : definition(label("06.0e.2b.34.01.01.01.01.0e.7f.00.00.00.00.03.01"),
                     MetaMetadata::MetaCollectionElement::CollectionSizeLimits(1, 2), Types::Identifiers::Array,
                     Types::Identifiers::UL),
          attribute(new MetaMetadata::MetaAttribute(definition, MetaMetadata::AttributeRequiredStatus::OPTIONAL,
                                                    Templates::auto_ptr<const Types::BaseType>(), nullptr),
                    true),
          set(key(Labels::SET), nullptr, &owner),
          element(Templates::auto_ptr<Types::Array>(), Element::Attribute(attribute), set)
    {
        // The element already exists at this point, so the name is read from the definition later,
        // when a message is put together. It supplies the "Labels" in the expected texts.
        definition.addProperty(VelmoraTest::W("name").c_str(), VelmoraTest::W("Labels").c_str());
    }
    // Members are constructed in the order declared here, whatever the initializer list says. The
    // attribute needs the definition, the set needs the owner, and the element needs both
    // attribute and set, so these lines must not be reordered.
    MetaMetadata::MetaCollection definition;
    Templates::SharedPtr<MetaMetadata::MetaAttribute> attribute;
    RecordingOwner owner;
    MetadataSet set;
    ArrayElement element;
};

// A set to be referred to. Each one gets an instance UID of 16 equal bytes, so different fill
// values give different references. It has no owner, so filling it adds nothing to recorded
// events.
struct Target {
    Target(const World& w, unsigned char fill) : set(key(Labels::TARGET), w.definition(Labels::TARGET), nullptr)
    {
        unsigned char b[16];
        std::fill(b, b + 16, fill);
        as<SimpleElement>(set.find(label(Labels::INSTANCE_UID)))
            .set(Templates::auto_ptr<Types::SimpleDataType>(new Types::UUID(b)), false);
    }
    MetadataSet set;
};

} // namespace

// The steps share one element, which goes from no items to one and then two under limits of 1 and
// 2. Which message a call gives depends on this count.
TEST(CollectionElement, ChecksAndTheirTexts)
{
    Limited l;
    ArrayElement& e = l.element;
    EXPECT_THROW_MESSAGE(e.at(0), Exceptions::IndexOutOfBounds, "Trying to access a element beyond the end of data");
    // With no items it is the index that fails. The same call further down, with one item present,
    // fails on the minimum instead.
    EXPECT_THROW_MESSAGE(e.remove(0), Exceptions::IndexOutOfBounds, "Index out of bounds");
    EXPECT_THROW_MESSAGE(e.append(Templates::auto_ptr<Types::SimpleDataType>(new Types::UInt8(1))),
                         Exceptions::InvalidChange,
                         "Value 'Labels': Setting value with an invalid Sub Type in a collection.");
    EXPECT_TRUE(e.empty());

    e.append(ul(1));
    ASSERT_EQ(1, e.size());
    // There was no array before; the first append created one, with the item size taken from the
    // 16-byte label.
    EXPECT_EQ(16u, e.value()->elementSize());
    // The refused calls above left no event, so the append accounts for the only one.
    ASSERT_EQ(1u, l.owner.events.size());
    EXPECT_EQ("updatedCollection", l.owner.events[0].kind);
    EXPECT_EQ(0u, l.owner.events[0].position);
    EXPECT_EQ(0, l.owner.events[0].sizeAtCall); // told before the item went in
    EXPECT_TRUE(l.owner.events[0].item);

    // The minimum applies to a collection that exists: going from 1 item to 0 is refused although
    // the element began without a collection.
    EXPECT_THROW_MESSAGE(e.remove(0), Exceptions::InvalidChange,
                         "Value 'Labels': Schema does not allow less than 1 elements in the collection.");
    e.append(ul(2));
    EXPECT_THROW_MESSAGE(e.append(ul(3)), Exceptions::InvalidChange,
                         "Value 'Labels': Schema only allows to add 2 elements to this collection.");
    EXPECT_THROW_MESSAGE(e.insertAt(0, ul(3)), Exceptions::InvalidChange,
                         "Value 'Labels': Schema only allows to add 2 elements to this collection.");
    // Replacing the whole collection checks the number of items in the new one, so 3 is too many
    // and 0 too few, whatever the element holds now.
    EXPECT_THROW_MESSAGE(e.set(arrayOf(uls(3))), Exceptions::InvalidChange,
                         "Value 'Labels': Schema only allows to add 2 elements to this collection.");
    EXPECT_THROW_MESSAGE(e.set(arrayOf(uls(0))), Exceptions::InvalidChange,
                         "Value 'Labels': Schema does not allow less than 1 elements in the collection.");
    // This batch is also empty, yet the message is about its type, so the kind of collection is
    // checked before the number of items.
    EXPECT_THROW_MESSAGE(e.set(Templates::auto_ptr<Types::Collection>(new Types::Batch(16))), Exceptions::InvalidChange,
                         "Value 'Labels': Collection can not be changed to another type!");
    // One item is within the limits, which leaves the type of that item as the reason for the
    // refusal.
    Templates::auto_ptr<Types::Collection> wrongFirst(new Types::Array(1));
    wrongFirst->append(Templates::auto_ptr<Types::SimpleDataType>(new Types::UInt8(1)));
    EXPECT_THROW_MESSAGE(e.set(wrongFirst), Exceptions::InvalidChange,
                         "Value 'Labels': Setting collection with an invalid Sub Type.");
    EXPECT_THROW_MESSAGE(e.at(2), Exceptions::IndexOutOfBounds, "Trying to access a element beyond the end of data");
    EXPECT_EQ(2, e.size());
    // The two events come from the two successful appends; nothing refused since then was
    // reported.
    EXPECT_EQ(2u, l.owner.events.size());

    // Only item 0 is inspected.
    std::vector<Templates::auto_ptr<Types::SimpleDataType>> mixed = uls(1);
    unsigned char b[16] = {};
    // A UUID has 16 bytes like a label, so the array accepts it, and only a check of item 1
    // against the definition could have noticed it.
    mixed.push_back(Templates::auto_ptr<Types::SimpleDataType>(new Types::UUID(b)));
    e.set(arrayOf(std::move(mixed)));
    EXPECT_EQ("updated", l.owner.events.back().kind);
    EXPECT_EQ(2, l.owner.events.back().sizeAtCall);
    // A null collection removes the value altogether, so the minimum that refused an array without
    // items does not stand in the way.
    e.set(Templates::auto_ptr<Types::Collection>());
    EXPECT_TRUE(e.empty());
    EXPECT_EQ("removed", l.owner.events.back().kind);
}

// The owner must hear only of changes that go through, so a refused add has to fail before the
// notification.
TEST(CollectionElement, AFailingAddNotifiesNothingAndChangesNothing)
{
    Limited l;
    ArrayElement& e = l.element;
    e.append(ul(1));
    l.owner.events.clear();
    // The element has one item and may hold two, so the number of items is fine and only the
    // position is refused.
    EXPECT_THROW_MESSAGE(e.insertAt(2, ul(2)), Exceptions::IndexOutOfBounds,
                         "Trying to insert an element past the end of the data");
    // Every item of the defined type has the same size: the size check
    // shows on an element without definition.
    Element::Attribute unknown(new MetaMetadata::UnknownAttribute(tag("12.34"), MetaMetadata::UnknownAttribute::NOT_IN_PRIMER),
                               true);
    // Built on the same set as the first element, so its events reach the same owner. Its first
    // append fixes the item size at 16, and the 1-byte UInt8 values below are refused for that
    // reason.
    ArrayElement loose(Templates::auto_ptr<Types::Array>(), unknown, l.set);
    loose.append(ul(1));
    EXPECT_THROW_MESSAGE(loose.append(Templates::auto_ptr<Types::SimpleDataType>(new Types::UInt8(1))),
                         Exceptions::InvalidElement, "Appending an invalid element");
    EXPECT_THROW_MESSAGE(loose.insertAt(0, Templates::auto_ptr<Types::SimpleDataType>(new Types::UInt8(1))),
                         Exceptions::InvalidElement, "Trying to insert an invalid element");
    EXPECT_EQ("updatedCollection", l.owner.kinds()); // the one successful append only
    EXPECT_EQ(1, loose.size());
    EXPECT_EQ(1, e.size());

    // A listener that refuses the first item leaves the element empty.
    ArrayElement fresh(Templates::auto_ptr<Types::Array>(), unknown, l.set);
    // The owner is told before the item goes in, so its exception stops the append. Since empty()
    // is false for an array without items, the check below also shows that no array was left
    // behind.
    l.owner.throwNext = true;
    EXPECT_THROW(fresh.append(ul(1)), Exceptions::InvalidState);
    EXPECT_TRUE(fresh.empty());

    e.insertAt(0, ul(0));
    EXPECT_EQ(0u, l.owner.events.back().position);
    EXPECT_EQ(static_cast<const Types::UniversalLabel&>(*ul(0)), static_cast<const Types::UniversalLabel&>(e.at(0)));
}

// The packages take strong references and the weak array weak ones. In both, append is given a set
// and builds the fitting reference from its instance UID.
TEST(CollectionElement, ReferenceItems)
{
    World w;
    MetadataSet set(key(Labels::SET), w.definition(Labels::SET), &w.owner);
    Target first(w, 0x11), second(w, 0x22);
    BatchReferenceElement& packages = as<BatchReferenceElement>(set.find(label(Labels::PACKAGES)));
    packages.append(&first.set);
    packages.append(&second.set);
    ASSERT_EQ(2, packages.size());
    EXPECT_EQ(*second.set.instanceUID(), packages.at(1).uuid());
    EXPECT_EQ(1u, w.owner.events.back().position);

    // A ready-made reference comes without the set it points to, so there is no target to check,
    // but its kind still has to be the one the element expects.
    EXPECT_THROW_MESSAGE(packages.appendUnverifiedReference(
                             Templates::auto_ptr<Types::Reference>(new Types::WeakReference(*first.set.instanceUID()))),
                         Exceptions::InvalidChange,
                         "Trying to set a WeakReference on a BatchReferenceElement expecting a StrongReference");
    ArrayReferenceElement& weak = as<ArrayReferenceElement>(set.find(label(Labels::WEAK_ARRAY)));
    EXPECT_THROW_MESSAGE(weak.appendUnverifiedReference(
                             Templates::auto_ptr<Types::Reference>(new Types::StrongReference(*first.set.instanceUID()))),
                         Exceptions::InvalidChange,
                         "Trying to set a StrongReference on a ArrayReferenceElement expecting a WeakReference");
    weak.append(&first.set);
    weak.insertAt(0, &second.set);
    EXPECT_EQ(*second.set.instanceUID(), weak.at(0).uuid());
    // The visitor shows which kind of reference append made: a weak one, chosen by the element, as
    // the caller passed only a set.
    Types::Visitors::GetIdentifierVisitor id;
    weak.at(1).accept(id);
    EXPECT_EQ(Types::Identifiers::WeakReference, id.identifier());

    // A set with a key that this array does not accept as a target. This and the null pointer are
    // told apart by the type of the exception, and neither changes the two items already there.
    MetadataSet wrongKind(key(Labels::SET), w.definition(Labels::SET), nullptr);
    EXPECT_THROW(weak.append(&wrongKind), Exceptions::MetadataSetReferenceNotAllowed);
    EXPECT_THROW(weak.append(nullptr), Exceptions::InvalidValue);
    EXPECT_EQ(2, weak.size());
}

// A misplaced attribute knows its element but is no attribute definition of the set, and load
// needs such a definition to read the value.
TEST(CollectionElement, LoadsOnlyForADefinedProperty)
{
    World w;
    MetadataSet set(key(Labels::SET), nullptr, nullptr);
    ArrayElement misplaced(
        Templates::auto_ptr<Types::Array>(),
        Element::Attribute(new MetaMetadata::MisplacedAttribute(*w.dictionary->findMetaElement(label(Labels::UL_ARRAY))),
                           true),
        set);
    // A complete header for no items, with count 0 and item size 16 in 4 bytes each, so the data
    // gives no reason for the refusal.
    const Bytes empty = be(0, 4) + be(16, 4);
    DataIO::Memory::MemoryDataSource source(empty.data(), empty.size());
    KLV::Value item(source, empty.size());
    EXPECT_THROW_MESSAGE(misplaced.load(item), Exceptions::InvalidMetaAttribute, "Null Meta Attribute");
    EXPECT_TRUE(misplaced.empty());
}

TEST(CollectionElement, EmptyCollectionIsWrittenWithItsHeader)
{
    World w;
    MetadataSet set(key(Labels::SET), w.definition(Labels::SET), nullptr);
    ArrayElement& labels = as<ArrayElement>(set.find(label(Labels::UL_ARRAY)));
    // The element now has a collection, though one without items, so empty() turns false and the
    // value gets written.
    labels.set(Templates::auto_ptr<Types::Collection>(new Types::Array(16)));
    EXPECT_FALSE(labels.empty());
    // Four bytes for the count and four for the item size, with no items after them.
    EXPECT_EQ(8u, labels.totalLength());
    DataIO::Memory::MemoryDataSink sink;
    labels.serialize(sink, w.partition, 2);
    // Tag 41 03 and length 00 08 come first, then count 0 and item size 0x10, which is 16. That
    // makes 12 bytes in all, because totalLength covers only the 8 bytes of the value and leaves
    // out tag and length.
    EXPECT_EQ(VelmoraTest::hex("41 03 00 08 00 00 00 00 00 00 00 10"), sinkBytes(sink));
}
