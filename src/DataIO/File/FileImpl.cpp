#include "DataIO/File/FileImpl.h"
#include "Platform/Memory.h"

#include "Exceptions/Exceptions.h"
#include "Platform/Portability.h"
#include "Templates/WideText.h"

#include <cerrno>

namespace Velmora {
namespace DataIO {
namespace File {

namespace {

enum LastTransfer { NONE, READ, WRITE };

Templates::wstring withPath(const unsigned short* text, const unsigned short* path)
{
    Templates::wstring message(text);
    message += path;
    message += VELMORA_W("'. ");
    message += Platform::lastErrorMessage();
    return message;
}

Templates::wstring withLastError(const unsigned short* text)
{
    Templates::wstring message(text);
    message += Platform::lastErrorMessage();
    return message;
}

} // namespace

FileImpl::FileImpl(const unsigned short* path, const unsigned short* mode, int bufferSize)
    : position_(0), file_(nullptr), length_(0), writing_(false), buffer_(nullptr), bufferSize_(0)
{
    file_ = Platform::fopen(path, mode);
    VELMORA_ASSERT(IOError, file_ != 0, withPath(VELMORA_W("Error opening: '"), path).c_str());
    try {
        long long sizeResult = Platform::getFileSize(file_);
        VELMORA_ASSERT(IOError, sizeResult != -1L, withPath(VELMORA_W("Error getting file length: '"), path).c_str());
        length_ = static_cast<unsigned long long>(sizeResult);
        if (bufferSize == 0)
            VELMORA_ASSERT(InvalidValue, ::setvbuf (file_, 0, _IONBF, 0) == 0,
                           withPath(VELMORA_W("Error setting buffering mode in file: '"), path).c_str());
        else if (bufferSize > 0) {
            bufferSize_ = static_cast<unsigned long long>(bufferSize);
            buffer_ = static_cast<char*>(Platform::malloc_alloc::allocate(bufferSize_));
            VELMORA_ASSERT(InvalidValue, ::setvbuf (file_, buffer_, _IOFBF, bufferSize) == 0,
                           withPath(VELMORA_W("Error setting buffering mode in file: '"), path).c_str());
        }
    } catch (...) {
        std::fclose(file_);
        releaseBuffer();
        throw;
    }
}

FileImpl::~FileImpl()
{
    // Nothing can be reported from here: flush is where write errors show.
    std::fclose(file_);
    releaseBuffer();
}

void FileImpl::releaseBuffer()
{
    if (buffer_ != nullptr)
        Platform::malloc_alloc::deallocate(buffer_, bufferSize_);
    buffer_ = nullptr;
}

void FileImpl::restore()
{
    // The runtime stream may have moved or flagged an error: later calls
    // must continue at position_ and not see a stale error.
    std::clearerr(file_);
    Platform::fileSeek(file_, static_cast<long long>(position_));
    std::clearerr(file_);
    writing_ = false;
}

unsigned long long FileImpl::read(unsigned char* buffer, unsigned long long howMuch)
{
    unsigned long long rest = remaining();
    unsigned long long count = howMuch < rest ? howMuch : rest;
    if (count == 0)
        return 0;
    // Switching from writing to reading needs a seek.
    if (writing_) {
        if (!Platform::fileSeek(file_, static_cast<long long>(position_))) {
            Templates::wstring message = withLastError(VELMORA_W("Error reading from file. "));
            restore();
            VELMORA_THROW(IOError, message.c_str());
        }
        writing_ = false;
    }
    unsigned long long n = std::fread(buffer, 1, count, file_);
    if (n < count && std::ferror(file_)) {
        Templates::wstring message = withLastError(VELMORA_W("Error reading from file. "));
        restore();
        VELMORA_THROW(IOError, message.c_str());
    }
    position_ += n;
    return n;
}

void FileImpl::write(const unsigned char* buffer, unsigned long long howMuch)
{
    if (howMuch == 0)
        return;
    // Switching from reading to writing needs a seek; after a write the
    // runtime may still be positioned after a read-ahead.
    if (!writing_) {
        if (!Platform::fileSeek(file_, static_cast<long long>(position_))) {
            Templates::wstring message = withLastError(VELMORA_W("Error writing to file. "));
            restore();
            VELMORA_THROW(IOError, message.c_str());
        }
        writing_ = true;
    }
    unsigned long long writeResult = std::fwrite(buffer, 1, howMuch, file_);
    if (writeResult != howMuch) {
        Templates::wstring message = withLastError(VELMORA_W("Error writing to file. "));
        restore();
        VELMORA_ASSERT(IOError, writeResult == howMuch, message.c_str());
    }
    position_ += howMuch;
    // Overwriting in place does not extend the file.
    if (position_ > length_)
        length_ = position_;
}

unsigned long long FileImpl::seek(unsigned long long position)
{
    unsigned long long end = remaining() + absoluteOffset();
    unsigned long long target = position < end ? position : end;
    if (!Platform::fileSeek(file_, static_cast<long long>(target))) {
        Templates::wstring message = withLastError(VELMORA_W("Error seeking. "));
        restore();
        Exceptions::throwAssertionFailure<Exceptions::IOError>("Platform::fileSeek (file_, position)",
                                                               message.c_str(), __FILE__, __LINE__);
    }
    position_ = target;
    writing_ = false;
    return target;
}

unsigned long long FileImpl::absoluteOffset() const
{
    return position_;
}

unsigned long long FileImpl::remaining() const
{
    return length_ - position_;
}

void FileImpl::flush()
{
    if (std::fflush(file_) != 0) {
        Templates::wstring message = withLastError(VELMORA_W("Error flushing file. "));
        restore();
        VELMORA_THROW(IOError, message.c_str());
    }
}

} // namespace File
} // namespace DataIO
} // namespace Velmora
