/*
 * Reads from a private copy of the caller's bytes, so the caller may free or change its buffer
 * once the constructor returns. Movement goes through one position that stays between 0 and size:
 * read, skip and seek stop at the end instead of failing.
 */
#include "DataIO/Memory/MemoryDataSource.h"

#include "Exceptions/Exceptions.h"

#include <cstdlib>
#include <cstring>

namespace Velmora {
namespace DataIO {
namespace Memory {

struct MemoryDataSource::Impl {
    VELMORA_CLASS_ALLOCATION

    Impl() : bytes(nullptr), size(0), position(0) {}
    ~Impl() { std::free(bytes); }

    unsigned char* bytes;
    unsigned long long size;
    unsigned long long position;
};

MemoryDataSource::MemoryDataSource(const unsigned char* data, unsigned long long size) : impl_(new Impl)
{
    // An empty source keeps bytes null; read returns before it would use the pointer.
    if (size == 0)
        return;
    impl_->bytes = static_cast<unsigned char*>(std::malloc(size));
    if (impl_->bytes == nullptr) {
        // No destructor follows a throw from this constructor, so impl_ is freed by hand.
        delete impl_;
        VELMORA_THROW(BadAlloc, "Out of memory for a memory source");
    }
    std::memcpy(impl_->bytes, data, size);
    impl_->size = size;
}

MemoryDataSource::~MemoryDataSource()
{
    delete impl_;
}

unsigned long long MemoryDataSource::absoluteOffset() const
{
    return impl_->position;
}

bool MemoryDataSource::endOfStream() const
{
    return remaining() == 0;
}

unsigned long long MemoryDataSource::read(unsigned char* buffer, unsigned long long howMuch)
{
    unsigned long long rest = remaining();
    unsigned long long n = howMuch < rest ? howMuch : rest;
    if (n == 0)
        return 0;
    std::memcpy(buffer, impl_->bytes + impl_->position, n);
    impl_->position += n;
    return n;
}

unsigned long long MemoryDataSource::skip(unsigned long long howMuch)
{
    unsigned long long rest = remaining();
    unsigned long long n = howMuch < rest ? howMuch : rest;
    impl_->position += n;
    return n;
}

unsigned long long MemoryDataSource::remaining() const
{
    // Cannot wrap, because position does not pass size.
    return impl_->size - impl_->position;
}

void MemoryDataSource::discard()
{
    impl_->position = impl_->size;
}

unsigned long long MemoryDataSource::seek(unsigned long long position)
{
    // A position beyond the end lands on the end: with 10 bytes, seek(25) returns 10.
    impl_->position = position < impl_->size ? position : impl_->size;
    return impl_->position;
}

} // namespace Memory
} // namespace DataIO
} // namespace Velmora
