// The exception classes: the only error channel of the library.
#pragma once

#include <string>

namespace Velmora {
namespace Exceptions {

// Carries an error as an exception object holding a message, a source position and a numeric code.
// The abstract base keeps the text and position, a macro stamps out the plain classes with their
// codes, and one class written by hand adds a data payload. Throw sites go through two macros that
// supply the file and line; the asserting one passes through a function template that joins the
// condition's text to the message before it constructs the exception. The base does not derive
// from std::exception, so a handler for that type does not catch these errors.
class BaseException {
public:
    // Narrow and 16-bit messages are both accepted, but the getters return 16-bit units only, so
    // narrow text has to be converted.
    BaseException(const char* message, const char* file, int line);
    BaseException(const unsigned short* message, const char* file, int line);
    BaseException(const char* file, int line);
    // Declared because the state sits behind a raw pointer, which a memberwise copy would share
    // between two objects. Declaring the copies also suppresses implicit moves, so throwing from
    // an existing object copies it.
    BaseException(const BaseException& other);
    BaseException& operator=(const BaseException& other);

    virtual ~BaseException();
    virtual const unsigned short* message() const;
    virtual const unsigned short* what() const;
    // Lets a handler that holds only a base reference tell the classes apart. Being pure, it also
    // makes the base abstract: it cannot be thrown itself or caught by value.
    virtual int errorCode() const = 0;

    const unsigned short* filename() const;
    void filename(const char* file);
    int lineNumber() const;
    void lineNumber(int line);

private:
    struct Impl;
    Impl* impl_;
};

// Defines CODE for compile-time use and errorCode() for the same number through a base reference.
// The expansion ends with its own semicolon, so the uses below carry none.
#define VELMORA_DECLARE_EXCEPTION(Name, Code)                                                      \
    class Name : public BaseException {                                                            \
    public:                                                                                        \
        static constexpr int CODE = Code;                                                          \
        Name(const char* message, const char* file, int line) : BaseException(message, file, line) \
        {                                                                                          \
        }                                                                                          \
        Name(const unsigned short* message, const char* file, int line)                            \
            : BaseException(message, file, line)                                                   \
        {                                                                                          \
        }                                                                                          \
        int errorCode() const override { return Code; }                                           \
    };

// The codes must stay distinct, since errorCode() identifies the class. The sequence has gaps; 39
// is not free, as InvalidLength uses it.
VELMORA_DECLARE_EXCEPTION(BadAlloc, 2)
VELMORA_DECLARE_EXCEPTION(BrokenLink, 3)
VELMORA_DECLARE_EXCEPTION(IndexOutOfBounds, 4)
VELMORA_DECLARE_EXCEPTION(InvalidChange, 5)
VELMORA_DECLARE_EXCEPTION(InvalidElement, 6)
VELMORA_DECLARE_EXCEPTION(InvalidElementLength, 7)
VELMORA_DECLARE_EXCEPTION(InvalidFormat, 8)
VELMORA_DECLARE_EXCEPTION(InvalidID, 9)
VELMORA_DECLARE_EXCEPTION(InvalidIndexSegment, 10)
VELMORA_DECLARE_EXCEPTION(InvalidPosition, 12)
VELMORA_DECLARE_EXCEPTION(InvalidLocalTag, 13)
VELMORA_DECLARE_EXCEPTION(InvalidKey, 14)
VELMORA_DECLARE_EXCEPTION(InvalidMetaAttribute, 15)
VELMORA_DECLARE_EXCEPTION(InvalidValue, 16)
VELMORA_DECLARE_EXCEPTION(AlreadySet, 17)
VELMORA_DECLARE_EXCEPTION(InvalidMetadataSet, 18)
VELMORA_DECLARE_EXCEPTION(InvalidMetaElement, 19)
VELMORA_DECLARE_EXCEPTION(InvalidPartitionKind, 21)
VELMORA_DECLARE_EXCEPTION(InvalidPartitionStatus, 22)
VELMORA_DECLARE_EXCEPTION(InvalidStructure, 23)
VELMORA_DECLARE_EXCEPTION(KeyNotFound, 24)
VELMORA_DECLARE_EXCEPTION(IOError, 26)
VELMORA_DECLARE_EXCEPTION(LocalTagNotFound, 27)
VELMORA_DECLARE_EXCEPTION(MetadataSetReferenceNotAllowed, 28)
VELMORA_DECLARE_EXCEPTION(NoFactory, 29)
VELMORA_DECLARE_EXCEPTION(NotEnoughData, 30)
VELMORA_DECLARE_EXCEPTION(NotFound, 31)
VELMORA_DECLARE_EXCEPTION(NotFoundInPrimer, 32)
VELMORA_DECLARE_EXCEPTION(UniversalLabelCollision, 34)
VELMORA_DECLARE_EXCEPTION(InvalidLabel, 35)
VELMORA_DECLARE_EXCEPTION(NotImplemented, 37)
VELMORA_DECLARE_EXCEPTION(InvalidType, 40)
VELMORA_DECLARE_EXCEPTION(OSError, 41)
VELMORA_DECLARE_EXCEPTION(OperationNotAllowed, 42)
VELMORA_DECLARE_EXCEPTION(InvalidState, 43)

#undef VELMORA_DECLARE_EXCEPTION

// Carries a copy of the bytes the thrower had read when a length did not
// match the data.
class InvalidLength : public BaseException {
public:
    // Chosen by hand outside the macro list, so a new entry there must not take 39.
    static constexpr int CODE = 39;
    // There is no constructor for a 16-bit message here, so the throw macros compile with this
    // class only when given narrow text.
    InvalidLength(const char* message, const char* file, int line);
    InvalidLength(const unsigned char* data, unsigned long long size, const char* message,
                  const char* file, int line);
    // The payload pointer needs the same explicit copying as the base's state.
    InvalidLength(const InvalidLength& other);
    InvalidLength& operator=(const InvalidLength& other);
    ~InvalidLength() override;

    const unsigned char* readData() const;
    unsigned long long readDataLength() const;
    int errorCode() const override { return CODE; }

private:
    struct Payload;
    Payload* payload_;
};

namespace Detail {
// condition + ": " + message, as narrow text and as wide text.
std::string joinNarrow(const char* condition, const char* message);
// The condition arrives as narrow text even here, because the preprocessor produces it, and must
// be widened before joining.
std::basic_string<unsigned short> joinWide(const char* condition, const unsigned short* message);
} // namespace Detail

// Throws E with the message condition + ": " + message.
template <typename E>
[[noreturn]] void throwAssertionFailure(const char* condition, const char* message,
                                        const char* file, int line)
{
    // The joined string is a temporary that lives until the throw expression ends, so the pointer
    // is valid only while the exception is being constructed.
    throw E(Detail::joinNarrow(condition, message).c_str(), file, line);
}

// Overload resolution on the message type picks this version, so one macro serves both kinds of
// text.
template <typename E>
[[noreturn]] void throwAssertionFailure(const char* condition, const unsigned short* message,
                                        const char* file, int line)
{
    throw E(Detail::joinWide(condition, message).c_str(), file, line);
}

} // namespace Exceptions
} // namespace Velmora

// Throw sites: each passes its own file and line.
#define VELMORA_THROW(Class, message)                                                              \
    throw ::Velmora::Exceptions::Class((message), __FILE__, __LINE__)

// The condition is evaluated once, in all builds, and the message only on failure. For example,
// (InvalidValue, n > 0, "empty") with n = 0 throws InvalidValue with "n > 0: empty". A condition
// with a comma outside parentheses must be wrapped in parentheses, or it splits into two macro
// arguments. The do-while form makes the macro one statement, usable before an else.
#define VELMORA_ASSERT(Class, condition, message)                                                  \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::Velmora::Exceptions::throwAssertionFailure<::Velmora::Exceptions::Class>(            \
                #condition, (message), __FILE__, __LINE__);                                        \
    } while (0)
