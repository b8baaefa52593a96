/*
 * Takes the PCM parameters out of a Wave input's format chunk and keeps them for the accessors.
 * The preload step walks chunks until the format is known; the walk calls back into the format
 * handler, which picks a decoder by the chunk's tag. Plain PCM and extensible chunks with the PCM
 * label are accepted, and both end in the same decoding method. The accessors return zero until
 * that has run.
 */
#include "Essence/Converters/PCMWaveReader.h"

#include "Exceptions/Exceptions.h"

#include <cstring>

namespace Velmora {
namespace Essence {
namespace Converters {
namespace S331MMuxHelpers {

using Wave::FormatBaseChunk;
using Wave::FormatExtensibleChunk;
using Wave::FormatPCMChunk;
using Wave::FORMAT_EXTENSIBLE_PCM_LABEL;

struct PCMWaveReader::Impl {
    VELMORA_CLASS_ALLOCATION

    unsigned short bitsPerSample = 0;
    // Equals bitsPerSample for a plain PCM chunk; an extensible chunk supplies its own value.
    unsigned short validBitsPerSample = 0;
    unsigned short numberOfChannels = 0;
    unsigned int samplesPerSecond = 0;
    unsigned short numberBlockAlign = 0;
    unsigned int avgBytesPerSecond = 0;
    // Set once a format chunk has been accepted; it ends the walk in preload.
    bool formatKnown = false;
};

PCMWaveReader::PCMWaveReader(const Templates::SharedPtr<DataIO::SliceSource>& input)
    : WaveReader(input), impl_(new Impl)
{
}

PCMWaveReader::~PCMWaveReader()
{
    delete impl_;
}

// Only the records' bytes are read; the walker skips the rest of the chunk,
// whatever length it claims.
void PCMWaveReader::handleFormatChunk(unsigned long long chunkLength)
{
    // Checked before the read, since the tag is then taken from the first two bytes.
    VELMORA_ASSERT(InvalidFormat, chunkLength >= sizeof (FormatBaseChunk),
                   "Wave file Format chunk is shorter than expected");
    // Caps the read at the largest record understood: a 16 byte chunk is read as 16 bytes, a
    // longer claim as the size of the extensible record.
    const unsigned long long wanted =
        chunkLength < sizeof(FormatExtensibleChunk) ? chunkLength : sizeof(FormatExtensibleChunk);
    Templates::auto_ptr<DataIO::Slice> chunk = source().readAligned(wanted);
    // The tag is stored low byte first, so FE FF reads as 0xFFFE. It is taken out before the slice
    // is passed on, because passing the auto_ptr by value gives the slice away.
    const unsigned short tag = static_cast<unsigned short>(chunk->begin()[0] | chunk->begin()[1] << 8);
    if (tag == Wave::WAVE_FORMAT_PCM)
        handleFormatPCMChunk(chunk);
    else if (tag == Wave::WAVE_FORMAT_EXTENSIBLE)
        handleFormatExtensibleChunk(chunk);
    else
        handleUnknownFormatChunk(tag, chunk);
}

void PCMWaveReader::handleFormatPCMChunk(Templates::auto_ptr<DataIO::Slice> formatChunk)
{
    // The check in handleFormatChunk covers only the base record, so the longer PCM record needs
    // its own.
    VELMORA_ASSERT(InvalidFormat, formatChunk -> size () >= sizeof (FormatPCMChunk),
                   "Wave file Format PCM chunk is shorter than expected");
    const FormatExtensibleChunk format = Wave::decodeFormatChunk(formatChunk->begin(), formatChunk->size());
    decodePCMFormat(format);
}

void PCMWaveReader::handleFormatExtensibleChunk(Templates::auto_ptr<DataIO::Slice> formatChunk)
{
    VELMORA_ASSERT(InvalidFormat, formatChunk -> size () >= sizeof (FormatExtensibleChunk),
                   "Wave file Format Extensible chunk is shorter than expected");
    const FormatExtensibleChunk decoded = Wave::decodeFormatChunk(formatChunk->begin(), formatChunk->size());
    const FormatExtensibleChunk* format = &decoded;
    // The tag alone does not prove PCM here, so the sub-format label is compared before any field
    // is stored.
    VELMORA_ASSERT(InvalidFormat,
                   ::memcmp (format -> subFormat, FORMAT_EXTENSIBLE_PCM_LABEL, sizeof (FORMAT_EXTENSIBLE_PCM_LABEL)) == 0,
                   "Wave file does not contain PCM essence");
    decodePCMFormat(*format);
    // Must follow decodePCMFormat, which sets this field to the full sample width. A chunk with 24
    // bits per sample of which 20 are valid ends up as 24 and 20; in the other order both would be
    // 24.
    impl_->validBitsPerSample = format->validBitsPerSample;
}

void PCMWaveReader::handleUnknownFormatChunk(unsigned short, Templates::auto_ptr<DataIO::Slice>)
{
    VELMORA_THROW(InvalidFormat, "Wave file does not contain PCM essence");
}

void PCMWaveReader::decodePCMFormat(const FormatPCMChunk& format)
{
    impl_->bitsPerSample = format.bitsPerSample;
    impl_->numberOfChannels = format.channels;
    impl_->samplesPerSecond = format.samplesPerSecond;
    impl_->numberBlockAlign = format.blockAlign;
    impl_->avgBytesPerSecond = format.avgBytesPerSecond;
    impl_->validBitsPerSample = format.bitsPerSample;
    impl_->formatKnown = true;
}

bool PCMWaveReader::preload()
{
    // The base class has to get through its own preload before chunks can be walked.
    if (!WaveReader::preload())
        return false;
    // Stops right after the format chunk, so that later chunks are not consumed here. If the walk
    // leaves the BetweenChunks state first, the result is false.
    while (!impl_->formatKnown && state() == BetweenChunks)
        nextChunk();
    return impl_->formatKnown;
}

unsigned short PCMWaveReader::bitsPerSample() const
{
    return impl_->bitsPerSample;
}

unsigned short PCMWaveReader::validBitsPerSample() const
{
    return impl_->validBitsPerSample;
}

unsigned short PCMWaveReader::numberOfChannels() const
{
    return impl_->numberOfChannels;
}

unsigned short PCMWaveReader::numberBlockAlign() const
{
    return impl_->numberBlockAlign;
}

unsigned int PCMWaveReader::samplesPerSecond() const
{
    return impl_->samplesPerSecond;
}

unsigned int PCMWaveReader::avgBytesPerSecond() const
{
    return impl_->avgBytesPerSecond;
}

} // namespace S331MMuxHelpers
} // namespace Converters
} // namespace Essence
} // namespace Velmora
