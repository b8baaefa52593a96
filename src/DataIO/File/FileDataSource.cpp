/*
 * Reads a file through FileImpl, which holds the position, the buffer and the length taken at
 * opening. Skip, discard and seek only change the position within that length and read nothing,
 * while a system error during a read is thrown as an IOError.
 */
#include "DataIO/File/FileDataSource.h"

#include "DataIO/File/FileImpl.h"
#include "Templates/WideText.h"

namespace Velmora {
namespace DataIO {
namespace File {

struct FileDataSource::Impl : public FileImpl {
    VELMORA_CLASS_ALLOCATION
    Impl(const unsigned short* path, int bufferSize) : FileImpl(path, VELMORA_W("rb"), bufferSize) {}
};

FileDataSource::FileDataSource(const unsigned short* path, int bufferSize) : impl_(new Impl(path, bufferSize))
{
}

FileDataSource::~FileDataSource()
{
    delete impl_;
}

unsigned long long FileDataSource::absoluteOffset() const
{
    return impl_->absoluteOffset();
}

bool FileDataSource::endOfStream() const
{
    // This turns true as soon as the last byte is consumed, without a further read that returns
    // nothing.
    return impl_->remaining() == 0;
}

unsigned long long FileDataSource::read(unsigned char* buffer, unsigned long long howMuch)
{
    return impl_->read(buffer, howMuch);
}

// The result is the distance really moved: skipping 100 with 30 bytes left returns 30.
unsigned long long FileDataSource::skip(unsigned long long howMuch)
{
    unsigned long long start = impl_->absoluteOffset();
    // Clamped before adding, so that no sum wraps; a seek keeps the buffer.
    return impl_->seek(start + (howMuch < impl_->remaining() ? howMuch : impl_->remaining())) - start;
}

unsigned long long FileDataSource::remaining() const
{
    return impl_->remaining();
}

void FileDataSource::discard()
{
    impl_->seek(impl_->absoluteOffset() + impl_->remaining());
}

// A position past the end is cut to the file length, so callers should check the returned value.
unsigned long long FileDataSource::seek(unsigned long long position)
{
    return impl_->seek(position);
}

} // namespace File
} // namespace DataIO
} // namespace Velmora
