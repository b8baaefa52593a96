/*
 * Holds UTF-16 text as a vector of bytes, which is what gets serialized, compared and measured.
 * The 16-bit units are only a cache that value() derives from those bytes on first use. Code that
 * changes the bytes of an existing object must therefore clear or replace the units as well. Sizes
 * returned as 16-bit numbers pass through count16, while serialize works with the full length of
 * the vector.
 */
#include "Types/UTF16String.h"

#include "DataIO/DataSink.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Value.h"
#include "Templates/Containers.h"
#include "Templates/SafeCast.h"
#include "Types/Detail/ReadBytes.h"
#include "Types/Visitors/NonConstVisitor.h"
#include "Types/Visitors/Visitor.h"

#include <algorithm>
#include <cstring>

namespace Velmora {
namespace Types {

struct UTF16String::Impl {
    VELMORA_CLASS_ALLOCATION

    // Code units high byte first, as read or built.
    Templates::vector<unsigned char> bytes;
    // The decoded units and a zero unit; empty until value() needs them.
    Templates::vector<unsigned short> units;
};

namespace {

unsigned short count16(unsigned long long n)
{
    return Templates::SafeCast<unsigned short, Exceptions::InvalidLength>(n);
}

// The index counts code units, not bytes, so the caller must keep 2 * i + 1 inside the buffer.
unsigned short unitAt(const unsigned char* bytes, unsigned long long i, bool swapped)
{
    unsigned char high = bytes[2 * i];
    unsigned char low = bytes[2 * i + 1];
    if (swapped)
        std::swap(high, low);
    return static_cast<unsigned short>(high << 8 | low);
}

} // namespace

UTF16String::UTF16String(const unsigned short* text) : impl_(new Impl)
{
    std::size_t n = 0;
    while (text[n] != 0)
        ++n;
    impl_->bytes.reserve(2 * (n + 1));
    // The loop includes index n, so the terminating zero is stored too: "A" becomes 00 41 00 00.
    for (std::size_t i = 0; i <= n; ++i) {
        impl_->bytes.push_back(static_cast<unsigned char>(text[i] >> 8));
        impl_->bytes.push_back(static_cast<unsigned char>(text[i] & 0xff));
    }
}

UTF16String::UTF16String(KLV::Value& source) : impl_(new Impl)
{
    // The destructor does not run for an object whose constructor throws, so impl_ has to be freed
    // here before the exception goes on.
    try {
        unsigned int n = Templates::SafeCast<unsigned int, Exceptions::InvalidLength>(source.remaining());
        if (n % 2 != 0)
            Exceptions::throwAssertionFailure<Exceptions::InvalidLength>(
                "source.remaining () % sizeof (Platform::UInt16) == 0",
                "UTF-16 data must have a even number of bytes.", __FILE__, __LINE__);
        Detail::readBytes(source, n, impl_->bytes);
    } catch (...) {
        delete impl_;
        throw;
    }
}

UTF16String::UTF16String(const UTF16String& other) : SimpleDataType(other), impl_(new Impl(*other.impl_)) {}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    // Bytes and cached units are copied together, so a cache filled earlier for the old text
    // cannot survive the assignment.
    if (this != &other)
        *impl_ = *other.impl_;
    return *this;
}

UTF16String::~UTF16String()
{
    delete impl_;
}

void UTF16String::accept(Visitors::NonConstVisitor& visitor)
{
    visitor.visit(*this);
}

void UTF16String::accept(Visitors::Visitor& visitor) const
{
    visitor.visit(*this);
}

void UTF16String::serialize(DataIO::DataSink& sink) const
{
    sink.write(rawBuffer(), impl_->bytes.size());
}

const unsigned char* UTF16String::rawBuffer() const
{
    return impl_->bytes.empty() ? nullptr : impl_->bytes.data();
}

unsigned short UTF16String::serializedSize() const
{
    return count16(impl_->bytes.size());
}

Templates::auto_ptr<SimpleDataType> UTF16String::clone() const
{
    return Templates::auto_ptr<SimpleDataType>(new UTF16String(*this));
}

const unsigned short* UTF16String::value() const
{
    Templates::vector<unsigned short>& units = impl_->units;
    if (units.empty()) {
        const unsigned long long pairs = impl_->bytes.size() / 2;
        // The extra zero unit terminates the result and also keeps the vector non-empty when there
        // are no bytes, so that empty() can only mean "not decoded yet".
        units.assign(pairs + 1, 0);
        for (unsigned long long i = 0; i < pairs; ++i)
            units[i] = unitAt(impl_->bytes.data(), i, false);
    }
    return units.data();
}

// Counts characters up to the first zero unit, taking a surrogate pair as one: D83D DE00 0041 0000
// gives 2. The byte order matters because the surrogate range is tested on the high byte's value.
// A leading mark is counted like any other unit, so ff fe 41 00 also gives 2.
unsigned short UTF16String::stringLength() const
{
    const unsigned char* bytes = impl_->bytes.data();
    const unsigned long long pairs = impl_->bytes.size() / 2;
    // A mark written low byte first means every unit is.
    const bool swapped = pairs > 0 && bytes[0] == 0xff && bytes[1] == 0xfe;
    unsigned long long count = 0;
    for (unsigned long long i = 0; i < pairs; ++i) {
        unsigned short unit = unitAt(bytes, i, swapped);
        if (unit == 0)
            break;
        // A high surrogate takes the unit after it along, unless that unit
        // ends the string.
        if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < pairs && unitAt(bytes, i + 1, swapped) != 0)
            ++i;
        ++count;
    }
    return count16(count);
}

unsigned short UTF16String::size() const
{
    return serializedSize();
}

bool operator==(const UTF16String& a, const UTF16String& b)
{
    // Stored terminators take part in the comparison: a string built from the text "A" differs
    // from one read from just 00 41.
    return a.impl_->bytes == b.impl_->bytes;
}

bool operator<(const UTF16String& a, const UTF16String& b)
{
    const Templates::vector<unsigned char>& x = a.impl_->bytes;
    const Templates::vector<unsigned char>& y = b.impl_->bytes;
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

} // namespace Types
} // namespace Velmora
