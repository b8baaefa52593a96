/*
 * Sends one value of each class in valueCases through the const and non-const visitor interfaces
 * and checks which overload it reaches. Small recording visitors note the class name or count the
 * calls, so a value sent to the wrong overload shows up as a wrong name or total. Other tests fix
 * the order of the virtual functions, the bytes collected by serialization, and which objects
 * GetVisitor picks out.
 */
#include "Types/Array.h"
#include "Types/Batch.h"
#include "Types/Integers.h"
#include "Types/Orientation.h"
#include "Types/SignalStandard.h"
#include "Types/StrongReference.h"
#include "Types/UniversalLabel.h"
#include "Types/Visitors/DelegateToBaseVisitor.h"
#include "Types/Visitors/GetVisitor.h"
#include "Types/Visitors/NonConstDelegateToBaseVisitor.h"
#include "Types/Visitors/NonConstNullVisitor.h"
#include "Types/Visitors/SerializationVisitor.h"
#include "ValueCases.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

using namespace Velmora::Types;
using namespace Velmora::Types::Visitors;
using VelmoraTest::hex;
using VelmoraTest::identifierOf;
using VelmoraTest::makeValue;
using VelmoraTest::valueCases;

namespace {

// Names the class of the non-const overload that was called.
class NonConstNaming : public NonConstVisitor {
public:
    // Stays empty until a visit, so a value that reaches no overload fails the name comparison.
    std::string name;
// Writes one overload and turns its type into text, so the recorded name cannot drift from the
// parameter. With override, a type the base class has no overload for does not compile.
#define VELMORA_NAME(T)                                                                                      \
    void visit(T&) override                                                                                  \
    {                                                                                                        \
        name = #T;                                                                                           \
    }
    VELMORA_NAME(J2KQuantisationDefault)
    VELMORA_NAME(J2KCodingStyleDefault)
    VELMORA_NAME(J2KPictureComponent)
    VELMORA_NAME(DataValue)
    VELMORA_NAME(SignalStandard)
    VELMORA_NAME(Orientation)
    VELMORA_NAME(RGBALayout)
    VELMORA_NAME(StrongReference)
    VELMORA_NAME(WeakReference)
    VELMORA_NAME(Unknown)
    VELMORA_NAME(VersionType)
    VELMORA_NAME(UUID)
    VELMORA_NAME(UTF16String)
    VELMORA_NAME(UTF16)
    VELMORA_NAME(UniversalLabel)
    VELMORA_NAME(UMID64)
    VELMORA_NAME(UMID32)
    VELMORA_NAME(UInt8)
    VELMORA_NAME(UInt64)
    VELMORA_NAME(UInt32)
    VELMORA_NAME(UInt16)
    VELMORA_NAME(Timestamp)
    VELMORA_NAME(Rational)
    VELMORA_NAME(ProductVersion)
    VELMORA_NAME(Position)
    VELMORA_NAME(LocalTag)
    VELMORA_NAME(Length)
    VELMORA_NAME(ISO7String)
    VELMORA_NAME(Int8)
    VELMORA_NAME(Int64)
    VELMORA_NAME(Int32)
    VELMORA_NAME(Int16)
    VELMORA_NAME(DataStream)
    VELMORA_NAME(Boolean)
    VELMORA_NAME(Batch)
    VELMORA_NAME(Array)
#undef VELMORA_NAME
};

// Records where the folding visitors send each value.
class Folding : public DelegateToBaseVisitor {
public:
    // Leaves visitReference alone, so the inherited version passes references on and they are
    // counted as simple values.
    int simple = 0, collections = 0;
    void visitSimpleDataType(const SimpleDataType&) override { ++simple; }
    void visitCollection(const Collection&) override { ++collections; }
};

// Counts references without passing them on, which takes them out of the simple count.
class FoldingReferences : public Folding {
public:
    int references = 0;
    void visitReference(const Reference&) override { ++references; }
};

// Counts a reference and then passes it on, so it appears in both totals.
class NonConstFolding : public NonConstDelegateToBaseVisitor {
public:
    int simple = 0, collections = 0, references = 0;
    void visitSimpleDataType(SimpleDataType&) override { ++simple; }
    void visitCollection(Collection&) override { ++collections; }
    void visitReference(Reference& value) override
    {
        ++references;
        // Named with its class to reach the inherited version; a plain call would come back here
        // without end.
        NonConstDelegateToBaseVisitor::visitReference(value);
    }
};

// Offset in a vtable of an Itanium pointer to a virtual member: 1 + bytes.
template <typename M> std::size_t slotOf(M member)
{
    std::size_t raw;
    // A member pointer can be wider than one word. Only its first word is copied, and this makes
    // sure that there is one to copy.
    static_assert(sizeof(M) >= sizeof raw, "member pointer layout");
    std::memcpy(&raw, &member, sizeof raw);
    // The destructor takes two entries (complete and deleting).
    return (raw - 1) / sizeof(void*) - 1;
}

} // namespace

TEST(Visitors, EachClassReachesItsOwnOverloadOnBothInterfaces)
{
    for (const VelmoraTest::ValueCase& c : valueCases) {
        SCOPED_TRACE(c.name);
        Velmora::Templates::auto_ptr<BaseType> value = makeValue(c);
        // identifierOf takes a const reference and so tests the const interface; the accept call
        // below tests the other one.
        EXPECT_EQ(identifierOf(*value), c.type);
        NonConstNaming naming;
        value->accept(naming);
        EXPECT_EQ(naming.name, c.name);
    }
    // Unknown is also the answer before any visit. For the Unknown row the identifier alone
    // therefore proves nothing, and the recorded name is what shows that the visit happened.
    GetIdentifierVisitor untouched;
    EXPECT_EQ(untouched.identifier(), Identifiers::Unknown);
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__aarch64__))
// The order of virtual functions is part of the binary interface: moving an overload would break
// callers that were not rebuilt. The two interfaces use different orders, with Orientation in slot
// 25 of one and slot 6 of the other, so neither list can be copied from the other.
TEST(Visitors, OverloadsSitInTheirSlots)
{
    // Visitor order, then NonConstVisitor order; slot 1 is the first visit.
#define VELMORA_SLOT(Interface, T, cq) slotOf(static_cast<void (Interface::*)(cq T&)>(&Interface::visit))
    EXPECT_EQ(VELMORA_SLOT(Visitor, J2KQuantisationDefault, const), 1u);
    EXPECT_EQ(VELMORA_SLOT(Visitor, StrongReference, const), 5u);
    EXPECT_EQ(VELMORA_SLOT(Visitor, UInt8, const), 15u);
    EXPECT_EQ(VELMORA_SLOT(Visitor, SignalStandard, const), 20u);
    EXPECT_EQ(VELMORA_SLOT(Visitor, Orientation, const), 25u);
    EXPECT_EQ(VELMORA_SLOT(Visitor, Array, const), 36u);
    EXPECT_EQ(VELMORA_SLOT(NonConstVisitor, SignalStandard, ), 5u);
    EXPECT_EQ(VELMORA_SLOT(NonConstVisitor, Orientation, ), 6u);
    EXPECT_EQ(VELMORA_SLOT(NonConstVisitor, UInt8, ), 18u);
    EXPECT_EQ(VELMORA_SLOT(NonConstVisitor, Position, ), 25u);
    EXPECT_EQ(VELMORA_SLOT(NonConstVisitor, LocalTag, ), 26u);
    EXPECT_EQ(VELMORA_SLOT(NonConstVisitor, Array, ), 36u);
#undef VELMORA_SLOT
    // Functions added by a derived visitor follow the inherited ones. Array has slot 36, so the
    // first new function gets 37.
    EXPECT_EQ(slotOf(&DelegateToBaseVisitor::visitReference), 37u);
    EXPECT_EQ(slotOf(&DelegateToBaseVisitor::visitSimpleDataType), 38u);
    EXPECT_EQ(slotOf(&DelegateToBaseVisitor::visitCollection), 39u);
    EXPECT_EQ(slotOf(&GetVisitor<Int64>::result), 37u);
}
#endif

TEST(Visitors, DelegateToBaseFoldsIntoSimpleValuesReferencesAndCollections)
{
    // Declared outside the loop, so that the counts add up over the whole table.
    Folding folding;
    FoldingReferences withReferences;
    NonConstFolding nonConst;
    for (const VelmoraTest::ValueCase& c : valueCases) {
        Velmora::Templates::auto_ptr<BaseType> value = makeValue(c);
        const BaseType& constValue = *value;
        constValue.accept(folding);
        constValue.accept(withReferences);
        value->accept(nonConst);
    }
    // The table has 36 rows: 2 collections and 34 others, with 2 references among the others. A
    // new row changes these totals.
    EXPECT_EQ(folding.simple, 34);
    EXPECT_EQ(folding.collections, 2);
    // The two references stop in the override, which leaves 34 - 2 = 32.
    EXPECT_EQ(withReferences.simple, 32);
    EXPECT_EQ(withReferences.references, 2);
    EXPECT_EQ(withReferences.collections, 2);
    // Still 34, because this visitor passes its references on after counting them.
    EXPECT_EQ(nonConst.simple, 34);
    EXPECT_EQ(nonConst.references, 2);
    EXPECT_EQ(nonConst.collections, 2);
}

TEST(Visitors, SerializationAppendsSimpleValuesAndSkipsCollections)
{
    // Starts with one byte, so that overwriting or clearing the buffer would be noticed.
    Velmora::Templates::vector<unsigned char> bytes(1, 0xee);
    SerializationVisitor visitor(&bytes);
    std::vector<unsigned char> id = hex("01 23 ab cd 00 00 11 11 88 88 01 23 45 67 89 ab");
    StrongReference reference(id.data());
    reference.accept(visitor);
    // 16 is the element size and matches the label appended below. The array is not empty, so
    // adding nothing to the output is the visitor's doing.
    Array array(16);
    array.append(Velmora::Templates::auto_ptr<SimpleDataType>(new UniversalLabel(id.data())));
    array.accept(visitor);
    // Comes after the array to show that the visitor goes on appending. The result is 1 + 16 + 2 =
    // 19 bytes, with the number written high byte first.
    UInt16(0x0102).accept(visitor);

    std::vector<unsigned char> expected = hex("ee");
    expected.insert(expected.end(), id.begin(), id.end());
    expected.push_back(0x01);
    expected.push_back(0x02);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.end()), expected);
}

TEST(Visitors, GetVisitorDowncastsToTheExactClassOnly)
{
    // Both objects hold 12, so only their class can tell them apart.
    Length length(12);
    Int64 plain(12);

    GetVisitor<Int64> asInt64;
    length.accept(asInt64);
    EXPECT_EQ(asInt64.result(), nullptr);
    plain.accept(asInt64);
    EXPECT_EQ(asInt64.result(), &plain);
    // A visit to another class does not clear the earlier result. A null result therefore means
    // "no match" only if the visitor has not matched before.
    length.accept(asInt64);
    EXPECT_EQ(asInt64.result(), &plain);

    GetVisitor<Length> asLength;
    // The visit goes through a const reference, yet the result can be written to. That is valid
    // here because length itself is not const.
    const BaseType& base = length;
    base.accept(asLength);
    // Stops the test on a mismatch, since the next step writes through the pointer.
    ASSERT_EQ(asLength.result(), &length);
    *asLength.result() = Length(13);
    EXPECT_EQ(length.value(), 13);

    // For an object that is const itself, the const type argument makes the result a pointer to
    // const.
    GetVisitor<const Orientation> asOrientation;
    const Orientation orientation(2);
    orientation.accept(asOrientation);
    EXPECT_EQ(asOrientation.result(), &orientation);
    // Holds the same number as orientation but is of another class, so the earlier result must
    // stay.
    SignalStandard(2).accept(asOrientation);
    EXPECT_EQ(asOrientation.result(), &orientation);
}
