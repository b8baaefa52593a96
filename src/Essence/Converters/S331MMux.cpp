/*
 * Combines audio sources into one stream of SMPTE 331M elements, each with room for eight 32-bit
 * channel words per sample. Sources are only noted when added; the first read, skip or endOfStream
 * turns them into slots, reading their formats to hand out channel numbers, and later additions
 * are ignored. For an element the slots first buffer their samples, then a 4-byte header is
 * written and the slots write their words in turn, frame by frame. The stream ends as soon as one
 * source has ended.
 */
#include "Essence/Converters/S331MMux.h"

#include "DataIO/Memory/MemoryBlockFactory.h"
#include "Essence/Converters/S331MMuxHelpers.h"
#include "Essence/Rates.h"
#include "Essence/SampleCountSelector.h"
#include "Exceptions/Exceptions.h"
#include "Templates/Containers.h"

#include <string>

namespace Velmora {
namespace Essence {
namespace Converters {

using namespace S331MMuxHelpers;

namespace {

// The smallest source takes two channels, so four slots are enough for eight; sources with more
// channels leave the last slots null.
const unsigned SLOTS = 4;
const unsigned CHANNELS = 8;
const unsigned long long FRAME_BYTES = CHANNELS * 4;
const unsigned long long ELEMENT_HEADER = 4;

// AES3 and Wave entries leave the numeric fields at zero, since those sources read their format
// from the stream; only PCM entries fill them.
struct StreamDescriptor {
    enum Kind { AES3 = 0, Wave = 1, PCM = 2 };

    Templates::SharedPtr<DataIO::SliceSource> source;
    Kind kind;
    unsigned int samplesPerSecond;
    unsigned short bitsPerSample;
    unsigned short validBitsPerSample;
    unsigned short numberOfChannels;
    unsigned short blockAlign;
};

} // namespace

struct S331MMux::Impl {
    VELMORA_CLASS_ALLOCATION

    explicit Impl(const Templates::Rational<int>& editRate)
        : initialized(false), failed(false), channelCount(0), channelValidFlags(0), bitsPerSample_(0),
          bytesHandedOut(0), selector(AES3_SAMPLE_RATE, editRate)
    {
        for (unsigned i = 0; i < SLOTS; ++i)
            slots[i] = nullptr;
    }
    ~Impl()
    {
        for (unsigned i = 0; i < SLOTS; ++i)
            delete slots[i];
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Dropped silently once the slots exist, because the channel numbers are given out by then.
    void add(const StreamDescriptor& stream)
    {
        if (!initialized)
            streams.push_back(stream);
    }
    // False when the sources were refused or none has data.
    bool createSlots();
    void makeSlots();
    BasicSource* createSource(const StreamDescriptor& stream);
    bool anySourceEnded() const;
    Templates::auto_ptr<DataIO::Slice> nextElement();

    Templates::vector<StreamDescriptor> streams;
    BasicSource* slots[SLOTS];
    bool initialized;
    // The sources were refused once: the multiplexer gives nothing more.
    bool failed;
    unsigned char channelCount;
    // Filled by shifting in from the top, so that after eight channels bit 0 stands for the first
    // one. A stereo source and three empty slots give 0xC0, then 0x30, 0x0C and 0x03.
    unsigned char channelValidFlags;
    unsigned char bitsPerSample_;
    unsigned long long bytesHandedOut;
    SampleCountSelector selector;
    bool anyRealSource = false;
};

BasicSource* S331MMux::Impl::createSource(const StreamDescriptor& stream)
{
    switch (stream.kind) {
    case StreamDescriptor::AES3:
        return new AES3Source(channelCount, stream.source);
    case StreamDescriptor::Wave:
        return new WaveSource(channelCount, stream.source);
    default:
        return new PCMSource(channelCount, stream.source, stream.bitsPerSample, stream.validBitsPerSample,
                             stream.numberOfChannels, stream.samplesPerSecond, stream.blockAlign);
    }
}

// Every source brings 2, 4, 6 or 8 channels and an empty slot 2, so the
// slots always fill exactly the eight channels of the element.
void S331MMux::Impl::makeSlots()
{
    unsigned i = 0;
    for (; i < SLOTS && channelCount < CHANNELS; ++i) {
        const StreamDescriptor* stream = i < streams.size() ? &streams[i] : nullptr;
        if (!stream || !stream->source.get()) {
            slots[i] = new NullAES3Source(channelCount);
            channelCount = static_cast<unsigned char>(channelCount + 2);
            channelValidFlags = static_cast<unsigned char>(channelValidFlags >> 2);
            continue;
        }
        // Stored before format is called, so that the destructor frees the source if format or a
        // later check throws.
        slots[i] = createSource(*stream);
        unsigned char channels = 0;
        unsigned char bitsPerSample = 0;
        slots[i]->format(channels, bitsPerSample);
        BasicSource::requireChannelCount(channels);
        if (channelCount + channels > CHANNELS)
            VELMORA_THROW(InvalidFormat, ("SMPTE 331M sources carry at most 8 channels in all, not " +
                                          std::to_string(channelCount + channels))
                                             .c_str());
        channelCount = static_cast<unsigned char>(channelCount + channels);
        for (unsigned c = 0; c < channels; ++c)
            channelValidFlags = static_cast<unsigned char>(channelValidFlags >> 1 | 0x80);
        // PCM and Wave sources report their valid bits here: 20 valid bits in a 24-bit container
        // agree with a 20-bit source, not with a 24-bit one.
        if (bitsPerSample != 0) {
            if (bitsPerSample_ == 0)
                bitsPerSample_ = bitsPerSample;
            VELMORA_ASSERT(InvalidFormat, bitsPerSample_ == bitsPerSample,
                           "Trying to multiplex AES sources with different number of bits per sample");
        }
        anyRealSource = true;
    }
    // Streams left over are refused unless their source is null: two 4-channel streams use up the
    // channels, so a third one throws as stream 3.
    for (; i < streams.size(); ++i)
        if (streams[i].source.get())
            VELMORA_THROW(InvalidFormat, ("SMPTE 331M sources carry at most 8 channels in all: stream " +
                                          std::to_string(i + 1) + " finds none left")
                                             .c_str());
}

bool S331MMux::Impl::createSlots()
{
    if (!initialized) {
        // Set before the attempt, since a second run would count on from a half-advanced
        // channelCount and overwrite filled slots. After a failure the exception goes out once and
        // later calls return false.
        initialized = true;
        try {
            makeSlots();
        } catch (...) {
            failed = true;
            throw;
        }
    }
    return !failed && anyRealSource;
}

bool S331MMux::Impl::anySourceEnded() const
{
    for (unsigned i = 0; i < SLOTS; ++i)
        if (slots[i] && slots[i]->endOfStream())
            return true;
    return false;
}

Templates::auto_ptr<DataIO::Slice> S331MMux::Impl::nextElement()
{
    // The end is checked only between elements; a source that runs short inside one pads with
    // silence.
    if (!createSlots() || anySourceEnded())
        return Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice());
    const unsigned short samples = selector.currentSampleCount();
    for (unsigned i = 0; i < SLOTS; ++i)
        if (slots[i])
            slots[i]->prepare(samples);
    const unsigned long long size = ELEMENT_HEADER + FRAME_BYTES * samples;
    DataIO::BlockHolder block = DataIO::Memory::MemoryBlockFactory::instance().create(size);
    unsigned char* out = block.block()->data();
    // The selector moves on only after the header is written, as both its counts belong to this
    // element. With 1920 samples, 0x780, bytes 1 and 2 are 0x80 and 0x07, and the size is 4 + 32 *
    // 1920 = 61444.
    out[0] = static_cast<unsigned char>(0x80 | (selector.sequenceCount() & 7));
    out[1] = static_cast<unsigned char>(samples);
    out[2] = static_cast<unsigned char>(samples >> 8);
    out[3] = channelValidFlags;
    selector.nextElement();
    out += ELEMENT_HEADER;
    for (unsigned n = 0; n < samples; ++n)
        for (unsigned i = 0; i < SLOTS; ++i)
            if (slots[i])
                out = slots[i]->writeSamples(out);
    bytesHandedOut += size;
    return Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(block.block(), 0, size));
}

S331MMux::S331MMux(const Templates::Rational<int>& editRate) : impl_(new Impl(editRate)) {}

S331MMux::~S331MMux()
{
    delete impl_;
}

void S331MMux::addAES3Stream(const Templates::SharedPtr<DataIO::SliceSource>& source)
{
    impl_->add(StreamDescriptor{source, StreamDescriptor::AES3, 0, 0, 0, 0, 0});
}

void S331MMux::addWaveStream(const Templates::SharedPtr<DataIO::SliceSource>& source)
{
    impl_->add(StreamDescriptor{source, StreamDescriptor::Wave, 0, 0, 0, 0, 0});
}

void S331MMux::addPCMStream(const Templates::SharedPtr<DataIO::SliceSource>& source, unsigned short bitsPerSample,
                            unsigned short validBitsPerSample, unsigned short numberOfChannels,
                            unsigned int samplesPerSecond, unsigned short blockAlign)
{
    impl_->add(StreamDescriptor{source, StreamDescriptor::PCM, samplesPerSecond, bitsPerSample, validBitsPerSample,
                                numberOfChannels, blockAlign});
}

Templates::auto_ptr<DataIO::Slice> S331MMux::read(unsigned long long)
{
    return impl_->nextElement();
}

// Builds the element and throws it away, so sources, sequence count and offset move on as in a
// read; the byte count asked for plays no part.
unsigned long long S331MMux::skip(unsigned long long)
{
    return impl_->nextElement()->size();
}

// Const, yet the first call creates the slots and so may read from the sources or throw.
bool S331MMux::endOfStream() const
{
    return !impl_->createSlots() || impl_->anySourceEnded();
}

unsigned long long S331MMux::absoluteOffset() const
{
    return impl_->bytesHandedOut;
}

} // namespace Converters
} // namespace Essence
} // namespace Velmora
