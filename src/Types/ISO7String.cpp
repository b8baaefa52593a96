/*
 * Holds a zero-terminated 8-bit string that keeps its serialized form exactly as it was read. The
 * array always ends in a zero byte, while a separate count records how much of it belongs to the
 * serialized value. Writing uses that count; text access and comparison stop at the first zero.
 */
#include "Types/ISO7String.h"

#include "DataIO/DataSink.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Value.h"
#include "Templates/Containers.h"
#include "Templates/SafeCast.h"
#include "Types/Detail/ReadBytes.h"
#include "Types/Visitors/NonConstVisitor.h"
#include "Types/Visitors/Visitor.h"

#include <cstring>

namespace Velmora {
namespace Types {

// One array holds the serialized bytes and, where they do not end in a zero
// byte, one zero byte more: so it is the text as well.
struct ISO7String::Impl {
    VELMORA_CLASS_ALLOCATION

    Templates::vector<unsigned char> bytes;
    // Equals bytes.size(), or one less when a terminator was added.
    unsigned long long serialized;

    Impl() : serialized(0) {}

    void terminate()
    {
        // Must be taken before the push_back, or the added zero would be serialized. Read bytes
        // "abc" give 3 with four stored; an empty value gives 0 with one stored.
        serialized = bytes.size();
        if (bytes.empty() || bytes.back() != 0)
            bytes.push_back(0);
    }

    const char* text() const { return reinterpret_cast<const char*>(bytes.data()); }
};

namespace {

unsigned short count16(unsigned long long n)
{
    return Templates::SafeCast<unsigned short, Exceptions::InvalidLength>(n);
}

} // namespace

// The terminator counts as part of the value here: "abc" serializes as 4 bytes. text must not be
// null.
ISO7String::ISO7String(const char* text) : impl_(new Impl)
{
    std::size_t n = std::strlen(text);
    impl_->bytes.assign(text, text + n + 1);
    impl_->serialized = n + 1;
}

ISO7String::ISO7String(KLV::Value& value) : impl_(new Impl)
{
    try {
        Detail::readRemaining(value, impl_->bytes);
    } catch (...) {
        // The destructor does not run after a throwing constructor, so impl_ is freed here.
        delete impl_;
        throw;
    }
    impl_->terminate();
}

ISO7String::ISO7String(const ISO7String& other) : SimpleDataType(other), impl_(new Impl(*other.impl_)) {}

ISO7String& ISO7String::operator=(const ISO7String& other)
{
    if (this != &other)
        *impl_ = *other.impl_;
    return *this;
}

ISO7String::~ISO7String()
{
    delete impl_;
}

void ISO7String::accept(Visitors::NonConstVisitor& visitor)
{
    visitor.visit(*this);
}

void ISO7String::accept(Visitors::Visitor& visitor) const
{
    visitor.visit(*this);
}

void ISO7String::serialize(DataIO::DataSink& sink) const
{
    sink.write(impl_->bytes.data(), impl_->serialized);
}

// Never null, even for an empty value, because the terminator is always present.
const unsigned char* ISO7String::rawBuffer() const
{
    return impl_->bytes.data();
}

unsigned short ISO7String::serializedSize() const
{
    return count16(impl_->serialized);
}

Templates::auto_ptr<SimpleDataType> ISO7String::clone() const
{
    return Templates::auto_ptr<SimpleDataType>(new ISO7String(*this));
}

const char* ISO7String::value() const
{
    return impl_->text();
}

// Counts up to the first zero, so padding is left out: "ab" followed by two zeros gives 2, where
// size() gives 3.
unsigned short ISO7String::stringLength() const
{
    return count16(std::strlen(impl_->text()));
}

unsigned short ISO7String::size() const
{
    // An empty value has no terminator to leave out: 0 - 1 wraps to 65535.
    if (impl_->serialized == 0)
        return 0xffff;
    return count16(impl_->serialized - 1);
}

// Compares text, not stored bytes: "abc" with and without a serialized terminator are equal,
// though their serialized sizes differ.
bool operator==(const ISO7String& a, const ISO7String& b)
{
    return std::strcmp(a.value(), b.value()) == 0;
}

bool operator<(const ISO7String& a, const ISO7String& b)
{
    return std::strcmp(a.value(), b.value()) < 0;
}

} // namespace Types
} // namespace Velmora
