/*
 * Walks the chunks of a RIFF/WAVE stream and serves the bytes of its data chunks. nextChunk moves
 * from one chunk header to the next, passes format, broadcast extension and unknown chunks to
 * handlers that do nothing here, and stops when it enters a data chunk, which read and skip then
 * consume. The state kept in Impl steers every call: Initial until the RIFF header is loaded, then
 * BetweenChunks or InDataChunk, and at last EndOfFile or Invalid, which are not left again.
 */
#include "Essence/Wave/WaveReader.h"

#include "Exceptions/Exceptions.h"

#include <cstring>

namespace Velmora {
namespace Essence {
namespace Wave {

namespace {

// A data chunk with this length has no known end; it is served until the source itself ends.
const unsigned int RUNS_TO_END = 0xFFFFFFFF;

unsigned int littleEndian32(const unsigned char* p)
{
    return static_cast<unsigned int>(p[0]) | static_cast<unsigned int>(p[1]) << 8 |
           static_cast<unsigned int>(p[2]) << 16 | static_cast<unsigned int>(p[3]) << 24;
}

unsigned short littleEndian16(const unsigned char* p)
{
    return static_cast<unsigned short>(p[0] | p[1] << 8);
}

} // namespace

const unsigned char FORMAT_EXTENSIBLE_PCM_LABEL[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Fields beyond the end of a short chunk come out as 0: a 16-byte chunk fills everything up to
// bitsPerSample and leaves the extension fields and subFormat zero. Bytes beyond the structure's
// size are ignored.
FormatExtensibleChunk decodeFormatChunk(const unsigned char* bytes, unsigned long long size)
{
    unsigned char padded[sizeof(FormatExtensibleChunk)] = {};
    std::memcpy(padded, bytes, size < sizeof(padded) ? size : sizeof(padded));
    FormatExtensibleChunk f;
    f.formatTag = littleEndian16(padded);
    f.channels = littleEndian16(padded + 2);
    f.samplesPerSecond = littleEndian32(padded + 4);
    f.avgBytesPerSecond = littleEndian32(padded + 8);
    f.blockAlign = littleEndian16(padded + 12);
    f.bitsPerSample = littleEndian16(padded + 14);
    f.extensionSize = littleEndian16(padded + 16);
    f.validBitsPerSample = littleEndian16(padded + 18);
    f.channelMask = littleEndian32(padded + 20);
    std::memcpy(f.subFormat, padded + 24, sizeof(f.subFormat));
    return f;
}

struct WaveReader::Impl {
    VELMORA_CLASS_ALLOCATION

    explicit Impl(const Templates::SharedPtr<DataIO::SliceSource>& input)
        : reader(input), state(Initial), riffSize(0), handedOut(0), dataLength(0)
    {
    }

    DataIO::SliceReader reader;
    State state;
    unsigned int riffSize;
    // Bytes served or skipped from the current data chunk.
    unsigned long long handedOut;
    unsigned int dataLength;
};

WaveReader::WaveReader(const Templates::SharedPtr<DataIO::SliceSource>& input) : impl_(new Impl(input)) {}

WaveReader::~WaveReader()
{
    delete impl_;
}

DataIO::SliceReader& WaveReader::source()
{
    return impl_->reader;
}

WaveReader::State WaveReader::state() const
{
    return impl_->state;
}

unsigned long long WaveReader::remainingData() const
{
    // An open length is reported unchanged however much was served, so callers must not take it as
    // a true byte count.
    if (impl_->dataLength == RUNS_TO_END)
        return RUNS_TO_END;
    return impl_->handedOut >= impl_->dataLength ? 0 : impl_->dataLength - impl_->handedOut;
}

bool WaveReader::isChunkType(const unsigned char* identifier, const char* type)
{
    return std::memcmp(identifier, type, 4) == 0;
}

void WaveReader::handleFormatChunk(unsigned long long) {}
void WaveReader::handleBroadcastExtensionChunk(unsigned long long) {}
void WaveReader::handleDataChunkBegin(unsigned long long) {}
void WaveReader::handleUnknownChunk(const unsigned char*, unsigned long long) {}

bool WaveReader::loadRIFFHeader()
{
    // Set before reading, so that a short read that throws and a wrong identifier both leave the
    // reader Invalid. Only a complete header moves it on to BetweenChunks.
    impl_->state = Invalid;
    Templates::auto_ptr<DataIO::Slice> header = impl_->reader.readAligned(12);
    const unsigned char* p = header->begin();
    if (!isChunkType(p, "RIFF") || !isChunkType(p + 8, "WAVE"))
        return false;
    impl_->riffSize = littleEndian32(p + 4);
    impl_->state = BetweenChunks;
    return true;
}

bool WaveReader::preload()
{
    if (impl_->state == Invalid)
        return false;
    // The header is read once; in later states a further call changes nothing.
    if (impl_->state != Initial)
        return true;
    try {
        return loadRIFFHeader();
    } catch (const Exceptions::NotEnoughData&) {
        return false;
    }
}

// Zero bytes before an identifier are padding; they are dropped a run at a
// time rather than one per read.
bool WaveReader::loadChunkHeader(unsigned char* identifier, unsigned int& length)
{
    try {
        for (;;) {
            if (impl_->reader.endOfStream())
                return false;
            Templates::auto_ptr<DataIO::Slice> header = impl_->reader.readAligned(8);
            const unsigned char* p = header->begin();
            if (p[0] != 0) {
                std::memcpy(identifier, p, 4);
                length = littleEndian32(p + 4);
                return true;
            }
            unsigned long long zeros = 1;
            while (zeros < 8 && p[zeros] == 0)
                ++zeros;
            // The bytes from the first non-zero one on go back to the reader. With two zeros
            // before "data", six bytes are returned and the next read of 8 starts at the
            // identifier. After eight zeros there is nothing to return.
            if (zeros < 8)
                impl_->reader.unget(header->splice(header->begin() + zeros));
        }
    } catch (const Exceptions::NotEnoughData&) {
        return false;
    }
}

void WaveReader::skipChunkRemainingData(unsigned long long end, unsigned long long position)
{
    // A handler may read none, some or all of its chunk. If it read past the end, nothing is
    // skipped and the walk goes on from where it stopped.
    if (end > position)
        impl_->reader.skip(end - position);
}

WaveReader::State WaveReader::nextChunk()
{
    if (impl_->state == Invalid || impl_->state == EndOfFile)
        return impl_->state;
    // The qualified call runs this class's own preload even where a derived class has another. On
    // failure the state is already Invalid.
    if (impl_->state == Initial && !WaveReader::preload())
        return Invalid;
    if (impl_->state == InDataChunk) {
        if (impl_->dataLength == RUNS_TO_END) {
            while (!impl_->reader.endOfStream())
                if (impl_->reader.skip(~0ULL) == 0)
                    break;
        } else {
            impl_->reader.skip(remainingData());
        }
        impl_->state = BetweenChunks;
    }
    if (impl_->reader.endOfStream()) {
        impl_->state = EndOfFile;
        return impl_->state;
    }
    unsigned char identifier[4];
    unsigned int length = 0;
    if (!loadChunkHeader(identifier, length)) {
        impl_->state = EndOfFile;
        return impl_->state;
    }
    impl_->state = BetweenChunks;
    // The offset just behind the 8-byte header. Adding the length gives the chunk's end in 64
    // bits, so a length near 4 GiB does not wrap.
    const unsigned long long start = impl_->reader.absoluteOffset();
    if (isChunkType(identifier, "data")) {
        impl_->dataLength = length;
        impl_->handedOut = 0;
        // Length, count and state are in place before the handler runs, so it can already ask for
        // remainingData.
        impl_->state = InDataChunk;
        handleDataChunkBegin(length);
        return impl_->state;
    }
    // A handler that throws still leaves the walk at the next chunk.
    try {
        if (isChunkType(identifier, "fmt "))
            handleFormatChunk(length);
        else if (isChunkType(identifier, "bext"))
            handleBroadcastExtensionChunk(length);
        else
            handleUnknownChunk(identifier, length);
    } catch (...) {
        skipChunkRemainingData(start + length, impl_->reader.absoluteOffset());
        throw;
    }
    // The pad byte after an odd-sized chunk is not part of its length; loadChunkHeader drops it as
    // a leading zero.
    skipChunkRemainingData(start + length, impl_->reader.absoluteOffset());
    return impl_->state;
}

void WaveReader::gotoNextDataChunk()
{
    // The result can be ignored: a failed load leaves the state Invalid and the loop does not
    // start.
    preload();
    while (impl_->state == BetweenChunks)
        nextChunk();
}

// Returns a null pointer when there is no data chunk to read, and an empty slice when the current
// one is used up or the source ends inside it.
Templates::auto_ptr<DataIO::Slice> WaveReader::read(unsigned long long howMuch)
{
    gotoNextDataChunk();
    if (impl_->state != InDataChunk)
        return Templates::auto_ptr<DataIO::Slice>();
    const unsigned long long remaining = remainingData();
    if (remaining == 0) {
        // Runs through the rest of the file so that the handlers also see the chunks behind the
        // data. A further data chunk met here is passed over, not served.
        while (impl_->state != EndOfFile && impl_->state != Invalid)
            nextChunk();
        return Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice());
    }
    if (impl_->reader.endOfStream())
        return Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice());
    Templates::auto_ptr<DataIO::Slice> slice = impl_->reader.nextSlice(howMuch < remaining ? howMuch : remaining);
    // Counts the bytes that came, which can be fewer than were asked for.
    if (slice.get())
        impl_->handedOut += slice->size();
    return slice;
}

// Stays within the current data chunk: once that is used up it returns 0 and, unlike read, does
// not walk on.
unsigned long long WaveReader::skip(unsigned long long howMuch)
{
    gotoNextDataChunk();
    if (impl_->state != InDataChunk)
        return 0;
    const unsigned long long remaining = remainingData();
    const unsigned long long skipped = impl_->reader.skip(howMuch < remaining ? howMuch : remaining);
    impl_->handedOut += skipped;
    return skipped;
}

unsigned long long WaveReader::absoluteOffset() const
{
    // Counts from the start of the current data chunk, not of the file, and starts again at 0 with
    // the next one.
    return impl_->handedOut;
}

bool WaveReader::endOfStream() const
{
    return impl_->state == Invalid || impl_->state == EndOfFile || impl_->reader.endOfStream();
}

} // namespace Wave
} // namespace Essence
} // namespace Velmora
