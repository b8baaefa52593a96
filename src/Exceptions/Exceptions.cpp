/*
 * Keeps an exception's message, file name and line behind a pointer, with the text as 16-bit
 * units, and builds the full description when what is first called. InvalidLength adds its own
 * copy of the bytes that were read. Copying duplicates this state, so no two exceptions share it.
 * The Detail functions join a condition and a message into one text.
 */
#include "Exceptions/Exceptions.h"

#include "Platform/Portability.h"

#include <cxxabi.h>
#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>

namespace Velmora {
namespace Exceptions {

namespace {

using WText = std::basic_string<unsigned short>;

WText widen(const char* text)
{
    Templates::wstring w = Platform::stringToWstring(text ? text : "");
    return WText(w.begin(), w.end());
}

// Turns each byte into one unit without decoding, so it suits ASCII only. Messages and file names
// go through widen instead.
WText widenAscii(const std::string& text)
{
    return WText(text.begin(), text.end());
}

std::string demangledName(const std::type_info& type)
{
    int status = 0;
    // The demangler allocates the name with malloc, hence the free below. If it fails, the raw
    // type name is used, and freeing the null pointer does nothing.
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string result = (status == 0 && name) ? name : type.name();
    std::free(name);
    return result;
}

} // namespace

struct BaseException::Impl {
    WText message;
    WText filename;
    int lineNumber = 0;
    // Empty until what has built it; kept so that the pointer what returns outlives the call.
    WText whatText;
};

// The fields are filled before the object takes them, so a failure while
// filling them leaks nothing.
BaseException::BaseException(const char* message, const char* file, int line)
    : impl_(new Impl{widen(message), widen(file), line, WText()})
{
}

BaseException::BaseException(const unsigned short* message, const char* file, int line)
    : impl_(new Impl{message ? WText(message) : WText(), widen(file), line, WText()})
{
}

BaseException::BaseException(const char* file, int line) : impl_(new Impl{WText(), widen(file), line, WText()}) {}

BaseException::BaseException(const BaseException& other) : impl_(new Impl(*other.impl_)) {}

BaseException& BaseException::operator=(const BaseException& other)
{
    if (this != &other)
        *impl_ = *other.impl_;
    return *this;
}

BaseException::~BaseException()
{
    delete impl_;
}

const unsigned short* BaseException::message() const
{
    return impl_->message.c_str();
}

const unsigned short* BaseException::what() const
{
    if (!impl_->whatText.empty())
        return impl_->whatText.c_str();
    try {
        WText text = widenAscii("Exception '");
        text += widenAscii(demangledName(typeid(*this)));
        text += widenAscii("' (");
        text += impl_->filename;
        text += widenAscii(":" + std::to_string(impl_->lineNumber) + "): ");
        text += impl_->message;
        // Swapped in only when complete, so a failure halfway leaves the cached text empty and the
        // next call tries again.
        impl_->whatText.swap(text);
    } catch (...) {
        // Out of memory: return what there is.
    }
    return impl_->whatText.c_str();
}

const unsigned short* BaseException::filename() const
{
    return impl_->filename.c_str();
}

void BaseException::filename(const char* file)
{
    impl_->filename = widen(file);
}

int BaseException::lineNumber() const
{
    return impl_->lineNumber;
}

void BaseException::lineNumber(int line)
{
    impl_->lineNumber = line;
}

struct InvalidLength::Payload {
    std::basic_string<unsigned char> bytes;
};

InvalidLength::InvalidLength(const char* message, const char* file, int line)
    : BaseException(message, file, line), payload_(new Payload)
{
}

// Copies the bytes, so the caller's buffer may go away. A null pointer or a size of 0 stores
// nothing.
InvalidLength::InvalidLength(const unsigned char* data, unsigned long long size,
                             const char* message, const char* file, int line)
    : BaseException(message, file, line),
      payload_(new Payload{data && size ? std::basic_string<unsigned char>(data, static_cast<size_t>(size))
                                        : std::basic_string<unsigned char>()})
{
}

InvalidLength::InvalidLength(const InvalidLength& other)
    : BaseException(other), payload_(new Payload(*other.payload_))
{
}

InvalidLength& InvalidLength::operator=(const InvalidLength& other)
{
    BaseException::operator=(other);
    if (this != &other)
        *payload_ = *other.payload_;
    return *this;
}

InvalidLength::~InvalidLength()
{
    delete payload_;
}

const unsigned char* InvalidLength::readData() const
{
    // Null when no bytes were stored. Otherwise the pointer belongs to this exception and ends
    // with it.
    return payload_->bytes.empty() ? nullptr : payload_->bytes.data();
}

unsigned long long InvalidLength::readDataLength() const
{
    return payload_->bytes.size();
}

namespace Detail {

// Null arguments count as empty text, but the separator stays: "size > 0" with a null message
// gives "size > 0: ".
std::string joinNarrow(const char* condition, const char* message)
{
    std::string s = condition ? condition : "";
    s += ": ";
    s += message ? message : "";
    return s;
}

// The 16-bit message is appended as it is; only the condition needs widening.
std::basic_string<unsigned short> joinWide(const char* condition, const unsigned short* message)
{
    WText s = widen(condition);
    s += widenAscii(": ");
    if (message)
        s += message;
    return s;
}

} // namespace Detail

} // namespace Exceptions
} // namespace Velmora
