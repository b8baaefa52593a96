// A random-access sink on a file named by a wide path.
#pragma once

#include "DataIO/RandomAccessDataSink.h"
#include "Platform/Memory.h"

namespace Velmora {
namespace DataIO {
namespace File {

class FileDataSink : public RandomAccessDataSink {
public:
    VELMORA_CLASS_ALLOCATION

    // append: opens an existing file and starts at its end; otherwise creates
    // or truncates the file. Throws Exceptions::IOError when it cannot be opened.
    FileDataSink(const unsigned short* path, bool append, int bufferSize);
    // Closes the file; never throws, so call flush first to see write errors.
    ~FileDataSink() override;
    FileDataSink(const FileDataSink&) = delete;
    FileDataSink& operator=(const FileDataSink&) = delete;

    void write(const unsigned char* buffer, unsigned long long howMuch) override;
    unsigned long long absoluteOffset() const override;
    // Clamped to the bytes the file holds.
    unsigned long long seek(unsigned long long position) override;

    // Writes out what is buffered; throws Exceptions::IOError on failure.
    void flush();

private:
    struct Impl;
    Impl* impl_;
};

} // namespace File
} // namespace DataIO
} // namespace Velmora
