// Reads a file from its first byte to its end as slices, each over a fresh
// block filled straight from the file.
#pragma once

#include "DataIO/BlockFactory.h"
#include "DataIO/SliceSource.h"
#include "Platform/Memory.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace DataIO {
namespace File {

class FileSliceSource : public SliceSource {
public:
    VELMORA_CLASS_ALLOCATION

    // Each read makes one block of the size asked, kept between the two
    // bounds (0 means 64 KiB for the minimum and 2 MiB for the maximum) and
    // never larger than what the file still holds. Blocks come from the
    // process-wide memory block factory, or from the factory given, which the
    // source shares. Throws IOError when the file cannot be opened.
    FileSliceSource(const unsigned short* path, unsigned long long minimumBlockSize,
                    unsigned long long maximumBlockSize);
    FileSliceSource(const unsigned short* path, const Templates::SharedPtr<BlockFactory>& factory,
                    unsigned long long minimumBlockSize, unsigned long long maximumBlockSize);
    ~FileSliceSource() override;
    FileSliceSource(const FileSliceSource&) = delete;
    FileSliceSource& operator=(const FileSliceSource&) = delete;

    // An empty slice at the end of the file.
    Templates::auto_ptr<Slice> read(unsigned long long howMuch) override;
    unsigned long long absoluteOffset() const override;
    bool endOfStream() const override;
    unsigned long long skip(unsigned long long howMuch) override;
    // File length at opening minus the position.
    virtual unsigned long long remaining() const;

private:
    struct Impl;
    Impl* impl_;
};

} // namespace File
} // namespace DataIO
} // namespace Velmora
