/*
 * Gives a bounded view of one value inside a shared source. It keeps no position of its own:
 * remaining() works from the source's current offset, so reads made directly on the source count
 * as well. read() and skip() are clipped to what remains.
 */
#include "KLV/Value.h"

#include "Exceptions/Exceptions.h"
#include "KLV/Value_impl.h"

#include <cstdio>
#include <limits>

namespace Velmora {
namespace KLV {

Value::Value(DataIO::DataSource& source, unsigned long long length) : impl_(nullptr)
{
    unsigned long long start = source.absoluteOffset();
    // remaining() works with the end offset: it must exist.
    if (length > std::numeric_limits<unsigned long long>::max() - start) {
        char message[160];
        std::snprintf(message, sizeof message, "Value length 0x%llx at offset 0x%llx ends past the largest offset",
                      length, start);
        VELMORA_THROW(InvalidLength, message);
    }
    impl_ = new Impl(source, length, start);
}

Value::~Value()
{
    // Keeps the source on the next triplet; a failing source must not take
    // the process down from a destructor.
    try {
        // Asked inside the try block because the source may throw here as well as in skip().
        unsigned long long rest = remaining();
        if (rest != 0)
            impl_->source.skip(rest);
    } catch (...) {
    }
    delete impl_;
}

unsigned long long Value::absoluteOffset() const
{
    return impl_->source.absoluteOffset();
}

bool Value::endOfStream() const
{
    return remaining() == 0;
}

unsigned long long Value::read(unsigned char* buffer, unsigned long long howMuch)
{
    unsigned long long rest = remaining();
    // May return fewer bytes than asked for, and asks the source for 0 at the end of the value.
    return impl_->source.read(buffer, howMuch < rest ? howMuch : rest);
}

unsigned long long Value::skip(unsigned long long howMuch)
{
    unsigned long long rest = remaining();
    return impl_->source.skip(howMuch < rest ? howMuch : rest);
}

unsigned long long Value::remaining() const
{
    unsigned long long end = impl_->start + impl_->totalLength;
    unsigned long long position = impl_->source.absoluteOffset();
    // A source already past the end gives 0 instead of wrapping: with start 100 and length 20,
    // position 105 leaves 15 and position 130 leaves 0.
    return position >= end ? 0 : end - position;
}

void Value::discard()
{
    impl_->source.skip(remaining());
}

unsigned long long Value::totalLength() const
{
    return impl_->totalLength;
}

void Value::readValue(unsigned char* buffer, unsigned long long howMuch)
{
    unsigned long long done = 0;
    while (done < howMuch) {
        // One read may fall short, so it repeats; 0 bytes means no progress and ends in the
        // exception.
        unsigned long long n = read(buffer + done, howMuch - done);
        if (n == 0)
            throw Exceptions::InvalidLength(buffer, done, "Invalid data size in Value", __FILE__, __LINE__);
        done += n;
    }
}

} // namespace KLV
} // namespace Velmora
