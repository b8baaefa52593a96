#include "DataIO/BitSliceReader.h"

namespace Velmora {
namespace DataIO {

struct BitSliceReader::Impl {
    VELMORA_CLASS_ALLOCATION

    Chain cache;
    // Bits of currentByte already consumed; 8 when no unread bit is loaded.
    unsigned char bitPosition = 8;
    unsigned char currentByte = 0;
};

BitSliceReader::BitSliceReader(const Templates::SharedPtr<SliceSource>& source)
    : SliceReader(source), impl_(new Impl)
{
}

BitSliceReader::~BitSliceReader()
{
    delete impl_;
}

bool BitSliceReader::discardEmulationPreventionByte(unsigned char)
{
    return false;
}

void BitSliceReader::fetchByte()
{
    for (;;) {
        Templates::auto_ptr<Slice> byte = readAligned(1);
        unsigned char value = *byte->begin();
        impl_->currentByte = value;
        impl_->cache.push_back(byte);
        if (!discardEmulationPreventionByte(value))
            break;
    }
    impl_->bitPosition = 0;
}

void BitSliceReader::readBits(unsigned int count, unsigned char* out)
{
    unsigned int outBit = 0;
    unsigned long long outIndex = 0;
    unsigned int left = count;
    while (left != 0) {
        if (impl_->bitPosition == 8)
            fetchByte();
        unsigned int n = left;
        if (n > 8u - impl_->bitPosition)
            n = 8u - impl_->bitPosition;
        if (n > 8u - outBit)
            n = 8u - outBit;
        unsigned int unread = (impl_->currentByte << impl_->bitPosition) & 0xFFu;
        unsigned int kept = outBit ? out[outIndex] & (0xFF00u >> outBit) & 0xFFu : 0u;
        unsigned int field = (0xFF00u >> (outBit + n)) & 0xFFu;
        out[outIndex] = static_cast<unsigned char>((kept | (unread >> outBit)) & field);
        impl_->bitPosition = static_cast<unsigned char>(impl_->bitPosition + n);
        outBit += n;
        left -= n;
        if (outBit == 8) {
            outBit = 0;
            ++outIndex;
        }
    }
}

// A skip that ends on a byte boundary leaves no byte loaded: the byte after
// the boundary stays unread, for bits and for byte reads alike.
unsigned int BitSliceReader::skipBits(unsigned int count)
{
    unsigned long long total = impl_->bitPosition + static_cast<unsigned long long>(count);
    unsigned long long rest = total % 8;
    unsigned long long wanted = rest ? total / 8 : total / 8 - 1;
    if (wanted != 0) {
        unsigned long long before = absoluteOffset();
        SliceReader::read(wanted, impl_->cache);
        if (absoluteOffset() - before != wanted) {
            // The stream ended: no bit of a byte that does not exist is loaded.
            impl_->bitPosition = 8;
            return count;
        }
        impl_->currentByte = *((*--impl_->cache.end())->end() - 1);
    }
    impl_->bitPosition = static_cast<unsigned char>(rest ? rest : 8);
    return count;
}

void BitSliceReader::readCache(Chain& out)
{
    out.push_back(impl_->cache);
    impl_->bitPosition = 8;
}

void BitSliceReader::releaseCache()
{
    impl_->bitPosition = 8;
    impl_->cache.clear();
}

} // namespace DataIO
} // namespace Velmora
