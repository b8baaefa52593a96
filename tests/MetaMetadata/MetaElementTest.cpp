/*
 * Checks the classes that describe a property's data type: which types their constructors accept,
 * who destroys enumeration values, what equality and assignment cover, and how visitors reach the
 * parts of an element. Enumeration values are raw pointers that pass to the element when its
 * constructor is called, even if that constructor throws, and copies of the element share them.
 * CountedValue::alive counts the living values, so these tests compare it before and after. A
 * visitor first meets the concrete class and may pass the element on to its parts, which is how
 * GetMetaElementVisitor finds a base part.
 */
#include "DictionaryBuilder.h"
#include "MetaMetadata/MetaCollection.h"
#include "MetaMetadata/MetaReferenceCollection.h"
#include "MetaMetadata/MetaReferenceElement.h"
#include "MetaMetadata/MetaSimpleElement.h"
#include "MetaMetadata/Visitors/GetMetaElementVisitor.h"
#include "MetaTestSupport.h"
#include "Ostrand/Framework/Framework.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace Velmora;
using namespace Velmora::MetaMetadata;
using Limits = MetaCollectionElement::CollectionSizeLimits;
using MetaTest::CountedValue;
using MetaTest::thrownMessage;
using VelmoraTest::key;
using VelmoraTest::label;
using VelmoraTest::W;
namespace Id = Velmora::Types::Identifiers;

namespace {

const char* const kLabel = "06.0e.2b.34.01.01.01.05.01.02.02.10.02.01.00.00";
const char* const kOther = "06.0e.2b.34.01.01.01.01.01.01.15.02.00.00.00.00";
const char* const kSetA = "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.30.00";
const char* const kSetB = "06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.18.00";

// The values are created with plain new and the list does not delete them, so the result has to be
// handed to an element, which takes over their destruction. With n = 0 the list is empty.
MetaValueHolder::Enumeration countedValues(int n)
{
    MetaValueHolder::Enumeration values;
    for (int i = 0; i < n; ++i)
        values.push_back(new CountedValue(static_cast<unsigned char>(i)));
    return values;
}

// Keeps the order and any duplicates, both of which matter to the comparisons below.
MetaReferenceHolder::AllowedSets keys(std::initializer_list<const char*> texts)
{
    MetaReferenceHolder::AllowedSets out;
    for (const char* t : texts)
        out.push_back(key(t));
    return out;
}

} // namespace

// The rows also pin down the order of the checks in a collection: collection type, then size
// limits, then item type. Limits(5, 4) with UUID as the collection type reports the type, and
// Limits(9, 1) with Batch items reports the limits. Equal limits such as 4..4 are accepted.
TEST(MetaElement, ConstructorsCheckTheDataTypes)
{
    const Types::UniversalLabel ul = label(kLabel);
    const MetaReferenceHolder::AllowedSets none;
    struct Case {
        const char* name;
        // Wrapped in a function so that the constructor runs inside the check and not while the
        // table is built. The element is a temporary that is dropped at once.
        std::function<void()> make;
        // The full text is compared, so a change of wording or of the printed type name needs a
        // change here. A value without a name, such as 99, is printed as a number.
        const char* message; // nullptr: accepted
    } cases[] = {
        {"simple Array", [&] { MetaSimpleElement(ul, Id::Array); },
         "Tried to create a MetaSimpleElement with dataType: Array"},
        {"simple Batch", [&] { MetaSimpleElement(ul, Id::Batch); },
         "Tried to create a MetaSimpleElement with dataType: Batch"},
        {"simple StrongReference", [&] { MetaSimpleElement(ul, Id::StrongReference); },
         "Tried to create a MetaSimpleElement with dataType: StrongReference"},
        {"simple WeakReference", [&] { MetaSimpleElement(ul, Id::WeakReference); },
         "Tried to create a MetaSimpleElement with dataType: WeakReference"},
        {"simple Unknown", [&] { MetaSimpleElement(ul, Id::Unknown); }, nullptr},
        {"simple IndexEntryType", [&] { MetaSimpleElement(ul, Id::IndexEntryType); }, nullptr},
        {"collection of UInt8 kind", [&] { MetaCollection(ul, Limits(), Id::UInt8, Id::UInt8); },
         "Tried to create a MetaCollectionElement derived class with dataType: UInt8"},
        {"limits 5..4", [&] { MetaCollection(ul, Limits(5, 4), Id::Batch, Id::UL); },
         "Tried to create a MetaCollectionElement derived class with invalid limits: [5;4]"},
        {"limits 4..4", [&] { MetaCollection(ul, Limits(4, 4), Id::Batch, Id::UL); }, nullptr},
        {"kind checked before limits", [&] { MetaCollection(ul, Limits(5, 4), Id::UUID, Id::UL); },
         "Tried to create a MetaCollectionElement derived class with dataType: UUID"},
        {"limits checked before items", [&] { MetaCollection(ul, Limits(9, 1), Id::Array, Id::Batch); },
         "Tried to create a MetaCollectionElement derived class with invalid limits: [9;1]"},
        {"collection of strong references",
         [&] { MetaCollection(ul, Limits(), Id::Array, Id::StrongReference); },
         "Tried to create a MetaCollection with dataSubType: StrongReference"},
        {"collection of arrays", [&] { MetaCollection(ul, Limits(), Id::Array, Id::Array); },
         "Tried to create a MetaCollection with dataSubType: Array"},
        {"reference collection of UUID",
         [&] { MetaReferenceCollection(ul, Limits(), none, Id::Array, Id::UUID); },
         "Tried to create a MetaReferenceCollection with dataType: UUID"},
        {"reference collection of UInt8 kind",
         [&] { MetaReferenceCollection(ul, Limits(), none, Id::UInt8, Id::StrongReference); },
         "Tried to create a MetaCollectionElement derived class with dataType: UInt8"},
        {"batch of weak references",
         [&] { MetaReferenceCollection(ul, Limits(), none, Id::Batch, Id::WeakReference); }, nullptr},
        {"reference of UUID", [&] { MetaReferenceElement(ul, none, Id::UUID); },
         "Tried to create a MetaReferenceElement with dataType: UUID"},
        {"reference of Array", [&] { MetaReferenceElement(ul, none, Id::Array); },
         "Tried to create a MetaReferenceElement with dataType: Array"},
        {"weak reference", [&] { MetaReferenceElement(ul, none, Id::WeakReference); }, nullptr},
        {"value outside the enumeration",
         [&] { MetaReferenceElement(ul, none, static_cast<Id::Identifier>(99)); },
         "Tried to create a MetaReferenceElement with dataType: 99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The helper returns the message of the expected exception type, which shows which check
        // refused the element and not just that one did.
        if (c.message)
            EXPECT_EQ(thrownMessage<Exceptions::InvalidMetaElement>(c.make), c.message);
        else
            EXPECT_NO_THROW(c.make());
    }
}

TEST(MetaElement, AccessorsReportWhatWasGiven)
{
    MetaCollection defaults(label(kLabel), Limits(), Id::Batch, Id::UL);
    EXPECT_TRUE(defaults.universalLabel() == label(kLabel));
    EXPECT_EQ(defaults.dataType(), Id::Batch);
    EXPECT_EQ(defaults.dataSubType(), Id::UL);
    // Default limits leave the size open: from 0 to 4294967295, the largest 32-bit unsigned
    // number.
    EXPECT_EQ(defaults.collectionSizeLimits().min, 0u);
    EXPECT_EQ(defaults.collectionSizeLimits().max, 4294967295u);

    MetaReferenceCollection refs(label(kOther), Limits(1, 3), keys({kSetA}), Id::Array, Id::StrongReference);
    EXPECT_EQ(refs.collectionSizeLimits().min, 1u);
    EXPECT_EQ(refs.collectionSizeLimits().max, 3u);
    // Keys are appended without a search for duplicates. Starting from kSetA, adding kSetB and
    // kSetA gives three entries, with kSetA at both ends.
    refs.addAllowedMetadataSet(key(kSetB));
    refs.addAllowedMetadataSet(key(kSetA));
    EXPECT_EQ(refs.allowedMetadataSets(), keys({kSetA, kSetB, kSetA}));
}

// The values of an enumeration are destroyed exactly once, after the last
// holder that refers to them.
TEST(MetaElementEnumeration, CopiesShareTheValues)
{
    // The checks below use absolute counts, so they need a start at zero; a value left over from
    // an earlier test would be noticed here.
    ASSERT_EQ(CountedValue::alive, 0);
    {
        // Created with new so that it can be deleted while the copy is still in scope.
        auto* original = new MetaSimpleElement(label(kLabel), countedValues(2), Id::UInt8);
        // A list of the same pointers, not of new values. It has no share in their ownership and
        // is usable after the delete just because the copy keeps the values alive.
        const MetaValueHolder::Enumeration values = original->enumeration();
        ASSERT_EQ(values.size(), 2u);
        MetaSimpleElement copy(*original);
        delete original;
        // Deleting one of two holders destroys nothing; the values go with the second, at the end
        // of the block.
        EXPECT_EQ(CountedValue::alive, 2);
        EXPECT_EQ(copy.enumeration(), values);
    }
    EXPECT_EQ(CountedValue::alive, 0);
}

TEST(MetaElementEnumeration, AssignmentSharesAndReleasesTheReplacedValues)
{
    {
        // Four values are alive before the assignment, three here and one in the source.
        // Afterwards the target shares the source's single value, and the three that lost their
        // last holder are destroyed.
        MetaCollection target(label(kLabel), Limits(), countedValues(3), Id::Batch, Id::UInt8);
        MetaCollection source(label(kOther), Limits(2, 5), countedValues(1), Id::Array, Id::UInt16);
        target = source;
        EXPECT_EQ(CountedValue::alive, 1); // the three replaced values are gone
        EXPECT_EQ(target.enumeration(), source.enumeration());
        EXPECT_TRUE(target == source);
        // Self-assignment through a reference. If the old values were released before the new ones
        // were taken, this would destroy the value that is to be kept.
        const MetaCollection& self = target;
        target = self;
        EXPECT_EQ(target.enumeration().size(), 1u);

        MetaSimpleElement simple(label(kLabel), countedValues(2), Id::UInt8);
        MetaSimpleElement other(label(kOther), Id::UInt8);
        // Assigning from an element without an enumeration empties the target's list instead of
        // keeping the old values.
        simple = other;
        EXPECT_TRUE(simple.enumeration().empty());
        EXPECT_TRUE(simple.universalLabel() == label(kOther));
    }
    // The shared value had two holders and must be destroyed once: a missed release leaves the
    // count above zero, a double one pushes it below.
    EXPECT_EQ(CountedValue::alive, 0);
}

// Ownership passes with the call, not with its success. The caller has given its pointers away and
// cannot clean up, so a constructor that throws has to destroy them itself.
TEST(MetaElementEnumeration, FailedConstructionDestroysTheValuesHandedOver)
{
    const Types::UniversalLabel ul = label(kLabel);
    struct Case {
        const char* name;
        // The list is taken by value and moved on, so the lambda does not keep the pointers for
        // later use.
        std::function<void(MetaValueHolder::Enumeration)> make;
    } cases[] = {
        {"simple element of Array",
         [&](MetaValueHolder::Enumeration e) { MetaSimpleElement(ul, std::move(e), Id::Array); }},
        {"collection of UInt8 kind",
         [&](MetaValueHolder::Enumeration e) {
             // Refused for its collection type, the first of the checks.
             MetaCollection(ul, Limits(), std::move(e), Id::UInt8, Id::UInt8);
         }},
        {"collection with limits 5..4",
         [&](MetaValueHolder::Enumeration e) {
             // Here the collection type is accepted and the limits are refused.
             MetaCollection(ul, Limits(5, 4), std::move(e), Id::Batch, Id::UInt8);
         }},
        {"collection of weak references",
         [&](MetaValueHolder::Enumeration e) {
             // Type and limits both pass and the item type is refused, the latest point at which
             // these checks can fail.
             MetaCollection(ul, Limits(), std::move(e), Id::Batch, Id::WeakReference);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares with the count before the call, so the result does not depend on values that
        // live elsewhere.
        const int before = CountedValue::alive;
        EXPECT_THROW(c.make(countedValues(2)), Exceptions::InvalidMetaElement);
        EXPECT_EQ(CountedValue::alive, before);
    }
}

// Like the test above, but the failure is an allocation during construction and not a refused
// argument. The arguments are valid in both rounds, so nothing else should throw.
TEST(MetaElementEnumeration, AllocationFailureDestroysTheValuesHandedOver)
{
    const Types::UniversalLabel ul = label(kLabel);
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "simple element" : "collection");
        const int before = CountedValue::alive;
        // Must come before the failure is armed, so that the allocation that fails belongs to the
        // construction and not to the making of the values.
        MetaValueHolder::Enumeration values = countedValues(2);
        // Armed again in each round, because it applies to the next allocation only.
        Ostrand::Framework::Testing::failNextAllocation();
        if (kind == 0)
            EXPECT_THROW(MetaSimpleElement(ul, std::move(values), Id::UInt8), Exceptions::BadAlloc);
        else
            EXPECT_THROW(MetaCollection(ul, Limits(), std::move(values), Id::Batch, Id::UInt8),
                         Exceptions::BadAlloc);
        // Both values were alive when the constructor threw; the old count shows that they were
        // destroyed on the way out.
        EXPECT_EQ(CountedValue::alive, before);
    }
}

// Two elements are equal when label, types and properties agree, and for composite kinds also
// limits or allowed sets. The objects under comparison mostly differ in one part, so a part left
// out of the operator would show.
TEST(MetaElement, Equality)
{
    const Types::UniversalLabel a = label(kLabel);
    const Types::UniversalLabel b = label(kOther);

    MetaSimpleElement plain(a, Id::UInt8);
    MetaSimpleElement enumerated(a, countedValues(2), Id::UInt8);
    EXPECT_TRUE(plain == enumerated); // enumerations take no part

    MetaSimpleElement otherLabel(b, Id::UInt8);
    MetaSimpleElement otherType(a, Id::UInt16);
    MetaSimpleElement withProperty(a, Id::UInt8);
    withProperty.addProperty(W("Name").c_str(), W("x").c_str());
    EXPECT_FALSE(plain == otherLabel);
    EXPECT_FALSE(plain == otherType);
    EXPECT_FALSE(plain == withProperty);
    // Now both carry the same property. They compare equal although just one of them has an
    // enumeration.
    enumerated.addProperty(W("Name").c_str(), W("x").c_str());
    EXPECT_TRUE(withProperty == enumerated);

    // Except for the first, each row changes a single argument of base, which is a Batch of UL
    // with limits 1 to 2.
    struct Case {
        const char* name;
        MetaCollection other;
        bool equal;
    } collections[] = {
        {"same", MetaCollection(a, Limits(1, 2), Id::Batch, Id::UL), true},
        {"min differs", MetaCollection(a, Limits(0, 2), Id::Batch, Id::UL), false},
        {"max differs", MetaCollection(a, Limits(1, 3), Id::Batch, Id::UL), false},
        {"item type differs", MetaCollection(a, Limits(1, 2), Id::Batch, Id::UUID), false},
        {"kind differs", MetaCollection(a, Limits(1, 2), Id::Array, Id::UL), false},
    };
    const MetaCollection base(a, Limits(1, 2), Id::Batch, Id::UL);
    for (const Case& c : collections) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base == c.other, c.equal);
    }

    // Allowed sets are compared as a sequence: the same two keys in the other order make the
    // elements unequal, and so does a shorter list.
    const MetaReferenceElement ab(a, keys({kSetA, kSetB}), Id::StrongReference);
    EXPECT_TRUE(ab == MetaReferenceElement(a, keys({kSetA, kSetB}), Id::StrongReference));
    EXPECT_FALSE(ab == MetaReferenceElement(a, keys({kSetB, kSetA}), Id::StrongReference));
    EXPECT_FALSE(ab == MetaReferenceElement(a, keys({kSetA}), Id::StrongReference));
    EXPECT_FALSE(ab == MetaReferenceElement(a, keys({kSetA, kSetB}), Id::WeakReference));

    const MetaReferenceCollection refs(a, Limits(), keys({kSetA}), Id::Array, Id::StrongReference);
    // A copy equals its original. The two lines after it change the allowed set and the item type,
    // one at a time.
    EXPECT_TRUE(refs == MetaReferenceCollection(refs));
    EXPECT_FALSE(refs == MetaReferenceCollection(a, Limits(), keys({kSetB}), Id::Array, Id::StrongReference));
    EXPECT_FALSE(refs == MetaReferenceCollection(a, Limits(), keys({kSetA}), Id::Array, Id::WeakReference));
}

// Target and source differ in label, type and allowed sets, and the source alone has a property,
// so equality after the assignment shows that all four were replaced.
TEST(MetaElement, AssignmentCopiesEveryPart)
{
    MetaReferenceElement target(label(kLabel), keys({kSetA}), Id::StrongReference);
    MetaReferenceElement source(label(kOther), keys({kSetB, kSetB}), Id::WeakReference);
    source.addProperty(W("p").c_str(), W("v").c_str());
    target = source;
    EXPECT_TRUE(target == source);
    EXPECT_EQ(target.dataType(), Id::WeakReference);
    // The duplicate key survives: the list is taken over as it is and not reduced to distinct
    // keys.
    EXPECT_EQ(target.allowedMetadataSets(), keys({kSetB, kSetB}));

    // The reference collection has both a collection part and a reference part. Starting values
    // differ in each, so an assignment that missed one of them would leave the objects unequal.
    MetaReferenceCollection refs(label(kLabel), Limits(), keys({}), Id::Array, Id::StrongReference);
    const MetaReferenceCollection other(label(kOther), Limits(2, 2), keys({kSetA}), Id::Batch,
                                        Id::WeakReference);
    refs = other;
    EXPECT_TRUE(refs == other);
    EXPECT_EQ(refs.collectionSizeLimits().min, 2u);
    EXPECT_EQ(refs.dataSubType(), Id::WeakReference);

    // The copy is independent of its source.
    source.addAllowedMetadataSet(key(kSetA));
    // Still two entries, while the source has three by now.
    EXPECT_EQ(target.allowedMetadataSets().size(), 2u);
}

namespace {

// Records the visits in order, passing composite kinds on like the null visitor.
class Recorder : public Visitors::NullMetaElementVisitor {
public:
    // The three visits for parts record and stop. They are the ends of the path, reached from the
    // visits for concrete classes below.
    void visit(const MetaCollectionElement& e) override { note("CollectionElement", &e); }
    void visit(const MetaReferenceHolder& e) override { note("ReferenceHolder", &e); }
    void visit(const MetaValueHolder& e) override { note("ValueHolder", &e); }
    // Records first and then calls the base version, which visits the parts. This order puts the
    // concrete class at the front of the list; without the call no part would be recorded.
    void visit(const MetaReferenceCollection& e) override
    {
        note("ReferenceCollection", &e);
        NullMetaElementVisitor::visit(e);
    }
    void visit(const MetaReferenceElement& e) override
    {
        note("ReferenceElement", &e);
        NullMetaElementVisitor::visit(e);
    }
    void visit(const MetaCollection& e) override
    {
        note("Collection", &e);
        NullMetaElementVisitor::visit(e);
    }
    // The base version has nothing further to visit for a simple element, so this stays the single
    // entry.
    void visit(const MetaSimpleElement& e) override
    {
        note("SimpleElement", &e);
        NullMetaElementVisitor::visit(e);
    }
    // Both lists grow together: entry i of one names the kind and entry i of the other gives the
    // address the visit received.
    std::vector<std::string> seen;
    std::vector<const void*> where;

private:
    // Takes an untyped pointer because the parts are different base classes. A base part may lie
    // at another address than the whole object, and the tests check for exactly that address.
    void note(const char* what, const void* at)
    {
        seen.push_back(what);
        where.push_back(at);
    }
};

// Overrides the visits without passing on, so the string holds the one visit that the element made
// itself. A second visit would overwrite it.
class NonConstRecorder : public Visitors::NonConstMetaElementVisitor {
public:
    void visit(MetaCollectionElement&) override { seen = "CollectionElement"; }
    void visit(MetaReferenceHolder&) override { seen = "ReferenceHolder"; }
    void visit(MetaValueHolder&) override { seen = "ValueHolder"; }
    void visit(MetaReferenceCollection&) override { seen = "ReferenceCollection"; }
    void visit(MetaReferenceElement&) override { seen = "ReferenceElement"; }
    void visit(MetaCollection&) override { seen = "Collection"; }
    void visit(MetaSimpleElement&) override { seen = "SimpleElement"; }
    std::string seen;
};

// Gives the part of type T inside the element, or null if no visit for T took place. The pointer
// leads into the element and is valid as long as the element is.
template <typename T> const T* seenAs(const MetaElement& element)
{
    Visitors::GetMetaElementVisitor<T> visitor;
    element.accept(visitor);
    return visitor.result();
}

} // namespace

// Checks which visits happen, their order and the address each one receives, for the four concrete
// classes. The expected order is the class itself, its value or reference part, then its
// collection part; a single reference has no collection part.
TEST(MetaElementVisitors, DispatchAndPassOnToTheParts)
{
    MetaSimpleElement simple(label(kLabel), Id::UInt8);
    MetaCollection collection(label(kLabel), Limits(), Id::Batch, Id::UL);
    MetaReferenceElement reference(label(kLabel), keys({}), Id::StrongReference);
    MetaReferenceCollection references(label(kLabel), Limits(), keys({}), Id::Array, Id::StrongReference);

    struct Case {
        // A reference to the object itself, because the expected addresses are those of the local
        // variables above.
        MetaElement& element;
        std::vector<std::string> seen;
        // The casts in the rows move the pointer to the base part before it becomes untyped. A
        // plain address of the whole object could differ from what the visitor is given.
        std::vector<const void*> where;
    } cases[] = {
        {simple, {"SimpleElement"}, {&simple}},
        {collection,
         {"Collection", "ValueHolder", "CollectionElement"},
         {&collection, static_cast<const MetaValueHolder*>(&collection),
          static_cast<const MetaCollectionElement*>(&collection)}},
        {reference,
         {"ReferenceElement", "ReferenceHolder"},
         {&reference, static_cast<const MetaReferenceHolder*>(&reference)}},
        {references,
         {"ReferenceCollection", "ReferenceHolder", "CollectionElement"},
         {&references, static_cast<const MetaReferenceHolder*>(&references),
          static_cast<const MetaCollectionElement*>(&references)}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.seen.front());
        Recorder recorder;
        // The cast to const picks the overload for read-only visitors; the call further down uses
        // the other one.
        static_cast<const MetaElement&>(c.element).accept(recorder);
        EXPECT_EQ(recorder.seen, c.seen);
        EXPECT_EQ(recorder.where, c.where);
        NonConstRecorder nonConst;
        c.element.accept(nonConst);
        // The modifiable path dispatches by the same concrete class, which is the first entry of
        // the expected list.
        EXPECT_EQ(nonConst.seen, c.seen.front());
    }
}

// A result is null unless the element is of the wanted class or is passed on to that part. The
// queries go from no match, through base parts, to the concrete class.
TEST(MetaElementVisitors, GetMetaElementVisitorDowncasts)
{
    const MetaSimpleElement simple(label(kLabel), Id::UInt8);
    const MetaCollection collection(label(kLabel), Limits(), Id::Batch, Id::UL);
    const MetaReferenceElement reference(label(kLabel), keys({}), Id::StrongReference);
    const MetaReferenceCollection references(label(kLabel), Limits(), keys({}), Id::Array,
                                             Id::StrongReference);

    EXPECT_EQ(seenAs<MetaReferenceHolder>(simple), nullptr);
    EXPECT_EQ(seenAs<MetaCollectionElement>(simple), nullptr);
    EXPECT_EQ(seenAs<MetaValueHolder>(simple), nullptr); // a simple element is not passed on
    EXPECT_EQ(seenAs<MetaSimpleElement>(simple), &simple);

    // The cast gives the address of the base part, the same pointer that the visitor stores.
    EXPECT_EQ(seenAs<MetaCollectionElement>(collection),
              static_cast<const MetaCollectionElement*>(&collection));
    EXPECT_EQ(seenAs<MetaValueHolder>(collection), static_cast<const MetaValueHolder*>(&collection));
    // A plain collection has values but no target sets, so asking for the reference part gives
    // null.
    EXPECT_EQ(seenAs<MetaReferenceHolder>(collection), nullptr);

    EXPECT_EQ(seenAs<MetaReferenceHolder>(reference), static_cast<const MetaReferenceHolder*>(&reference));
    EXPECT_EQ(seenAs<MetaCollectionElement>(reference), nullptr);
    // Sharing the reference part does not make a single reference a collection; the wanted class
    // has to be visited itself.
    EXPECT_EQ(seenAs<MetaReferenceCollection>(reference), nullptr);

    EXPECT_EQ(seenAs<MetaReferenceHolder>(references), static_cast<const MetaReferenceHolder*>(&references));
    EXPECT_EQ(seenAs<MetaCollectionElement>(references),
              static_cast<const MetaCollectionElement*>(&references));
    // The same object answers to three requested types: its reference part, its collection part
    // and its own class.
    EXPECT_EQ(seenAs<MetaReferenceCollection>(references), &references);
}
