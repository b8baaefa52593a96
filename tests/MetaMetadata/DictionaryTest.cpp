/*
 * Exercises a dictionary's lookups, replacements, iteration order and property queries, mostly on
 * entries built by hand. Elements are handed over through an auto_ptr and then belong to the
 * dictionary, while set definitions are copied in and share their attributes with the original. An
 * attribute refers to an element instead of owning it, so an element has to exist before its
 * attribute and stay alive while the attribute reads it. The last test runs the table-driven
 * builder that other tests use to fill a dictionary.
 */
#include "MetaMetadata/Dictionary.h"
#include "DictionaryBuilder.h"
#include "MetaMetadata/MetaAttribute.h"
#include "MetaMetadata/MetaSimpleElement.h"
#include "MetaTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Velmora;
using namespace Velmora::MetaMetadata;
using VelmoraTest::key;
using VelmoraTest::label;
using VelmoraTest::N;
using VelmoraTest::tag;
using VelmoraTest::W;
namespace Id = Velmora::Types::Identifiers;

namespace {

// The names follow the byte order of the labels: kA is smaller than kB in the eighth byte, and kB
// smaller than kC in the thirteenth. The expected query results rely on this order.
const char* const kA = "06.0e.2b.34.01.01.01.01.01.01.15.02.00.00.00.00";
const char* const kB = "06.0e.2b.34.01.01.01.02.05.20.07.01.01.00.00.00";
const char* const kC = "06.0e.2b.34.01.01.01.02.05.20.07.01.02.01.00.00";
// The set keys also ascend, differing in the fifteenth byte: 18, 2f, 30.
const char* const kSet1 = "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.18.00";
const char* const kSet2 = "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.2f.00";
const char* const kSet3 = "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.30.00";

// The caller owns the element until it passes the auto_ptr to Dictionary::add.
Templates::auto_ptr<MetaElement> simple(const char* ul, Id::Identifier type = Id::UUID)
{
    return Templates::auto_ptr<MetaElement>(new MetaSimpleElement(label(ul), type));
}

// The attribute keeps referring to the given element, so callers pass one that the dictionary
// holds or that is handed to it later as the same object.
Templates::SharedPtr<MetaAttribute> attributeOn(const MetaElement& element)
{
    return Templates::SharedPtr<MetaAttribute>(new MetaAttribute(element, AttributeRequiredStatus::OPTIONAL,
                                                                 Templates::auto_ptr<const Types::BaseType>(),
                                                                 nullptr),
                                               true);
}

void property(PropertyMap& map, const char* name, const char* value)
{
    // The widened strings are temporaries, so both pointers are valid just until this call ends.
    map.addProperty(W(name).c_str(), W(value).c_str());
}

// Keeps the order of the list, so comparing the result checks the order in which a query returns
// sets as well as its content.
std::vector<KLV::Key> keysOf(const Dictionary::MetaMetadataSetList& sets)
{
    std::vector<KLV::Key> out;
    for (const MetaMetadataSet* set : sets)
        out.push_back(set->key());
    return out;
}

} // namespace

// On an empty dictionary single lookups give null and property queries give empty lists; neither
// kind throws.
TEST(Dictionary, NewDictionaryHasNoEntries)
{
    Dictionary d;
    EXPECT_EQ(d.find(tag("3c.0a")), nullptr);
    EXPECT_EQ(d.find(label(kA)), nullptr);
    EXPECT_EQ(d.findMetaElement(label(kA)), nullptr);
    EXPECT_EQ(d.find(key(kSet1)), nullptr);
    EXPECT_TRUE(d.localTag2ULBegin() == d.localTag2ULEnd());
    EXPECT_TRUE(d.metaElementBegin() == d.metaElementEnd());
    EXPECT_TRUE(d.metaMetadataSetBegin() == d.metaMetadataSetEnd());
    EXPECT_TRUE(d.findMetaMetadataSetProperty(W("n").c_str(), W("").c_str()).empty());
    EXPECT_TRUE(d.findMetaMetadataSetWithMetaAtributeProperty(W("n").c_str(), W("").c_str()).empty());
    EXPECT_TRUE(d.findMetaElementProperty(W("n").c_str(), W("").c_str()).empty());
}

TEST(Dictionary, RebindingStaticTags)
{
    struct Bind {
        const char* tag;
        const char* label;
    };
    struct Lookup {
        const char* from;
        const char* to; // nullptr: no entry
    };
    struct Case {
        const char* name;
        std::vector<Bind> binds;
        std::vector<Lookup> tagToLabel;
        std::vector<Lookup> labelToTag;
    } cases[] = {
        {"tag T to A, then T to B",
         {{"3c.0a", kA}, {"3c.0a", kB}},
         {{"3c.0a", kB}},
         {{kB, "3c.0a"}, {kA, "3c.0a"}}},
        {"T1 to A, then T2 to A",
         {{"3c.0a", kA}, {"3c.09", kA}},
         {{"3c.0a", kA}, {"3c.09", kA}},
         {{kA, "3c.09"}}},
        {"same binding twice",
         {{"3c.0a", kA}, {"3c.0a", kA}},
         {{"3c.0a", kA}, {"3c.09", nullptr}},
         {{kA, "3c.0a"}, {kB, nullptr}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dictionary per case, so bindings of one case cannot satisfy the lookups of the
        // next.
        Dictionary d;
        for (const Bind& b : c.binds)
            d.add(tag(b.tag), label(b.label));
        for (const Lookup& l : c.tagToLabel) {
            const Types::UniversalLabel* found = d.find(tag(l.from));
            // A missing entry is turned into the text "none" on both sides, so a null result
            // compares like a value and prints readably.
            EXPECT_EQ(found ? N(found->toString(Types::DOTTED_HEX)) : "none", l.to ? l.to : "none") << l.from;
        }
        for (const Lookup& l : c.labelToTag) {
            const Types::LocalTag* found = d.find(label(l.from));
            EXPECT_EQ(found ? N(found->toString(Types::DOTTED_HEX)) : "none", l.to ? l.to : "none") << l.from;
        }
    }
}

// The tags are added in descending order, so insertion order would fail. The first byte counts
// most: read the other way round, 00.ff would be ff00 and come last.
TEST(Dictionary, IteratesTagsInTagOrder)
{
    Dictionary d;
    d.add(tag("3c.0a"), label(kA));
    d.add(tag("01.00"), label(kB));
    d.add(tag("00.ff"), label(kC));
    std::vector<std::string> order;
    for (auto i = d.localTag2ULBegin(); i != d.localTag2ULEnd(); ++i)
        order.push_back(N(i->first.toString(Types::DOTTED_HEX)));
    EXPECT_EQ(order, (std::vector<std::string>{"00.ff", "01.00", "3c.0a"}));
}

TEST(Dictionary, ReplacedElementStaysValidUntilTheDictionaryGoes)
{
    // Declared outside the block, so it outlives the dictionary. After the block it is merely
    // released; its element is gone by then and must not be read.
    Templates::SharedPtr<MetaAttribute> onFirst;
    {
        Dictionary d;
        Templates::auto_ptr<MetaElement> first = simple(kA, Id::UUID);
        // The address has to be saved before add, which takes the element over and leaves the
        // auto_ptr empty.
        const MetaElement* firstElement = first.get();
        d.add(label(kA), first);
        EXPECT_EQ(first.get(), nullptr);
        onFirst = attributeOn(*d.findMetaElement(label(kA)));

        d.add(label(kA), simple(kA, Id::UL));
        const MetaElement* second = d.findMetaElement(label(kA));
        ASSERT_NE(second, nullptr);
        // The two addresses can be compared because the replaced element still exists; a freed one
        // might have had its memory reused for the second.
        EXPECT_NE(second, firstElement);
        EXPECT_EQ(second->dataType(), Id::UL);
        // Iteration shows the current element alone. The replaced one is kept alive but has no
        // entry any more.
        int pairs = 0;
        for (auto i = d.metaElementBegin(); i != d.metaElementEnd(); ++i, ++pairs)
            EXPECT_EQ(i->second, second);
        EXPECT_EQ(pairs, 1);

        // An attribute built on the replaced element can still read it.
        EXPECT_EQ(onFirst->metaElement().dataType(), Id::UUID);
    }
}

// An empty auto_ptr is accepted and creates an entry with a null pointer. The lookup gives null
// for it, as for a label that was not added, so it takes iteration to tell the two apart.
TEST(Dictionary, EmptyElementIsFiledAsNull)
{
    Dictionary d;
    Templates::auto_ptr<MetaElement> named = simple(kB);
    property(*named, "Name", "x");
    d.add(label(kB), named);
    d.add(label(kA), Templates::auto_ptr<MetaElement>());
    EXPECT_EQ(d.findMetaElement(label(kA)), nullptr);
    ASSERT_TRUE(d.metaElementBegin() != d.metaElementEnd());
    EXPECT_EQ(d.metaElementBegin()->second, nullptr); // kA sorts first
    // The query has to step over the null entry, which sorts before the one that matches.
    EXPECT_EQ(d.findMetaElementProperty(W("Name").c_str(), W("x").c_str()).size(), 1u);

    // Replacing the null entry with an element, and back.
    d.add(label(kA), simple(kA));
    EXPECT_NE(d.findMetaElement(label(kA)), nullptr);
    d.add(label(kA), Templates::auto_ptr<MetaElement>());
    EXPECT_EQ(d.findMetaElement(label(kA)), nullptr);
}

TEST(Dictionary, StoresACopyOfEachSetDefinition)
{
    Dictionary d;
    d.add(label(kA), simple(kA));
    d.add(label(kB), simple(kB));
    MetaMetadataSet set(key(kSet1));
    set.addMetaAttribute(attributeOn(*d.findMetaElement(label(kA))));
    d.add(set.key(), set);

    // The local set now has two attributes while the stored copy keeps one, which shows that add
    // does not hold on to the caller's object.
    set.addMetaAttribute(attributeOn(*d.findMetaElement(label(kB))));
    const MetaMetadataSet* stored = d.find(key(kSet1));
    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, &set);
    EXPECT_EQ(stored->metaAttributeCount(), 1u);
    // Copying a set copies its pointers to attributes: both sets lead to the same MetaAttribute
    // object.
    EXPECT_EQ(stored->findMetaAttribute(label(kA)).get(), set.findMetaAttribute(label(kA)).get());

    // Adding under a key in use replaces the definition, so the pointer is fetched again instead
    // of reusing the earlier one.
    d.add(set.key(), set);
    stored = d.find(key(kSet1));
    EXPECT_EQ(stored->metaAttributeCount(), 2u);
    EXPECT_TRUE(*stored == set);

    // Adding the stored definition under its own key keeps an equal one.
    d.add(stored->key(), *stored);
    // Source and destination of this add were the same entry, so the copy must be complete before
    // the old definition goes. The check looks the key up again for the same reason.
    ASSERT_NE(d.find(key(kSet1)), nullptr);
    EXPECT_TRUE(*d.find(key(kSet1)) == set);
    EXPECT_EQ(d.find(key(kSet2)), nullptr);
}

TEST(Dictionary, PropertyQueriesMatchExactlyAndSkipWhatLacksTheProperty)
{
    Templates::auto_ptr<MetaElement> ownedA = simple(kA), ownedB = simple(kB), ownedC = simple(kC);
    // References taken before the hand-over stay usable, since the dictionary keeps these very
    // objects. They serve later to build attributes, to compare results and to add one more
    // property.
    MetaElement& a = *ownedA;
    MetaElement& b = *ownedB;
    MetaElement& c = *ownedC;
    property(c, "Kind", "Identifier");
    property(a, "Kind", "Identifier");
    property(b, "Kind", "identifier");
    property(b, "Other", "Identifier");
    Dictionary d;
    d.add(label(kC), ownedC);
    d.add(label(kA), ownedA);
    d.add(label(kB), ownedB);
    // A null entry among the others, which the element queries below have to skip.
    d.add(label("06.0e.2b.34.01.01.01.01.01.01.15.01.00.00.00.00"), Templates::auto_ptr<MetaElement>());

    const Dictionary::MetaElementList elements =
        d.findMetaElementProperty(W("Kind").c_str(), W("Identifier").c_str());
    // The result follows label order although c was added first. b is left out twice over: its
    // "Kind" differs in letter case, and its matching value sits under the name "Other".
    EXPECT_EQ(elements, (Dictionary::MetaElementList{&a, &c}));

    MetaMetadataSet set3(key(kSet3)), set1(key(kSet1)), set2(key(kSet2));
    // onA goes into two sets below, so its property makes both of them match.
    Templates::SharedPtr<MetaAttribute> onA = attributeOn(a), onB = attributeOn(b), onC = attributeOn(c);
    property(*onA, "Edit", "yes");
    property(*onC, "Edit", "yes");
    property(*onB, "Edit", "yes ");
    set3.addMetaAttribute(onA);
    set3.addMetaAttribute(onC); // two matching attributes: listed once
    set1.addMetaAttribute(onA);
    set2.addMetaAttribute(onB);
    property(set1, "Group", "Structural");
    property(set3, "Group", "Structural");
    property(set2, "Group", "structural");
    d.add(set3.key(), set3);
    d.add(set1.key(), set1);
    d.add(set2.key(), set2);

    // Both queries run for each case. A property of the set itself must not appear in the
    // attribute query, nor the other way round, which is why one of the two lists is empty in each
    // row.
    struct Case {
        const char* name;
        const char* property;
        const char* value;
        // Expected keys in key order, not in the order of adding, which was kSet3, kSet1, kSet2.
        // An empty value matches nothing here: a missing property is not the same as an empty one.
        std::vector<const char*> bySet, byAttribute;
    } cases[] = {
        {"exact", "Group", "Structural", {kSet1, kSet3}, {}},
        {"letter case differs", "Group", "STRUCTURAL", {}, {}},
        {"attribute property", "Edit", "yes", {}, {kSet1, kSet3}},
        {"trailing blank", "Edit", "yes ", {}, {kSet2}},
        {"empty value", "Edit", "", {}, {}},
        {"nobody has it", "Missing", "", {}, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<KLV::Key> bySet, byAttribute;
        for (const char* s : k.bySet)
            bySet.push_back(key(s));
        for (const char* s : k.byAttribute)
            byAttribute.push_back(key(s));
        EXPECT_EQ(keysOf(d.findMetaMetadataSetProperty(W(k.property).c_str(), W(k.value).c_str())), bySet);
        EXPECT_EQ(
            keysOf(d.findMetaMetadataSetWithMetaAtributeProperty(W(k.property).c_str(), W(k.value).c_str())),
            byAttribute);
    }

    // Once a property exists with an empty value, the query for an empty value does find it.
    property(b, "Empty", "");
    EXPECT_EQ(d.findMetaElementProperty(W("Empty").c_str(), W("").c_str()),
              (Dictionary::MetaElementList{&b}));
}

namespace {

// An element whose properties cannot be read.
class UnreadableElement : public MetaSimpleElement {
public:
    explicit UnreadableElement(const Types::UniversalLabel& ul) : MetaSimpleElement(ul, Id::UUID) {}
    // Throws for any name, which lets a test tell a failing read from a property that is merely
    // absent.
    const unsigned short* getProperty(const unsigned short*) const override
    {
        VELMORA_THROW(InvalidState, "unreadable");
    }
};

} // namespace

// The element under kA has no such property and is skipped, while the exception from the one under
// kB reaches the caller instead of being taken as "no match". A null property name is refused with
// InvalidValue.
TEST(Dictionary, QueryPassesOnFailuresOtherThanNotFound)
{
    Dictionary d;
    d.add(label(kA), simple(kA));
    d.add(label(kB), Templates::auto_ptr<MetaElement>(new UnreadableElement(label(kB))));
    EXPECT_THROW(d.findMetaElementProperty(W("Kind").c_str(), W("x").c_str()), Exceptions::InvalidState);
    EXPECT_THROW(d.findMetaElementProperty(nullptr, W("x").c_str()), Exceptions::InvalidValue);
}

// Covers the builder's optional columns: a row without a tag, a row with target sets and a row
// whose last column sets a property on the attribute.
TEST(Dictionary, BuilderMakesElementsTagsAndSets)
{
    using VelmoraTest::Kind;
    const char* const kIdentifications = "06.0e.2b.34.01.01.01.02.06.01.01.04.06.04.00.00";
    Templates::SharedPtr<Dictionary> d = VelmoraTest::buildDictionary(
        {
            {kA, Id::UUID, Kind::Simple, Id::Unknown, "3c.0a", AttributeRequiredStatus::REQUIRED},
            {kIdentifications,
             Id::Array,
             Kind::ReferenceCollection,
             Id::StrongReference,
             "3b.06",
             AttributeRequiredStatus::REQUIRED,
             {kSet3}},
            {kC,
             Id::UTF16CharString,
             Kind::Simple,
             Id::Unknown,
             nullptr,
             AttributeRequiredStatus::OPTIONAL,
             {},
             "yes"},
        },
        {{kSet2, {kA, kIdentifications}}, {kSet3, {kA, kC}}});

    ASSERT_NE(d->find(tag("3b.06")), nullptr);
    EXPECT_TRUE(*d->find(tag("3b.06")) == label(kIdentifications));
    // The row for kC has a null tag, so the builder made the element but no tag binding.
    EXPECT_EQ(d->find(label(kC)), nullptr);
    const MetaMetadataSet* preface = d->find(key(kSet2));
    ASSERT_NE(preface, nullptr);
    Templates::SharedPtr<MetaAttribute> refs = preface->findMetaAttribute(label(kIdentifications));
    ASSERT_NE(refs.get(), nullptr);
    // The same address, not an equal copy: attributes refer to the element that the dictionary
    // holds.
    EXPECT_EQ(&refs->metaElement(), d->findMetaElement(label(kIdentifications)));
    EXPECT_TRUE(*refs->staticLocalTag() == tag("3b.06"));
    // This row leaves out the last column, and the property then reads as an empty string. That
    // keeps kSet2 out of the query for "yes", which finds kSet3 through kC.
    EXPECT_EQ(N(refs->getProperty(W("RequiresSemanticsValidation").c_str())), "");
    EXPECT_EQ(keysOf(d->findMetaMetadataSetWithMetaAtributeProperty(W("RequiresSemanticsValidation").c_str(),
                                                                    W("yes").c_str())),
              std::vector<KLV::Key>{key(kSet3)});
    // A set that names a property without an element row is rejected.
    EXPECT_THROW(VelmoraTest::buildDictionary({}, {{kSet1, {kA}}}), std::invalid_argument);
}
