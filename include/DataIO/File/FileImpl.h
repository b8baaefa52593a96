// One buffered stream on a file, with the position and length kept by the
// object itself. Transfers go through the file's descriptor at explicit
// offsets, so a seek is only a change of position_.
#pragma once

#include "Platform/Memory.h"
#include "Templates/Containers.h"

#include <cstdio>

namespace Velmora {
namespace DataIO {
namespace File {

class FileImpl {
public:
    VELMORA_CLASS_ALLOCATION

    // mode is a runtime mode ("rb", "r+b", "wb"). bufferSize 0: unbuffered;
    // above 0: a buffer of that size; below 0: a 64 KiB buffer.
    FileImpl(const unsigned short* path, const unsigned short* mode, int bufferSize);
    // Writes out what is pending and closes the file; never throws. Call
    // flush first to see write errors.
    virtual ~FileImpl();
    FileImpl(const FileImpl&) = delete;
    FileImpl& operator=(const FileImpl&) = delete;

    // At most howMuch bytes, never past the length. What the buffer holds is
    // copied; a rest at least as large as the buffer is read straight into
    // buffer, with a little of what follows into the buffer in the same call.
    virtual unsigned long long read(unsigned char* buffer, unsigned long long howMuch);
    virtual void write(const unsigned char* buffer, unsigned long long howMuch);
    // Clamped to the length; returns the position reached.
    virtual unsigned long long seek(unsigned long long position);
    virtual unsigned long long absoluteOffset() const;
    virtual unsigned long long remaining() const;

    // Writes out the buffer; throws Exceptions::IOError on failure.
    void flush();

private:
    // Writes the pending bytes to the file. On failure keeps the bytes not
    // written, leaves errno set and returns false.
    bool writePending();
    // Writes howMuch bytes at offset; fewer only on failure, errno set.
    unsigned long long writeAt(const unsigned char* from, unsigned long long howMuch, unsigned long long offset);
    // Reads up to want bytes at offset, stopping early only once need bytes
    // are there or at the end of the file. -1 on failure, errno set.
    long long readAt(unsigned char* to, unsigned long long want, unsigned long long need,
                     unsigned long long offset);
    // Reads length bytes at offset straight into to (fewer only at the end
    // of the file), and up to readAhead_ bytes after them into the buffer.
    long long readDirect(unsigned char* to, unsigned long long length, unsigned long long offset);
    void releaseBuffer();

    // Opens and closes the file; transfers use its descriptor only.
    FILE* file_;
    int descriptor_;
    unsigned long long position_;
    unsigned long long length_;
    unsigned char* buffer_;
    unsigned long long bufferSize_;
    // The buffer holds bufferFill_ bytes of the file from bufferStart_ on:
    // bytes read, or bytes written but not yet in the file when pending_.
    unsigned long long bufferStart_;
    unsigned long long bufferFill_;
    // How much a refill reads: after a large read, the bytes that came
    // between the last two large reads; one page after a jump; doubling
    // while small reads go on where the buffer ends; at most bufferSize_.
    unsigned long long readAhead_;
    // Where the last large read ended.
    unsigned long long lastDirectEnd_;
    bool pending_;
};

} // namespace File
} // namespace DataIO
} // namespace Velmora
