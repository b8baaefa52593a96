// One buffered runtime stream on a file, with the position and length kept
// by the object itself.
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
    // above 0: a runtime buffer of that size; below 0: the runtime default.
    FileImpl(const unsigned short* path, const unsigned short* mode, int bufferSize);
    // Closes the stream; never throws. Call flush first to see write errors.
    virtual ~FileImpl();
    FileImpl(const FileImpl&) = delete;
    FileImpl& operator=(const FileImpl&) = delete;

    // At most howMuch bytes, never past the length.
    virtual unsigned long long read(unsigned char* buffer, unsigned long long howMuch);
    virtual void write(const unsigned char* buffer, unsigned long long howMuch);
    // Clamped to the length; returns the position reached.
    virtual unsigned long long seek(unsigned long long position);
    virtual unsigned long long absoluteOffset() const;
    virtual unsigned long long remaining() const;

    // Writes out the stream's buffer; throws Exceptions::IOError on failure.
    void flush();

private:
    // After a failed call: clear the error and put the stream back at position_.
    void restore();
    // After the stream is closed.
    void releaseBuffer();

    unsigned long long position_;
    FILE* file_;
    unsigned long long length_;
    // The last transfer wrote: the runtime needs a seek before reading.
    bool writing_;
    // The stream's buffer of the size asked for (the runtime would pick its
    // own size for a buffer it allocates itself), or null.
    char* buffer_;
    unsigned long long bufferSize_;
};

} // namespace File
} // namespace DataIO
} // namespace Velmora
