// Files, environment, time and randomness on POSIX.
#include "Platform/Portability.h"

#include "Exceptions/Exceptions.h"
#include "Templates/WideText.h"

#include <Ostrand/Framework/Framework.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Velmora {
namespace Platform {

namespace {

// The byte path of a wide path; false (errno EILSEQ) when a unit has no
// representation in the current locale, so that no other file is reached.
bool nativePath(const unsigned short* path, Templates::string& out)
{
    if (!path) {
        errno = EINVAL;
        return false;
    }
    out = wstringToString(path);
    // The path is converted back and compared, since a lossy conversion could otherwise name a
    // different file.
    if (stringToWstring(out.c_str()) != Templates::wstring(path)) {
        errno = EILSEQ;
        return false;
    }
    return true;
}

Templates::wstring errorText(int code)
{
    char buffer[256];
    // This form of strerror_r returns the text and may leave buffer unused, so the returned
    // pointer is the one to read.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return stringToWstring(text ? text : "");
}

// Null becomes empty text, so error messages can be built even for a null path.
Templates::wstring wide(const unsigned short* text)
{
    return text ? Templates::wstring(text) : Templates::wstring();
}

[[noreturn]] void throwCopyError(const unsigned short* source, const unsigned short* destination,
                                 const Templates::wstring& reason)
{
    Templates::wstring message = VELMORA_W("Error copying file: ('");
    message += wide(source);
    message += VELMORA_W("' to '");
    message += wide(destination);
    message += VELMORA_W("'): ");
    message += reason;
    VELMORA_THROW(IOError, message.c_str());
}

// Owns a descriptor and closes it when the scope ends, which covers the throwing exits of
// copyFile(). A negative value, from a failed open, is held but not closed.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now so that a failed close is reported; returns the errno or 0.
    int closeNow()
    {
        int fd = fd_;
        // Cleared before the close, so the destructor does not close the same number again even
        // when this close fails.
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

bool writeAll(int fd, const unsigned char* data, size_t size)
{
    while (size > 0) {
        // A write may take fewer bytes than offered; the loop goes on with the rest and repeats a
        // call interrupted by a signal. On failure errno is left for the caller's message.
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Fields keep the conventions of std::tm: March 2024 has month 2 and year 124.
Time breakDown(const std::tm& tm, long milliseconds)
{
    Time t;
    t.milliseconds = static_cast<int>(milliseconds);
    t.seconds = tm.tm_sec;
    t.minutes = tm.tm_min;
    t.hours = tm.tm_hour;
    t.dayOfMonth = tm.tm_mday;
    t.month = tm.tm_mon;
    t.year = tm.tm_year;
    t.isDaylightSaving = tm.tm_isdst;
    t.dayOfYear = tm.tm_yday;
    return t;
}

timespec now()
{
    timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return ts;
}

// The current time broken down by convert (localtime_r or gmtime_r).
Time brokenDownNow(std::tm* (*convert)(const time_t*, std::tm*), const char* failure)
{
    // Seconds and milliseconds come from one clock reading, so they belong to the same instant.
    timespec ts = now();
    time_t seconds = ts.tv_sec;
    std::tm tm;
    int e = convert(&seconds, &tm) ? 0 : 1;
    if (e != 0)
        Exceptions::throwAssertionFailure<Exceptions::OSError>("e == 0", failure, __FILE__, __LINE__);
    // Nanoseconds are cut, not rounded: 987654321 becomes 987 milliseconds.
    return breakDown(tm, ts.tv_nsec / 1000000);
}

} // namespace

// Files.

FILE* fopen(const unsigned short* path, const unsigned short* mode)
{
    Templates::string nativeName;
    if (!nativePath(path, nativeName) || !mode)
        return nullptr;
    return ::fopen(nativeName.c_str(), wstringToString(mode).c_str());
}

long long getFileSize(FILE* stream)
{
    if (!stream)
        return -1;
    // Bytes still in the stream's buffer belong to the file as well.
    if (__fpending(stream) > 0 && ::fflush(stream) != 0)
        return -1;
    // fstat() sees only what has reached the kernel, hence the flush before it.
    return getFileSize(::fileno(stream));
}

long long getFileSize(int descriptor)
{
    struct stat st;
    if (::fstat(descriptor, &st) != 0)
        return -1;
    return static_cast<long long>(st.st_size);
}

bool fileSeek(FILE* stream, long long position)
{
    // fseeko writes pending output and keeps the stream's buffer consistent.
    if (!stream || ::fseeko(stream, static_cast<off_t>(position), SEEK_SET) != 0)
        return false;
    // A failed ftello() yields -1, which falls short of any position from 0 up.
    return static_cast<long long>(::ftello(stream)) >= position;
}

// A position past the end is accepted, as lseek() permits, and does not by itself enlarge the
// file.
bool fileSeek(int descriptor, long long position)
{
    off_t result = ::lseek(descriptor, static_cast<off_t>(position), SEEK_SET);
    return result >= 0 && static_cast<long long>(result) >= position;
}

int open(const unsigned short* path, bool, bool readOnly)
{
    // Linux has no text mode: the byte-mode flag changes nothing. Never creates.
    Templates::string nativeName;
    // Stays -1 when the path cannot be converted, so that failure shares the error branch below,
    // with the errno set by nativePath().
    int fd = -1;
    if (nativePath(path, nativeName)) {
        do {
            fd = ::open(nativeName.c_str(), readOnly ? O_RDONLY : O_RDWR);
        } while (fd < 0 && errno == EINTR);
    }
    if (fd < 0) {
        // Saved first, because building the message may change errno.
        int error = errno;
        Templates::wstring message = VELMORA_W("Error opening file: ('");
        message += wide(path);
        message += VELMORA_W("'): ");
        message += errorText(error);
        VELMORA_THROW(IOError, message.c_str());
    }
    return fd;
}

void close(int descriptor)
{
    ::close(descriptor);
}

// Returns 0 at the end of the file and ~0u on failure; a result below count is not an error.
unsigned int read(int descriptor, void* buffer, unsigned int count)
{
    ssize_t n;
    do {
        n = ::read(descriptor, buffer, count);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? ~0u : static_cast<unsigned int>(n);
}

bool unlink(const unsigned short* path)
{
    Templates::string nativeName;
    return nativePath(path, nativeName) && ::unlink(nativeName.c_str()) == 0;
}

// The source is opened and examined before the destination is created, so a missing source leaves
// no new file behind.
void copyFile(const unsigned short* source, const unsigned short* destination)
{
    Templates::string from;
    Templates::string to;
    if (!nativePath(source, from) || !nativePath(destination, to))
        throwCopyError(source, destination, lastErrorMessage());

    Descriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat inStat;
    if (in.get() < 0 || ::fstat(in.get(), &inStat) != 0)
        throwCopyError(source, destination, lastErrorMessage());
    // A directory can be opened for reading, so it has to be refused explicitly.
    if (S_ISDIR(inStat.st_mode))
        throwCopyError(source, destination, errorText(EISDIR));

    // O_TRUNC is left out because the comparison of the two files must come first. The permission
    // bits apply only if the file is created here, and the process's umask still reduces them.
    Descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, inStat.st_mode & 0777));
    struct stat outStat;
    if (out.get() < 0 || ::fstat(out.get(), &outStat) != 0)
        throwCopyError(source, destination, lastErrorMessage());
    // Truncating the destination would destroy a source that is the same file.
    if (inStat.st_dev == outStat.st_dev && inStat.st_ino == outStat.st_ino)
        throwCopyError(source, destination, VELMORA_W("source and destination are the same file"));
    // Removes the old content, whose tail would otherwise remain behind a shorter copy.
    if (::ftruncate(out.get(), 0) != 0)
        throwCopyError(source, destination, lastErrorMessage());

    std::vector<unsigned char> buffer(1 << 20);
    for (;;) {
        ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A negative n is caught before the cast to an unsigned size. At the end of the file n is
        // 0, writeAll() succeeds without writing and the loop ends below.
        if (n < 0 || !writeAll(out.get(), buffer.data(), static_cast<size_t>(n)))
            throwCopyError(source, destination, lastErrorMessage());
        if (n == 0)
            break;
    }
    // Some write errors surface only on close, so the destination is closed explicitly and the
    // result checked.
    if (int error = out.closeNow())
        throwCopyError(source, destination, errorText(error));
}

// Environment and names.

bool getenv(const unsigned short* name, Templates::wstring& value)
{
    if (!name)
        return false;
    const char* found = ::getenv(wstringToString(name).c_str());
    // An unset variable leaves value untouched, while one set to empty text returns true with an
    // empty value.
    if (!found)
        return false;
    value = stringToWstring(found);
    return true;
}

int setenv(const unsigned short* name, const unsigned short* value)
{
    if (!name)
        return -1;
    Templates::string nativeName = wstringToString(name);
    // A null or empty value removes the variable, so a later getenv() returns false for it.
    if (!value || !*value)
        return ::unsetenv(nativeName.c_str()) == 0 ? 0 : -1;
    return ::setenv(nativeName.c_str(), wstringToString(value).c_str(), 1) == 0 ? 0 : -1;
}

// TMP is tried before TEMP, and directory changes only when one of them is found.
bool tempDir(Templates::wstring& directory)
{
    // An empty variable counts as unset, as where setting it empty removes it.
    Templates::wstring found;
    if ((getenv(VELMORA_W("TMP"), found) && !found.empty()) ||
        (getenv(VELMORA_W("TEMP"), found) && !found.empty())) {
        directory.swap(found);
        return true;
    }
    return false;
}

// Throws where the overload above returns false.
Templates::wstring tempDir()
{
    Templates::wstring directory;
    if (!tempDir(directory))
        VELMORA_THROW(OSError, "No temporary directory defined in the system");
    return directory;
}

Templates::wstring platformName()
{
    Templates::wstring name;
    // A non-empty environment variable overrides the built-in name.
    if (getenv(VELMORA_W("Velmora_PLATFORM_NAME"), name) && !name.empty())
        return name;
    return realPlatformName();
}

Templates::wstring realPlatformName()
{
    return VELMORA_W("linux");
}

// Reads errno as it stands, so it must be called before another library call can change it.
Templates::wstring lastErrorMessage()
{
    return errorText(errno);
}

// Time.

Time localtime()
{
    return brokenDownNow(&::localtime_r, "Failed to get localtime");
}

Time utctime()
{
    return brokenDownNow(&::gmtime_r, "Failed to get GMT time");
}

int getTimezone()
{
    ::tzset();
    // timezone counts seconds west of UTC without daylight saving, so UTC+1 has -3600 and gives
    // -60 minutes.
    return static_cast<int>(::timezone / 60);
}

void tzset()
{
    ::tzset();
}

// Randomness: the framework seeds its own generator.

void srand() {}

unsigned char rand()
{
    // Keeps the low eight bits, giving a value from 0 to 255.
    return static_cast<unsigned char>(Ostrand::Framework::Framework::randomNumber() & 0xFF);
}

} // namespace Platform
} // namespace Velmora
