/*
 * Checks how a set definition files its attributes by label, what copying and comparing such sets
 * means, and what a single attribute definition keeps. Most tests build element objects on the
 * stack, wrap them in shared attributes through attributeOn and add these to sets. An attribute
 * refers to its element by address, so the elements are declared first and have to outlive the
 * attributes. Identity matters in the comparisons too: an element with the same label and type at
 * another address does not count as the same one.
 */
#include "MetaMetadata/MetaMetadataSet.h"
#include "DictionaryBuilder.h"
#include "MetaMetadata/Helpers/AbstractMetaAttributeToMetaElement.h"
#include "MetaMetadata/MetaAttribute.h"
#include "MetaMetadata/MetaSimpleElement.h"
#include "MetaMetadata/MisplacedAttribute.h"
#include "MetaMetadata/UnknownAttribute.h"
#include "MetaTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Velmora;
using namespace Velmora::MetaMetadata;
using MetaTest::CountedValue;
using MetaTest::thrownMessage;
using VelmoraTest::key;
using VelmoraTest::label;
using VelmoraTest::tag;
using VelmoraTest::W;
namespace Id = Velmora::Types::Identifiers;

namespace {

// Both serve as set keys. kPreface is also the differing key in the equality table and the label
// that no attribute has in the lookup test.
const char* const kPreface = "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.2f.00";
const char* const kIdentification = "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.30.00";
// Compared byte by byte, the first label differs from the other two in the eighth byte, 01 against
// 02, and those two part in the thirteenth, 01 against 02. The expected order of the set rests on
// this.
const char* const kInstanceUID = "06.0e.2b.34.01.01.01.01.01.01.15.02.00.00.00.00";
const char* const kGenerationUID = "06.0e.2b.34.01.01.01.02.05.20.07.01.01.00.00.00";
const char* const kSupplier = "06.0e.2b.34.01.01.01.02.05.20.07.01.02.01.00.00";

typedef Templates::SharedPtr<MetaAttribute> Attribute;

// Makes a shared attribute without a distinguished value. The attribute hands back the very
// element object it was given, so passing a temporary element would leave it with a dangling
// reference. A null staticTag means that the attribute has no static tag.
Attribute attributeOn(const MetaElement& element,
                      AttributeRequiredStatus::Status status = AttributeRequiredStatus::OPTIONAL,
                      const Types::LocalTag* staticTag = nullptr)
{
    return Attribute(
        new MetaAttribute(element, status, Templates::auto_ptr<const Types::BaseType>(), staticTag), true);
}

// Three element types whose labels sort: instance, generation, supplier.
struct Elements {
    MetaSimpleElement instance{label(kInstanceUID), Id::UUID};
    MetaSimpleElement generation{label(kGenerationUID), Id::UUID};
    MetaSimpleElement supplier{label(kSupplier), Id::UTF16CharString};
};

} // namespace

// The attributes go in as supplier, instance, generation, so the expected order can come only from
// sorting by label and not from the order of adding.
TEST(MetaMetadataSet, FilesAttributesByLabelInLabelOrder)
{
    Elements e;
    MetaMetadataSet set(key(kIdentification));
    set.addMetaAttribute(attributeOn(e.supplier));
    set.addMetaAttribute(attributeOn(e.instance));
    set.addMetaAttribute(attributeOn(e.generation));

    EXPECT_TRUE(set.key() == key(kIdentification));
    EXPECT_EQ(set.metaAttributeCount(), 3u);
    std::vector<const MetaElement*> order;
    for (auto i = set.metaAttributesBegin(); i != set.metaAttributesEnd(); ++i) {
        // Lookup goes by the map key while users read the element, so the two labels must agree
        // for each entry.
        EXPECT_TRUE(i->first == i->second->metaElement().universalLabel());
        order.push_back(&i->second->metaElement());
    }
    // The vectors hold addresses, so this also shows that the set leads back to the original
    // element objects and not to equal copies.
    EXPECT_EQ(order, (std::vector<const MetaElement*>{&e.instance, &e.generation, &e.supplier}));

    EXPECT_EQ(&set.findMetaAttribute(label(kGenerationUID))->metaElement(), &e.generation);
    // A label without an attribute gives an empty pointer and no exception, so callers have to
    // test the result before using it.
    EXPECT_EQ(set.findMetaAttribute(label(kPreface)).get(), nullptr);
}

// An attribute is unique in its set by the label of its element. A different element object or
// another required status does not make room for a second one.
TEST(MetaMetadataSet, SecondAttributeForALabelThrowsAlreadySet)
{
    Elements e;
    MetaMetadataSet set(key(kIdentification));
    // Kept so that the end of the test can tell the stored attribute from the refused one.
    Attribute first = attributeOn(e.instance, AttributeRequiredStatus::REQUIRED);
    set.addMetaAttribute(first);

    // Another element object with the same label.
    MetaSimpleElement sameLabel(label(kInstanceUID), Id::UUID);
    // The line break at the end belongs to the message and is compared as well.
    EXPECT_EQ(thrownMessage<Exceptions::AlreadySet>([&] { set.addMetaAttribute(attributeOn(sameLabel)); }),
              "A MetaAttribute with UL 06.0e.2b.34.01.01.01.01.01.01.15.02.00.00.00.00 already exists in "
              "this MetaMetadataSet\n");
    // The refused attribute neither replaces the first nor raises the count, so a caller can catch
    // the exception and go on with the set.
    EXPECT_EQ(set.metaAttributeCount(), 1u);
    EXPECT_EQ(set.findMetaAttribute(label(kInstanceUID)).get(), first.get());
}

TEST(MetaMetadataSet, EmptyAttributePointerIsRefused)
{
    MetaMetadataSet set(key(kIdentification));
    // An empty pointer has no element and therefore no label to be filed under. It is refused
    // before the map changes, as the count shows.
    EXPECT_THROW(set.addMetaAttribute(Attribute()), Exceptions::InvalidMetaAttribute);
    EXPECT_EQ(set.metaAttributeCount(), 0u);
}

// A copy has its own map, but the pointers in it lead to the same attributes, so changing an
// attribute through one set is visible through the other.
TEST(MetaMetadataSet, CopiesShareTheAttributeObjects)
{
    Elements e;
    MetaMetadataSet set(key(kIdentification));
    // Added before the copy is made, because equality covers properties: the comparison with the
    // copy holds only if the property was copied too.
    set.addProperty(W("Name").c_str(), W("Identification").c_str());
    set.addMetaAttribute(attributeOn(e.instance));

    MetaMetadataSet copy(set);
    EXPECT_EQ(copy.findMetaAttribute(label(kInstanceUID)).get(),
              set.findMetaAttribute(label(kInstanceUID)).get());
    EXPECT_TRUE(copy == set);

    // The maps are separate: a later attribute reaches only the set it is added to.
    set.addMetaAttribute(attributeOn(e.supplier));
    EXPECT_EQ(copy.metaAttributeCount(), 1u);
    EXPECT_FALSE(copy == set);

    // Starts with another key and without attributes, so the assignment has to carry over the key
    // as well as the map to make the sets equal.
    MetaMetadataSet assigned(key(kPreface));
    assigned = set;
    EXPECT_TRUE(assigned == set);
    EXPECT_TRUE(assigned.key() == key(kIdentification));
    EXPECT_EQ(assigned.findMetaAttribute(label(kSupplier)).get(),
              set.findMetaAttribute(label(kSupplier)).get());
    // Going through a reference avoids the compiler warning for a plain self-assignment. Both
    // attributes must survive; an assignment that cleared its target before copying would leave
    // none.
    const MetaMetadataSet& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned.metaAttributeCount(), 2u);
}

// Sets are equal only with the same key, the same properties and matching attributes. An attribute
// on an equal element at another address does not match.
TEST(MetaMetadataSet, Equality)
{
    Elements e;
    MetaSimpleElement twin(label(kInstanceUID), Id::UUID); // equal to e.instance, another object
    MetaMetadataSet base(key(kIdentification));
    base.addMetaAttribute(attributeOn(e.instance));

    struct Case {
        const char* name;
        MetaMetadataSet other;
        bool equal;
    } cases[] = {
        {"same attribute object", MetaMetadataSet(base), true},
        {"attribute on an equal element object", MetaMetadataSet(key(kIdentification)), false},
        {"other key", MetaMetadataSet(key(kPreface)), false},
        {"other properties", MetaMetadataSet(base), false},
        {"more attributes", MetaMetadataSet(base), false},
    };
    // The initializers can only construct or copy a set, so the rows are completed here by index.
    // A row inserted further up shifts these numbers, and the edits would then land on the wrong
    // cases.
    cases[1].other.addMetaAttribute(attributeOn(twin));
    cases[2].other.addMetaAttribute(attributeOn(e.instance));
    cases[3].other.addProperty(W("x").c_str(), W("y").c_str());
    cases[4].other.addMetaAttribute(attributeOn(e.supplier));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base == c.other, c.equal);
    }
}

// Of the three things passed in, the element is referred to, the value changes owner and the tag
// is copied, so each has a different lifetime rule for the caller.
TEST(MetaAttribute, KeepsElementStatusValueAndTagCopy)
{
    Elements e;
    Templates::auto_ptr<const Types::BaseType> value(new CountedValue(7));
    // The address has to be saved now, because the constructor below empties the smart pointer.
    const Types::BaseType* given = value.get();
    {
        Types::LocalTag staticTag = tag("3c.0a");
        MetaAttribute attribute(e.instance, AttributeRequiredStatus::DECODER_REQUIRED, value, &staticTag);
        // Ownership has moved: the caller's pointer is null and the attribute is now the one to
        // destroy the value.
        EXPECT_EQ(value.get(), nullptr);
        staticTag = tag("00.01"); // the attribute holds its own copy
        EXPECT_EQ(&attribute.metaElement(), &e.instance);
        EXPECT_EQ(attribute.requiredStatus(), AttributeRequiredStatus::DECODER_REQUIRED);
        EXPECT_EQ(attribute.getDistinguishedValue(), given);
        ASSERT_NE(attribute.staticLocalTag(), nullptr);
        EXPECT_TRUE(*attribute.staticLocalTag() == tag("3c.0a"));
        // The value is still alive inside the attribute. The end of this block destroys the
        // attribute and must bring the count down to 0.
        EXPECT_EQ(CountedValue::alive, 1);
    }
    EXPECT_EQ(CountedValue::alive, 0);

    MetaAttribute bare(e.supplier, AttributeRequiredStatus::OPTIONAL,
                       Templates::auto_ptr<const Types::BaseType>(), nullptr);
    EXPECT_EQ(bare.getDistinguishedValue(), nullptr);
    EXPECT_EQ(bare.staticLocalTag(), nullptr);
}

// The element's address, the status, the static tag and the properties decide equality; the
// distinguished value does not.
TEST(MetaAttribute, Equality)
{
    Elements e;
    MetaSimpleElement twin(label(kInstanceUID), Id::UUID);
    const Types::LocalTag t1 = tag("3c.0a");
    const Types::LocalTag t2 = tag("3c.09");
    // A negative value stands for no distinguished value and passes a null pointer. The first row
    // passes 1 and 2 instead, so its two attributes differ in nothing but that value.
    auto make = [](const MetaElement& element, AttributeRequiredStatus::Status status,
                   const Types::LocalTag* staticTag, int value) {
        return Attribute(new MetaAttribute(element, status,
                                           Templates::auto_ptr<const Types::BaseType>(
                                               value < 0 ? nullptr : new Types::UInt8(value)),
                                           staticTag),
                         true);
    };
    const AttributeRequiredStatus::Status req = AttributeRequiredStatus::REQUIRED;
    const AttributeRequiredStatus::Status opt = AttributeRequiredStatus::OPTIONAL;
    struct Case {
        const char* name;
        Attribute a, b;
        // Each direction has its own expected result because a tag on one side only is judged by
        // the left operand: tag 3c.0a against none gives false, none against 3c.0a gives true.
        bool aEqualsB, bEqualsA;
    } cases[] = {
        {"distinguished values ignored", make(e.instance, req, &t1, 1), make(e.instance, req, &t1, 2), true,
         true},
        {"equal element, other object", make(e.instance, req, &t1, -1), make(twin, req, &t1, -1), false,
         false},
        {"status differs", make(e.instance, req, nullptr, -1), make(e.instance, opt, nullptr, -1), false,
         false},
        {"tags differ", make(e.instance, req, &t1, -1), make(e.instance, req, &t2, -1), false, false},
        {"only the first has a tag", make(e.instance, req, &t1, -1), make(e.instance, req, nullptr, -1),
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(*c.a == *c.b, c.aEqualsB);
        EXPECT_EQ(*c.b == *c.a, c.bEqualsA);
    }
    Attribute a = make(e.instance, req, nullptr, -1);
    Attribute b = make(e.instance, req, nullptr, -1);
    // Properties take part in the comparison: b now has one that a lacks, and that alone makes
    // them unequal.
    b->addProperty(W("RequiresSemanticsValidation").c_str(), W("").c_str());
    EXPECT_FALSE(*a == *b);
}

// A misplaced attribute is compared by its element, an unknown one by both its tag and its reason,
// so each of the two is varied alone below.
TEST(MetaAttributeKinds, EqualityAndElementLookup)
{
    Elements e;
    EXPECT_TRUE(MisplacedAttribute(e.instance) == MisplacedAttribute(e.instance));
    EXPECT_FALSE(MisplacedAttribute(e.instance) == MisplacedAttribute(e.generation));
    MisplacedAttribute assigned(e.generation);
    assigned = MisplacedAttribute(e.instance);
    EXPECT_EQ(&assigned.metaElement(), &e.instance);

    const UnknownAttribute notInPrimer(tag("80.01"), UnknownAttribute::NOT_IN_PRIMER);
    EXPECT_TRUE(notInPrimer == UnknownAttribute(notInPrimer));
    EXPECT_FALSE(notInPrimer == UnknownAttribute(tag("80.01"), UnknownAttribute::INVALID_LENGTH));
    EXPECT_FALSE(notInPrimer == UnknownAttribute(tag("80.02"), UnknownAttribute::NOT_IN_PRIMER));
    // Pins the number behind the name, so inserting or moving a reason ahead of it in the enum
    // fails here.
    EXPECT_EQ(UnknownAttribute::UNIVERSAL_LABEL_COLLISION, 4);

    typedef Templates::SharedPtr<const AbstractMetaAttribute> Abstract;
    EXPECT_EQ(Helpers::abstractMetaAttributeToMetaElement(Abstract(attributeOn(e.supplier))), &e.supplier);
    EXPECT_EQ(
        Helpers::abstractMetaAttributeToMetaElement(Abstract(new MisplacedAttribute(e.generation), true)),
        &e.generation);
    // An unknown attribute has only a tag and a reason, so there is no element to return. The null
    // result is the same as for an empty pointer, and callers cannot tell the two apart by it.
    EXPECT_EQ(Helpers::abstractMetaAttributeToMetaElement(
                  Abstract(new UnknownAttribute(tag("80.01"), UnknownAttribute::LOCAL_TAG_NOT_FOUND), true)),
              nullptr);
    EXPECT_EQ(Helpers::abstractMetaAttributeToMetaElement(Abstract()), nullptr);
}
