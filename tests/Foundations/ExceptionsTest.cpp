/*
 * Throws exception classes and checks their numeric codes, their messages and the text that what()
 * builds from class name, file, line and message. A table drives the checks shared by the classes;
 * the other tests cover when that text is composed, wide characters, assertion messages and the
 * data bytes carried by InvalidLength.
 */
#include "Exceptions/Exceptions.h"
#include "Templates/WideText.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Velmora::Exceptions;
using VelmoraTest::N;
using VelmoraTest::W;

namespace {

// The std::function lets rows that throw different types share one array.
struct Case {
    const char* name;
    int code;
    std::function<void()> raise;
};

#define CASE(Class, Code)                                                                          \
    Case { #Class, Code, [] { throw Class("boom", "file.cpp", 7); } }

// Codes have gaps, such as 11 and 20, so they are written out and can't be derived from a row's
// position.
const Case cases[] = {
    CASE(BadAlloc, 2),           CASE(BrokenLink, 3),
    CASE(IndexOutOfBounds, 4),   CASE(InvalidChange, 5),
    CASE(InvalidElement, 6),     CASE(InvalidElementLength, 7),
    CASE(InvalidFormat, 8),      CASE(InvalidID, 9),
    CASE(InvalidIndexSegment, 10), CASE(InvalidPosition, 12),
    CASE(InvalidLocalTag, 13),   CASE(InvalidKey, 14),
    CASE(InvalidMetaAttribute, 15), CASE(InvalidValue, 16),
    CASE(AlreadySet, 17),        CASE(InvalidMetadataSet, 18),
    CASE(InvalidMetaElement, 19), CASE(InvalidPartitionKind, 21),
    CASE(InvalidPartitionStatus, 22), CASE(InvalidStructure, 23),
    CASE(KeyNotFound, 24),       CASE(IOError, 26),
    CASE(LocalTagNotFound, 27),  CASE(MetadataSetReferenceNotAllowed, 28),
    CASE(NoFactory, 29),         CASE(NotEnoughData, 30),
    CASE(NotFound, 31),          CASE(NotFoundInPrimer, 32),
    CASE(UniversalLabelCollision, 34), CASE(InvalidLabel, 35),
    CASE(NotImplemented, 37),    CASE(InvalidLength, 39),
    CASE(InvalidType, 40),       CASE(OSError, 41),
    CASE(OperationNotAllowed, 42), CASE(InvalidState, 43),
};

} // namespace

TEST(Exceptions, EveryClassHasItsCodeAndWhatText)
{
    // Adding or removing a row means changing this number too.
    ASSERT_EQ(sizeof(cases) / sizeof(cases[0]), 36u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.raise();
            FAIL() << "nothing thrown";
        } catch (const BaseException& e) {
            // The exception is caught as BaseException, so this call has to reach the override of
            // the thrown class.
            EXPECT_EQ(e.errorCode(), c.code);
            EXPECT_EQ(N(e.message()), "boom");
            EXPECT_EQ(N(e.what()), std::string("Exception 'Velmora::Exceptions::") + c.name +
                                       "' (file.cpp:7): boom");
        }
    }
}

TEST(Exceptions, WhatIsComposedOnceAndCopied)
{
    InvalidValue e("m", "a.cpp", 1);
    std::string first = N(e.what());
    e.lineNumber(99);
    EXPECT_EQ(e.lineNumber(), 99);
    EXPECT_EQ(N(e.what()), first);
    InvalidValue copy(e);
    EXPECT_EQ(N(copy.what()), first);
}

TEST(Exceptions, WideMessageKeepsUnitsAbove255)
{
    // The euro sign is U+20AC, a unit that doesn't fit in one byte; narrowing the message anywhere
    // on the way would lose it.
    auto text = W("caf\xC3\xA9 \xE2\x82\xAC");
    InvalidFormat e(text.c_str(), "f", 3);
    EXPECT_EQ(Velmora::Templates::wstring(e.message()), text);
    EXPECT_EQ(N(e.what()), "Exception 'Velmora::Exceptions::InvalidFormat' (f:3): caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(Exceptions, AssertionMessageForms)
{
    try {
        // The message becomes the condition, a colon and the given text. No bytes are attached
        // this way, hence the null pointer and zero length below.
        throwAssertionFailure<InvalidLength>("berLength <= 9", "Invalid BER size", "x.cpp", 5);
    } catch (const InvalidLength& e) {
        EXPECT_EQ(N(e.message()), "berLength <= 9: Invalid BER size");
        EXPECT_EQ(e.readData(), nullptr);
        EXPECT_EQ(e.readDataLength(), 0u);
    }
    try {
        throwAssertionFailure<InvalidValue>("a == b", VELMORA_W("wide \u20ac"), "x.cpp", 6);
    } catch (const InvalidValue& e) {
        EXPECT_EQ(N(e.message()), "a == b: wide \xE2\x82\xAC");
    }
    try {
        int x = 3;
        // The macro supplies the condition's source text and its own line number, so only a line
        // above 0 is expected.
        VELMORA_ASSERT(NotFound, x == 4, "no four");
    } catch (const NotFound& e) {
        EXPECT_EQ(N(e.message()), "x == 4: no four");
        EXPECT_GT(e.lineNumber(), 0);
    }
}

TEST(Exceptions, EmptyMessageEndsWhatAfterColon)
{
    // Uses the base constructor that takes no message, and overrides just errorCode() to be
    // instantiable.
    struct Bare : BaseException {
        Bare() : BaseException("z.cpp", 2) {}
        int errorCode() const override { return 0; }
    } e;
    std::string what = N(e.what());
    EXPECT_EQ(what.substr(what.size() - 3), "): ");
}

TEST(Exceptions, InvalidLengthPayloadIsCopied)
{
    const unsigned char bytes[] = {1, 2, 3};
    auto e = std::make_unique<InvalidLength>(bytes, 3, "short", "f", 1);
    InvalidLength copy(*e);
    // The original is destroyed before the copy is read, so a copy that merely shared the bytes
    // would be left with a dangling pointer.
    e.reset();
    ASSERT_EQ(copy.readDataLength(), 3u);
    EXPECT_EQ(copy.readData()[2], 3);
    // A length of 0 gives a null payload even though a valid pointer was passed.
    InvalidLength empty(bytes, 0, "none", "f", 1);
    EXPECT_EQ(empty.readData(), nullptr);
    EXPECT_EQ(copy.errorCode(), 39);
}
