/*
 * Collects written bytes in one growing heap buffer that rawBuffer exposes. A write checks that
 * the new total fits 32 bits, lets Impl::reserve enlarge the buffer if needed, then appends.
 */
#include "DataIO/Memory/MemoryDataSink.h"

#include "Exceptions/Exceptions.h"
#include "Templates/SafeCast.h"

#include <cstdlib>
#include <cstring>

namespace Velmora {
namespace DataIO {
namespace Memory {

struct MemoryDataSink::Impl {
    VELMORA_CLASS_ALLOCATION

    Impl() : begin(nullptr), size(0), capacity(0) {}
    ~Impl() { std::free(begin); }

    unsigned char* begin;
    unsigned int size;
    unsigned int capacity;

    // Moves the bytes to a new allocation of wanted bytes, which must not be less than size. The
    // old buffer is freed only after the copy, so a failed allocation leaves the sink as it was.
    void reserve(unsigned int wanted)
    {
        unsigned char* grown = static_cast<unsigned char*>(std::malloc(wanted));
        if (grown == nullptr)
            VELMORA_THROW(BadAlloc, "Out of memory for a memory sink");
        if (size != 0)
            std::memcpy(grown, begin, size);
        std::free(begin);
        begin = grown;
        capacity = wanted;
    }
};

MemoryDataSink::MemoryDataSink() : impl_(new Impl)
{
}

MemoryDataSink::MemoryDataSink(unsigned long long size) : impl_(nullptr)
{
    unsigned int wanted = Templates::SafeCast<unsigned int, Exceptions::IOError>(size);
    Impl* impl = new Impl;
    try {
        if (wanted != 0)
            impl->reserve(wanted);
    } catch (...) {
        // The destructor does not run for a constructor that throws, so the memory is freed here.
        delete impl;
        throw;
    }
    impl_ = impl;
}

MemoryDataSink::~MemoryDataSink()
{
    delete impl_;
}

void MemoryDataSink::write(const unsigned char* buffer, unsigned long long howMuch)
{
    if (howMuch == 0)
        return;
    // Checked in two steps so that the sum cannot wrap.
    Templates::SafeCast<unsigned int, Exceptions::IOError>(howMuch);
    unsigned int total = Templates::SafeCast<unsigned int, Exceptions::IOError>(impl_->size + howMuch);
    if (impl_->capacity < total) {
        // Grows by half again at least, so many small writes stay linear.
        unsigned long long grown = impl_->capacity + impl_->capacity / 2ull;
        // A capacity of 1000 grows to 1500 for a total of 1001, but straight to 4000 for a total
        // of 4000.
        if (grown < total)
            grown = total;
        // The cap still covers total, which is known to fit 32 bits.
        if (grown > 0xffffffffull)
            grown = 0xffffffffull;
        impl_->reserve(static_cast<unsigned int>(grown));
    }
    std::memcpy(impl_->begin + impl_->size, buffer, howMuch);
    impl_->size = total;
}

unsigned long long MemoryDataSink::absoluteOffset() const
{
    return impl_->size;
}

unsigned long long MemoryDataSink::serializedSize() const
{
    return impl_->size;
}

const unsigned char* MemoryDataSink::rawBuffer() const
{
    // Decided by size, since a sink with reserved space has a buffer before it has bytes. The
    // pointer holds only until a write makes the buffer grow.
    return impl_->size == 0 ? nullptr : impl_->begin;
}

} // namespace Memory
} // namespace DataIO
} // namespace Velmora
