/*
 * Presents raw PCM slices as a Wave stream by putting a generated RIFF header in front of them.
 * The constructor builds the whole header as one pending slice; reading or skipping uses that up
 * first and then passes through to the PCM reader. Position and end of stream are worked out from
 * both parts, so callers see one continuous stream.
 */
#include "Essence/Converters/PCMToWave.h"

#include "DataIO/Memory/MemoryBlockFactory.h"
#include "DataIO/SliceReader.h"
#include "../Wave/WaveHeader_impl.h"

namespace Velmora {
namespace Essence {
namespace Converters {

namespace {

// Fills both the RIFF and the data length field, because the header is built without asking how
// long the PCM is.
const unsigned int OPEN_LENGTH = 0xFFFFFFFF;

} // namespace

struct PCMToWave::Impl {
    VELMORA_CLASS_ALLOCATION

    Impl(const Templates::SharedPtr<DataIO::SliceSource>& pcm, const WaveHeaderStructure& h)
        : reader(pcm), header(h), headerLength(0)
    {
    }

    DataIO::SliceReader reader;
    WaveHeaderStructure header;
    unsigned long long headerLength;
    // The header bytes not handed out yet; null once they are.
    Templates::auto_ptr<DataIO::Slice> pending;

    unsigned long long pendingSize() const { return pending.get() ? pending->size() : 0; }
};

PCMToWave::PCMToWave(const Templates::SharedPtr<DataIO::SliceSource>& pcm, WaveHeaderStructure header)
    : impl_(nullptr)
{
    // Both calls are made before Impl is allocated, and their results are not used here.
    Wave::bytesPerSampleOf(header.bitsPerSample);
    Wave::requireChannels(header.numberOfChannels);
    impl_ = new Impl(pcm, header);
    const Wave::FormatChunkBody body =
        Wave::formatChunkBody(header.formatTag, header.numberOfChannels, header.samplesPerSecond,
                              header.avgBytesPerSecond, header.blockAlign, header.bitsPerSample);
    // RIFF preamble, fmt chunk header, fmt body and data chunk header: a 16 byte body gives 44
    // bytes.
    const unsigned long long size = 12 + 8 + body.size + 8;
    DataIO::BlockHolder block = DataIO::Memory::MemoryBlockFactory::instance().create(size);
    unsigned char* out = block.block()->data();
    std::memcpy(out, "RIFF", 4);
    Wave::putLE32(out + 4, OPEN_LENGTH);
    std::memcpy(out + 8, "WAVEfmt ", 8);
    Wave::putLE32(out + 16, body.size);
    std::memcpy(out + 20, body.bytes, body.size);
    std::memcpy(out + 20 + body.size, "data", 4);
    Wave::putLE32(out + 24 + body.size, OPEN_LENGTH);
    impl_->headerLength = size;
    impl_->pending.reset(new DataIO::Slice(block.block(), 0, size));
}

PCMToWave::~PCMToWave()
{
    delete impl_;
}

Templates::auto_ptr<DataIO::Slice> PCMToWave::read(unsigned long long howMuch)
{
    // Returning the member hands its ownership to the caller and leaves it null, so the next call
    // reaches the PCM.
    if (impl_->pending.get())
        return impl_->pending;
    return impl_->reader.read(howMuch);
}

unsigned long long PCMToWave::absoluteOffset() const
{
    // With a 44 byte header of which 10 bytes were skipped, 34 are pending and the offset is 10
    // while the reader stands at 0.
    return impl_->reader.absoluteOffset() + impl_->headerLength - impl_->pendingSize();
}

bool PCMToWave::endOfStream() const
{
    // A pending header counts as data, even in front of empty PCM.
    return !impl_->pending.get() && impl_->reader.endOfStream();
}

unsigned long long PCMToWave::skip(unsigned long long howMuch)
{
    const unsigned long long pending = impl_->pendingSize();
    if (pending == 0) {
        impl_->pending.reset();
        return impl_->reader.skip(howMuch);
    }
    if (howMuch < pending) {
        impl_->pending->cropBegin(howMuch);
        return howMuch;
    }
    // The request covers the rest of the header: skipping 100 with 44 pending asks the reader for
    // 56, and the sum reports what it really skipped.
    impl_->pending.reset();
    if (howMuch == pending)
        return howMuch;
    return pending + impl_->reader.skip(howMuch - pending);
}

unsigned long long PCMToWave::headerLength() const
{
    return impl_->headerLength;
}

} // namespace Converters
} // namespace Essence
} // namespace Velmora
