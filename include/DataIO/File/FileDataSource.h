// A random-access source on a file named by a wide path.
#pragma once

#include "DataIO/RandomAccessDataSource.h"
#include "Platform/Memory.h"

namespace Velmora {
namespace DataIO {
namespace File {

class FileDataSource : public RandomAccessDataSource {
public:
    VELMORA_CLASS_ALLOCATION

    // Opens path for reading; the length is fixed at opening. bufferSize as
    // FileImpl takes it. Throws Exceptions::IOError when the file cannot be opened.
    FileDataSource(const unsigned short* path, int bufferSize);
    ~FileDataSource() override;
    FileDataSource(const FileDataSource&) = delete;
    FileDataSource& operator=(const FileDataSource&) = delete;

    unsigned long long absoluteOffset() const override;
    bool endOfStream() const override;
    unsigned long long read(unsigned char* buffer, unsigned long long howMuch) override;
    unsigned long long skip(unsigned long long howMuch) override;
    unsigned long long remaining() const override;
    void discard() override;
    unsigned long long seek(unsigned long long position) override;

private:
    struct Impl;
    Impl* impl_;
};

} // namespace File
} // namespace DataIO
} // namespace Velmora
