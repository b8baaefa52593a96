#include "DataIO/File/FileDataSource.h"

#include "DataIO/File/FileImpl.h"
#include "Templates/WideText.h"

namespace Velmora {
namespace DataIO {
namespace File {

namespace {
const unsigned long long SHORT_SKIP = 4096;
} // namespace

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
    return impl_->remaining() == 0;
}

unsigned long long FileDataSource::read(unsigned char* buffer, unsigned long long howMuch)
{
    return impl_->read(buffer, howMuch);
}

unsigned long long FileDataSource::skip(unsigned long long howMuch)
{
    unsigned long long start = impl_->absoluteOffset();
    unsigned long long rest = impl_->remaining();
    const unsigned long long count = howMuch < rest ? howMuch : rest;
    // A short skip (a fill item between elements) reads through the stream's
    // buffer: a seek would drop the buffer and read it again.
    if (count <= SHORT_SKIP) {
        unsigned char scratch[SHORT_SKIP];
        const unsigned long long got = impl_->read(scratch, count);
        if (got == count)
            return got;
    }
    // Clamped before adding, so that no sum wraps.
    return impl_->seek(start + count) - start;
}

unsigned long long FileDataSource::remaining() const
{
    return impl_->remaining();
}

void FileDataSource::discard()
{
    impl_->seek(impl_->absoluteOffset() + impl_->remaining());
}

unsigned long long FileDataSource::seek(unsigned long long position)
{
    // Staying put keeps the stream's buffer.
    if (position == impl_->absoluteOffset())
        return position;
    return impl_->seek(position);
}

} // namespace File
} // namespace DataIO
} // namespace Velmora
