/*
 * Serves a file as a run of slices, each in a block obtained from a block factory. A read picks
 * its block size from the request, the two bounds and the bytes still left, fills the block from
 * the current file position and returns a slice over the bytes delivered. The position lives in
 * the FileImpl base of Impl, so read and skip move what absoluteOffset, remaining and endOfStream
 * report.
 */
#include "DataIO/File/FileSliceSource.h"

#include "DataIO/File/FileImpl.h"
#include "DataIO/Memory/MemoryBlockFactory.h"
#include "Exceptions/Exceptions.h"
#include "Templates/WideText.h"

namespace Velmora {
namespace DataIO {
namespace File {

namespace {
const unsigned long long DEFAULT_MINIMUM_BLOCK_SIZE = 65536;
const unsigned long long DEFAULT_MAXIMUM_BLOCK_SIZE = 2097152;
} // namespace

struct FileSliceSource::Impl : public FileImpl {
    VELMORA_CLASS_ALLOCATION

    Impl(const unsigned short* path, const Templates::SharedPtr<BlockFactory>& f, unsigned long long minimum,
         unsigned long long maximum)
        : FileImpl(path, VELMORA_W("rb"), -1), factory(f),
          minimumBlockSize(minimum ? minimum : DEFAULT_MINIMUM_BLOCK_SIZE),
          maximumBlockSize(maximum ? maximum : DEFAULT_MAXIMUM_BLOCK_SIZE)
    {
    }

    Templates::SharedPtr<BlockFactory> factory;
    // Zero for a bound means its default, so bounds of 0 and 0 become 65536 and 2097152.
    unsigned long long minimumBlockSize;
    unsigned long long maximumBlockSize;
};

FileSliceSource::FileSliceSource(const unsigned short* path, unsigned long long minimumBlockSize,
                                 unsigned long long maximumBlockSize)
    : impl_(new Impl(path, Templates::SharedPtr<BlockFactory>(&Memory::MemoryBlockFactory::instance(), false),
                     minimumBlockSize, maximumBlockSize))
{
}

FileSliceSource::FileSliceSource(const unsigned short* path, const Templates::SharedPtr<BlockFactory>& factory,
                                 unsigned long long minimumBlockSize, unsigned long long maximumBlockSize)
    : impl_(nullptr)
{
    // Checked before Impl is built, so a refused factory leaves nothing to free.
    VELMORA_ASSERT(InvalidValue, factory.get() != 0, "A file slice source needs a block factory");
    impl_ = new Impl(path, factory, minimumBlockSize, maximumBlockSize);
}

FileSliceSource::~FileSliceSource()
{
    delete impl_;
}

Templates::auto_ptr<Slice> FileSliceSource::read(unsigned long long howMuch)
{
    // Raised to the minimum first and capped second, so the maximum wins if the two conflict. With
    // the defaults, read(100) asks for 65536 bytes and read(5000000) for 2097152; with 300 bytes
    // left in the file both come down to 300.
    unsigned long long blockSize = howMuch > impl_->minimumBlockSize ? howMuch : impl_->minimumBlockSize;
    if (blockSize > impl_->maximumBlockSize)
        blockSize = impl_->maximumBlockSize;
    // No block is larger than the bytes the file still holds.
    unsigned long long left = impl_->remaining();
    if (blockSize > left)
        blockSize = left;
    BlockHolder holder(impl_->factory->create(blockSize));
    unsigned long long n = impl_->FileImpl::read(holder.block()->data(), blockSize);
    // The size is n, not blockSize, because the file may deliver less. The slice takes its own
    // reference on the block, which keeps the bytes alive after holder is gone.
    return Templates::auto_ptr<Slice>(new Slice(holder.block(), 0, n));
}

unsigned long long FileSliceSource::absoluteOffset() const
{
    return impl_->absoluteOffset();
}

bool FileSliceSource::endOfStream() const
{
    return impl_->remaining() == 0;
}

unsigned long long FileSliceSource::skip(unsigned long long howMuch)
{
    unsigned long long position = impl_->absoluteOffset();
    unsigned long long target = position + howMuch;
    // A sum that wraps is pinned to the largest value, so a huge skip moves forward and not back.
    if (target < position)
        target = ~0ULL;
    return impl_->seek(target) - position;
}

unsigned long long FileSliceSource::remaining() const
{
    return impl_->remaining();
}

} // namespace File
} // namespace DataIO
} // namespace Velmora
