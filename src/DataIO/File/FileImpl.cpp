#include "DataIO/File/FileImpl.h"
#include "Platform/Memory.h"

#include "Exceptions/Exceptions.h"
#include "Platform/Portability.h"
#include "Templates/WideText.h"

#include <cerrno>
#include <cstring>
#include <sys/uio.h>
#include <unistd.h>

namespace Velmora {
namespace DataIO {
namespace File {

namespace {

const unsigned long long DEFAULT_BUFFER_SIZE = 65536;
// Largest single transfer asked of the system.
const unsigned long long MAXIMUM_TRANSFER = 1ULL << 30;
// Read-ahead after a large read is kept to whole pages.
const unsigned long long PAGE = 4096;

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

unsigned long long smaller(unsigned long long a, unsigned long long b)
{
    return a < b ? a : b;
}

} // namespace

FileImpl::FileImpl(const unsigned short* path, const unsigned short* mode, int bufferSize)
    : file_(nullptr), descriptor_(-1), position_(0), length_(0), buffer_(nullptr), bufferSize_(0),
      bufferStart_(0), bufferFill_(0), readAhead_(0), lastDirectEnd_(0), pending_(false)
{
    file_ = Platform::fopen(path, mode);
    VELMORA_ASSERT(IOError, file_ != 0, withPath(VELMORA_W("Error opening: '"), path).c_str());
    try {
        descriptor_ = ::fileno(file_);
        long long sizeResult = Platform::getFileSize(descriptor_);
        VELMORA_ASSERT(IOError, sizeResult != -1L, withPath(VELMORA_W("Error getting file length: '"), path).c_str());
        length_ = static_cast<unsigned long long>(sizeResult);
        bufferSize_ = bufferSize < 0 ? DEFAULT_BUFFER_SIZE : static_cast<unsigned long long>(bufferSize);
        if (bufferSize_ > 0)
            buffer_ = static_cast<unsigned char*>(Platform::malloc_alloc::allocate(bufferSize_));
        // Grows from one page while reads go on in order.
        readAhead_ = smaller(PAGE / 2, bufferSize_);
    } catch (...) {
        std::fclose(file_);
        releaseBuffer();
        throw;
    }
}

FileImpl::~FileImpl()
{
    // Nothing can be reported from here: flush is where write errors show.
    if (pending_)
        writePending();
    std::fclose(file_);
    releaseBuffer();
}

void FileImpl::releaseBuffer()
{
    if (buffer_ != nullptr)
        Platform::malloc_alloc::deallocate(buffer_, bufferSize_);
    buffer_ = nullptr;
}

bool FileImpl::writePending()
{
    const unsigned long long done = writeAt(buffer_, bufferFill_, bufferStart_);
    if (done < bufferFill_) {
        const int error = errno;
        // Keep what is not written, for a later try.
        std::memmove(buffer_, buffer_ + done, bufferFill_ - done);
        bufferStart_ += done;
        bufferFill_ -= done;
        errno = error;
        return false;
    }
    // What was written stays readable from the buffer.
    pending_ = false;
    return true;
}

unsigned long long FileImpl::writeAt(const unsigned char* from, unsigned long long howMuch, unsigned long long offset)
{
    unsigned long long done = 0;
    while (done < howMuch) {
        const ssize_t n =
            ::pwrite(descriptor_, from + done, smaller(howMuch - done, MAXIMUM_TRANSFER), static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            break;
        }
        done += static_cast<unsigned long long>(n);
    }
    return done;
}

long long FileImpl::readAt(unsigned char* to, unsigned long long want, unsigned long long need,
                           unsigned long long offset)
{
    unsigned long long done = 0;
    while (done < need) {
        const ssize_t n =
            ::pread(descriptor_, to + done, smaller(want - done, MAXIMUM_TRANSFER), static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<unsigned long long>(n);
    }
    return static_cast<long long>(done);
}

long long FileImpl::readDirect(unsigned char* to, unsigned long long length, unsigned long long offset)
{
    bufferFill_ = 0;
    unsigned long long done = 0;
    unsigned long long ahead = 0;
    while (done < length) {
        const unsigned long long part = smaller(length - done, MAXIMUM_TRANSFER);
        iovec parts[2] = {{to + done, part}, {buffer_, readAhead_}};
        // The bytes after the read come into the buffer in the same call.
        const int count = part == length - done && readAhead_ > 0 ? 2 : 1;
        const ssize_t n = ::preadv(descriptor_, parts, count, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        const unsigned long long got = static_cast<unsigned long long>(n);
        if (got > part) {
            ahead = got - part;
            done += part;
        } else {
            done += got;
        }
    }
    bufferStart_ = offset + done;
    bufferFill_ = ahead;
    return static_cast<long long>(done);
}

unsigned long long FileImpl::read(unsigned char* buffer, unsigned long long howMuch)
{
    const unsigned long long count = smaller(howMuch, remaining());
    if (count == 0)
        return 0;
    if (pending_ && !writePending())
        VELMORA_THROW(IOError, withLastError(VELMORA_W("Error reading from file. ")).c_str());
    unsigned long long done = 0;
    if (position_ >= bufferStart_ && position_ - bufferStart_ < bufferFill_) {
        const unsigned long long at = position_ - bufferStart_;
        done = smaller(bufferFill_ - at, count);
        std::memcpy(buffer, buffer_ + at, done);
    }
    if (done < count) {
        const unsigned long long offset = position_ + done;
        const unsigned long long left = count - done;
        long long got;
        if (left >= bufferSize_) {
            // Large reads: the buffer takes what came between the last two
            // (headers and small elements), not the head of the next one.
            const unsigned long long gap = position_ >= lastDirectEnd_ ? position_ - lastDirectEnd_ : 0;
            readAhead_ = smaller((gap / PAGE + 1) * PAGE, bufferSize_);
            got = readDirect(buffer + done, left, offset);
            if (got >= 0)
                lastDirectEnd_ = offset + static_cast<unsigned long long>(got);
        } else {
            // Small reads that go on where the buffer ends take twice as
            // much each time; after a jump (a seek past the buffer) a page
            // is enough, as when only a key and a length are read there.
            if (offset == bufferStart_ + bufferFill_)
                readAhead_ = smaller(2 * readAhead_, bufferSize_);
            else
                readAhead_ = smaller(PAGE, bufferSize_);
            bufferFill_ = 0;
            // The refill ends on a page, as the system's copies do.
            const unsigned long long end = (offset + (left > readAhead_ ? left : readAhead_) + PAGE - 1) / PAGE * PAGE;
            got = readAt(buffer_, smaller(end - offset, bufferSize_), left, offset);
            if (got >= 0) {
                bufferStart_ = offset;
                bufferFill_ = static_cast<unsigned long long>(got);
                got = static_cast<long long>(smaller(bufferFill_, left));
                std::memcpy(buffer + done, buffer_, static_cast<unsigned long long>(got));
            }
        }
        if (got < 0)
            VELMORA_THROW(IOError, withLastError(VELMORA_W("Error reading from file. ")).c_str());
        done += static_cast<unsigned long long>(got);
    }
    position_ += done;
    return done;
}

void FileImpl::write(const unsigned char* buffer, unsigned long long howMuch)
{
    if (howMuch == 0)
        return;
    // Pending bytes go out first unless this write continues them or still fits
    // behind them; bytes held for reading are dropped.
    if (pending_ && (bufferStart_ + bufferFill_ != position_ || bufferFill_ + howMuch > bufferSize_)) {
        if (!writePending()) {
            Templates::wstring message = withLastError(VELMORA_W("Error writing to file. "));
            Exceptions::throwAssertionFailure<Exceptions::IOError>("writeResult == howMuch", message.c_str(),
                                                                   __FILE__, __LINE__);
        }
    }
    if (!pending_)
        bufferFill_ = 0;
    if (!pending_ && howMuch >= bufferSize_) {
        if (writeAt(buffer, howMuch, position_) < howMuch) {
            Templates::wstring message = withLastError(VELMORA_W("Error writing to file. "));
            Exceptions::throwAssertionFailure<Exceptions::IOError>("writeResult == howMuch", message.c_str(),
                                                                   __FILE__, __LINE__);
        }
    } else {
        if (!pending_) {
            bufferStart_ = position_;
            pending_ = true;
        }
        std::memcpy(buffer_ + bufferFill_, buffer, howMuch);
        bufferFill_ += howMuch;
    }
    position_ += howMuch;
    // Overwriting in place does not extend the file.
    if (position_ > length_)
        length_ = position_;
}

unsigned long long FileImpl::seek(unsigned long long position)
{
    const unsigned long long target = smaller(position, length_);
    // Pending bytes go out unless the next write would continue them.
    if (pending_ && target != bufferStart_ + bufferFill_ && !writePending()) {
        Templates::wstring message = withLastError(VELMORA_W("Error seeking. "));
        Exceptions::throwAssertionFailure<Exceptions::IOError>("Platform::fileSeek (file_, position)",
                                                               message.c_str(), __FILE__, __LINE__);
    }
    position_ = target;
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
    if (pending_ && !writePending())
        VELMORA_THROW(IOError, withLastError(VELMORA_W("Error flushing file. ")).c_str());
}

} // namespace File
} // namespace DataIO
} // namespace Velmora
