/*
 * Writes a WAVE stream to a DataSink: the RIFF, format and data headers, then the sample bytes.
 * Data from write, writeSample and handleData ends up in writeData, which first puts out a header
 * with open lengths if none was written. updateHeader writes the header again with the counted
 * length, at the position the sink has then, so the caller must first move the sink back to the
 * header's start.
 */
#include "Essence/Wave/WaveWriter.h"

#include "WaveHeader_impl.h"

#include <string>

namespace Velmora {
namespace Essence {
namespace Wave {

namespace {

// Fills a 32-bit size field when the length is not known or does not fit.
const unsigned long long OPEN_LENGTH = 0xFFFFFFFF;
const unsigned long long COPY_BUFFER = 4096;

} // namespace

struct WaveWriter::Impl {
    VELMORA_CLASS_ALLOCATION

    unsigned short bytesPerSample = 0;
    unsigned short blockAlign = 0;
    unsigned char buffer[COPY_BUFFER];
    // 64 bits: a file may hold more than 4 GiB of data.
    unsigned long long dataBytesWritten = 0;
    bool headerWritten = false;
};

WaveWriter::WaveWriter(DataIO::DataSink& sink, unsigned short bitsPerSample, unsigned int samplesPerSecond,
                       unsigned short numberOfChannels, unsigned short formatTag)
    : sink_(sink), bitsPerSample_(bitsPerSample), samplesPerSecond_(samplesPerSecond),
      numberOfChannels_(numberOfChannels), formatTag_(formatTag), impl_(nullptr)
{
    // The checks come before the allocation, because the destructor does not run for a constructor
    // that throws. The product is formed in 64 bits: 40000 channels of 2 bytes give 80000, which
    // is refused instead of wrapping.
    const unsigned short bytes = bytesPerSampleOf(bitsPerSample);
    requireChannels(numberOfChannels);
    const unsigned long long blockAlign = static_cast<unsigned long long>(bytes) * numberOfChannels;
    if (blockAlign > 0xFFFF)
        VELMORA_THROW(InvalidValue, ("A WAVE frame of " + std::to_string(numberOfChannels) + " channels of " +
                                     std::to_string(bytes) + " bytes does not fit its 16-bit block align")
                                        .c_str());
    impl_ = new Impl;
    impl_->bytesPerSample = bytes;
    impl_->blockAlign = static_cast<unsigned short>(blockAlign);
}

WaveWriter::~WaveWriter()
{
    delete impl_;
}

void WaveWriter::writeChunkHeader(const char* identifier, unsigned int length)
{
    // Chunks start at even offsets, so a data chunk of odd size gets a zero byte before the next
    // header.
    if (sink_.absoluteOffset() % 2 != 0) {
        const unsigned char pad = 0;
        sink_.write(&pad, 1);
    }
    unsigned char bytes[8];
    std::memcpy(bytes, identifier, 4);
    putLE32(bytes + 4, length);
    sink_.write(bytes, sizeof(bytes));
}

void WaveWriter::writeAdditionalChunks() {}

unsigned int WaveWriter::headerSize() const
{
    // "WAVE", the format chunk with its header, and the data header; the 8 bytes of the RIFF
    // header do not count. Up to 16 bits per sample this is 36.
    return 4 + 8 + (bitsPerSample_ > 16 ? 40 : 16) + 8;
}

void WaveWriter::writeHeaderOf(unsigned long long dataLength)
{
    if (impl_->headerWritten)
        return;
    // A length of 0 stands for not known. With 1000 data bytes of 16-bit samples the RIFF size is
    // 1036.
    const unsigned long long riff = dataLength == 0 ? OPEN_LENGTH : dataLength + headerSize();
    writeChunkHeader("RIFF", static_cast<unsigned int>(riff > OPEN_LENGTH ? OPEN_LENGTH : riff));
    sink_.write(reinterpret_cast<const unsigned char*>("WAVE"), 4);
    const unsigned long long average = static_cast<unsigned long long>(samplesPerSecond_) * impl_->blockAlign;
    const FormatChunkBody body =
        formatChunkBody(formatTag_, numberOfChannels_, samplesPerSecond_,
                        static_cast<unsigned int>(average > OPEN_LENGTH ? OPEN_LENGTH : average), impl_->blockAlign,
                        bitsPerSample_);
    writeChunkHeader("fmt ", body.size);
    sink_.write(body.bytes, body.size);
    writeAdditionalChunks();
    const unsigned long long data = dataLength == 0 || dataLength > OPEN_LENGTH ? OPEN_LENGTH : dataLength;
    writeChunkHeader("data", static_cast<unsigned int>(data));
    impl_->headerWritten = true;
}

void WaveWriter::writeHeader(unsigned int dataLength)
{
    writeHeaderOf(dataLength);
}

void WaveWriter::updateHeader()
{
    // Without this writeHeaderOf would return at once.
    impl_->headerWritten = false;
    writeHeaderOf(impl_->dataBytesWritten);
}

void WaveWriter::writeData(const unsigned char* bytes, unsigned long long size)
{
    if (!impl_->headerWritten)
        writeHeaderOf(0);
    if (size == 0)
        return;
    sink_.write(bytes, size);
    impl_->dataBytesWritten += size;
}

void WaveWriter::write(const DataIO::Slice& slice)
{
    writeData(slice.begin(), slice.size());
}

void WaveWriter::writeSample(unsigned int sample)
{
    unsigned char bytes[4];
    putLE32(bytes, sample);
    // Only the low bytes go out: a 24-bit sample 0x123456 is written as 56 34 12.
    writeData(bytes, impl_->bytesPerSample);
}

void WaveWriter::handleData(KLV::Value& value)
{
    // Done before the loop so that an empty value still gets a header.
    if (!impl_->headerWritten)
        writeHeaderOf(0);
    while (!value.endOfStream()) {
        const unsigned long long got = value.read(impl_->buffer, COPY_BUFFER);
        if (got == 0)
            break;
        writeData(impl_->buffer, got);
    }
}

unsigned long long WaveWriter::dataBytesWritten() const
{
    return impl_->dataBytesWritten;
}

} // namespace Wave
} // namespace Essence
} // namespace Velmora
