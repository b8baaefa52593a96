/*
 * Repacks the PCM samples of a WAVE file as SMPTE 302M packets, a 4-byte header and the data
 * words, one packet per read. preload walks the chunks up to the data chunk, with
 * handleFormatChunk picking up the format on the way, and sets the two frame sizes that read steps
 * by. read takes whole frames straight from the source, bounded by what available says is left in
 * the data chunk, and converts them one by one. It returns an empty slice when it gets no frame.
 */
#include "Essence/Converters/WaveToS302M.h"

#include "DataIO/Memory/MemoryBlockFactory.h"
#include "Essence/AES3/S302MDataWord.h"
#include "Essence/AES3/S302MHeader.h"
#include "Essence/Wave/WaveReader.h"
#include "Exceptions/Exceptions.h"

#include <cstring>
#include <string>

namespace Velmora {
namespace Essence {
namespace Converters {

using AES3::S302M::DataWordWriter;

namespace {

const unsigned long long MAXIMUM_PACKET_DATA = 65535;
// A remaining length of this value is taken as no limit, and the end of the input stops the
// reading.
const unsigned int RUNS_TO_END = 0xFFFFFFFF;

} // namespace

class WaveToS302M::Impl : public Wave::WaveReader {
public:
    explicit Impl(const Templates::SharedPtr<DataIO::SliceSource>& input)
        : WaveReader(input), format(), formatLoaded(false), packetBytesPerFrame(0), pcmBlockAlign(0),
          preloaded(0), encoded(0)
    {
    }

    Templates::auto_ptr<DataIO::Slice> read(unsigned long long howMuch) override;
    void handleFormatChunk(unsigned long long chunkLength) override;
    bool preload() override;
    // Never past the data chunk, also after packets were encoded.
    unsigned long long skip(unsigned long long howMuch) override
    {
        // howMuch is held against data bytes of the WAVE input, not packet bytes: with 300 left, a
        // skip of 1000 is cut to 300.
        gotoNextDataChunk();
        const unsigned long long left = available();
        return WaveReader::skip(howMuch < left ? howMuch : left);
    }

private:
    bool loadFormat();
    // Encodable bytes left in the data chunk.
    unsigned long long available() const;

    Wave::FormatPCMChunk format;
    bool formatLoaded;
    unsigned int packetBytesPerFrame;
    unsigned int pcmBlockAlign;
    AES3::S302M::Header header;
    // 0 not tried, 1 succeeded, 2 failed.
    int preloaded;
    // Data bytes encoded so far; skip counts the bytes it skips apart.
    unsigned long long encoded;
};

// Only the records' bytes are read; the walker skips the rest of the chunk.
void WaveToS302M::Impl::handleFormatChunk(unsigned long long chunkLength)
{
    VELMORA_ASSERT(InvalidFormat, chunkLength >= sizeof (Wave::FormatBaseChunk),
                   "Wave file Format chunk is shorter than expected");
    const unsigned long long wanted =
        chunkLength < sizeof(Wave::FormatExtensibleChunk) ? chunkLength : sizeof(Wave::FormatExtensibleChunk);
    Templates::auto_ptr<DataIO::Slice> chunk = source().readAligned(wanted);
    const DataIO::Slice& headerSlice = *chunk;
    const Wave::FormatExtensibleChunk record = Wave::decodeFormatChunk(headerSlice.begin(), headerSlice.size());
    // Returning without setting formatLoaded makes loadFormat answer false, so a foreign format is
    // a refusal and not an exception.
    if (record.formatTag != Wave::WAVE_FORMAT_PCM && record.formatTag != Wave::WAVE_FORMAT_EXTENSIBLE)
        return;
    VELMORA_ASSERT(InvalidFormat, headerSlice.size () >= sizeof (Wave::FormatPCMChunk),
                   "Wave PCM Format chunk is shorter than expected");
    if (record.formatTag == Wave::WAVE_FORMAT_EXTENSIBLE) {
        VELMORA_ASSERT(InvalidFormat, headerSlice.size () >= sizeof (Wave::FormatExtensibleChunk),
                       "Wave Format Extensible Format chunk is shorter than expected");
        // Float or any other sub-format is not encoded as PCM.
        if (std::memcmp(record.subFormat, Wave::FORMAT_EXTENSIBLE_PCM_LABEL, sizeof(record.subFormat)) != 0)
            return;
    }
    // Only the PCM part of the record is kept, and the tag becomes plain PCM, so extensible files
    // are handled like plain ones from here on.
    format = record;
    format.formatTag = Wave::WAVE_FORMAT_PCM;
    formatLoaded = true;
}

bool WaveToS302M::Impl::loadFormat()
{
    // The base version is named outright: the override calls loadFormat itself and would recurse
    // while preloaded is 0.
    if (!WaveReader::preload())
        return false;
    while (state() == BetweenChunks)
        nextChunk();
    if (!formatLoaded || state() != InDataChunk)
        return false;
    // Frames must be whole samples of every channel: the encoder steps by
    // the block align and reads the samples inside it.
    const unsigned long long channels = format.channels;
    const unsigned long long bits = format.bitsPerSample;
    // A depth of 0 fails here too, because the expected block align is then 0. More than two
    // channels can pass and are refused only by read.
    if (channels == 0 || format.blockAlign == 0 || format.blockAlign != channels * ((bits + 7) / 8))
        return false;
    // Each sample takes four extra bits: 16-bit stereo gives 5 packet bytes for 4 bytes of PCM,
    // 24-bit stereo 7 for 6.
    packetBytesPerFrame = static_cast<unsigned int>((bits + 4) * channels / 8);
    pcmBlockAlign = format.blockAlign;
    header.bitsPerSample(static_cast<unsigned char>(bits));
    header.channelIdentification(0);
    header.numberOfChannels(static_cast<unsigned char>(channels));
    return true;
}

bool WaveToS302M::Impl::preload()
{
    if (preloaded == 0) {
        try {
            preloaded = loadFormat() ? 1 : 2;
        } catch (...) {
            // A failed attempt is not repeated: the exception goes out once, later calls return
            // false, and read then throws InvalidFormat.
            preloaded = 2;
            throw;
        }
    }
    return preloaded == 1;
}

unsigned long long WaveToS302M::Impl::available() const
{
    const unsigned long long remaining = remainingData();
    if (remaining == RUNS_TO_END)
        return ~0ULL;
    // read takes its bytes directly from the source, so they are subtracted here; the comparison
    // keeps the difference from wrapping below zero.
    return remaining > encoded ? remaining - encoded : 0;
}

Templates::auto_ptr<DataIO::Slice> WaveToS302M::Impl::read(unsigned long long howMuch)
{
    VELMORA_ASSERT(InvalidFormat, this -> preload (), "Wave file contains invalid data");
    if (format.channels != 2)
        VELMORA_THROW(NotImplemented, ("SMPTE 302M encoding takes two channels, not " +
                                       std::to_string(format.channels) + ".")
                                          .c_str());
    DataWordWriter::requireWritableDepth(format.bitsPerSample);

    const unsigned long long limit = howMuch < 4 + MAXIMUM_PACKET_DATA ? howMuch : 4 + MAXIMUM_PACKET_DATA;
    // howMuch sets the payload: 1000 bytes of 16-bit stereo give 200 frames, and 3 bytes still
    // give one. A huge request gives 65539 / 5 = 13107 frames or 65535 bytes, which the 16-bit
    // size just holds.
    unsigned long long frames = limit / packetBytesPerFrame;
    if (frames == 0)
        frames = 1;
    const unsigned long long left = available() / pcmBlockAlign;
    if (left < frames)
        frames = left;
    // Whole frames, gathered over input pieces so that the packet size does
    // not depend on how the input is cut; a partial frame at the end is dropped.
    DataIO::Chain pcm;
    const unsigned long long wanted = pcmBlockAlign * frames;
    unsigned long long gathered = 0;
    while (gathered < wanted && !source().endOfStream()) {
        Templates::auto_ptr<DataIO::Slice> piece = source().nextSliceAligned(wanted - gathered, pcmBlockAlign);
        if (!piece.get() || piece->size() < pcmBlockAlign)
            break;
        gathered += piece->size();
        pcm.push_back(piece);
    }
    // With frames above 0 the source gave nothing although the chunk claims more, and the chunk
    // state is then left alone.
    if (gathered == 0) {
        // The data is over: step past whatever follows, so the end shows.
        if (frames == 0)
            while (state() != EndOfFile && state() != Invalid)
                nextChunk();
        return Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice());
    }
    // Counted again from what came in, as the input may end early; header, block and loop follow
    // this number. 480 frames of 16-bit stereo are 1920 bytes in and 2400 + 4 out.
    frames = gathered / pcmBlockAlign;
    encoded += gathered;
    const unsigned long long packetSize = packetBytesPerFrame * frames;
    DataIO::BlockHolder block = DataIO::Memory::MemoryBlockFactory::instance().create(packetSize + 4);
    unsigned char* out = block.block()->data();
    // Only the size changes from packet to packet; the other fields stay as loadFormat set them.
    header.audioPacketSize(static_cast<unsigned short>(packetSize));
    header.serialize(out);
    out += 4;
    const bool sixteen = format.bitsPerSample == 16;
    for (DataIO::Chain::const_iterator it = pcm.begin(); it != pcm.end(); ++it) {
        const unsigned char* in = (*it)->begin();
        for (unsigned long long f = (*it)->size() / pcmBlockAlign; f != 0; --f) {
            if (sixteen)
                DataWordWriter::write16(in, out);
            else
                DataWordWriter::write24(in, out);
            in += pcmBlockAlign;
            out += packetBytesPerFrame;
        }
    }
    return Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(block.block(), 0, packetSize + 4));
}

WaveToS302M::WaveToS302M(const Templates::SharedPtr<DataIO::SliceSource>& input) : impl_(new Impl(input)) {}

WaveToS302M::~WaveToS302M()
{
    delete impl_;
}

bool WaveToS302M::preload()
{
    return impl_->preload();
}

Templates::auto_ptr<DataIO::Slice> WaveToS302M::read(unsigned long long howMuch)
{
    return impl_->read(howMuch);
}

unsigned long long WaveToS302M::absoluteOffset() const
{
    return impl_->absoluteOffset();
}

bool WaveToS302M::endOfStream() const
{
    return impl_->endOfStream();
}

unsigned long long WaveToS302M::skip(unsigned long long howMuch)
{
    return impl_->skip(howMuch);
}

} // namespace Converters
} // namespace Essence
} // namespace Velmora
