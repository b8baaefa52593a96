/*
 * Writes to a file through FileImpl, which does the buffering and keeps the position. Append mode
 * opens an existing file without truncating it and starts at its end; otherwise the file is
 * created or emptied. Seeking stays possible in both modes, so later writes can overwrite earlier
 * bytes.
 */
#include "DataIO/File/FileDataSink.h"

#include "DataIO/File/FileImpl.h"
#include "Templates/WideText.h"

namespace Velmora {
namespace DataIO {
namespace File {

struct FileDataSink::Impl : public FileImpl {
    VELMORA_CLASS_ALLOCATION
    Impl(const unsigned short* path, bool append, int bufferSize)
        : FileImpl(path, append ? VELMORA_W("r+b") : VELMORA_W("wb"), bufferSize)
    {
    }
};

FileDataSink::FileDataSink(const unsigned short* path, bool append, int bufferSize)
    : impl_(new Impl(path, append, bufferSize))
{
    if (append) {
        try {
            impl_->seek(impl_->remaining() + impl_->absoluteOffset());
        } catch (...) {
            // The destructor does not run when a constructor throws, so the open file must be
            // released here.
            delete impl_;
            throw;
        }
    }
}

FileDataSink::~FileDataSink()
{
    delete impl_;
}

void FileDataSink::write(const unsigned char* buffer, unsigned long long howMuch)
{
    impl_->write(buffer, howMuch);
}

unsigned long long FileDataSink::absoluteOffset() const
{
    return impl_->absoluteOffset();
}

unsigned long long FileDataSink::seek(unsigned long long position)
{
    return impl_->seek(position);
}

// Callers that need to know about failed writes must call this, since the destructor of FileImpl
// does not report them.
void FileDataSink::flush()
{
    impl_->flush();
}

} // namespace File
} // namespace DataIO
} // namespace Velmora
