#include "Essence/AES3/S302MSource.h"

#include "DataIO/BufferSliceSource.h"
#include "DataIO/SliceReader.h"
#include "DataIO/SyncWordFinder.h"
#include "Essence/AES3/S302MHeader.h"
#include "Exceptions/Exceptions.h"
#include "S302MSampleReader_impl.h"

namespace Velmora {
namespace Essence {
namespace AES3 {
namespace S302M {

namespace {

// SMPTE 337M preambles as decoded words appear, by depth: the zero byte
// before Pa and Pa as a masked little-endian word, and Pb.
struct Preamble {
    unsigned wordBytes;
    unsigned int sync;
    unsigned int mask;
    unsigned char pb[3];
    // Byte of Pc that holds the data type in its low five bits.
    unsigned typeByte;
};

const Preamble PREAMBLE_16 = {2, 0xF87200, 0xFFFFFF, {0x1F, 0x4E, 0}, 0};
const Preamble PREAMBLE_20 = {3, 0x6F872000, 0xFFFFFFFF, {0xF0, 0xE1, 0x54}, 1};
const Preamble PREAMBLE_24 = {3, 0x96F87200, 0xFFFFFFFF, {0x1F, 0x4E, 0xA5}, 1};

// Zero bytes at the end of what came before, given the count before chain.
unsigned long long trailingZeros(unsigned long long before, const DataIO::Chain& chain)
{
    unsigned long long zeros = before;
    for (DataIO::Chain::const_iterator it = chain.begin(); it != chain.end(); ++it)
        for (const unsigned char* p = (*it)->begin(); p != (*it)->end(); ++p)
            zeros = *p == 0 ? zeros + 1 : 0;
    return zeros;
}

unsigned long long trailingZeros(unsigned long long before, const DataIO::Slice& slice)
{
    unsigned long long zeros = before;
    for (const unsigned char* p = slice.begin(); p != slice.end(); ++p)
        zeros = *p == 0 ? zeros + 1 : 0;
    return zeros;
}

} // namespace

struct Source::Impl {
    VELMORA_CLASS_ALLOCATION

    explicit Impl(const Templates::SharedPtr<DataIO::SliceSource>& input) : reader(input), infoState(0)
    {
        info.samplingFrequency = Templates::Rational<int>(48000);
        info.dataType = -1;
    }

    bool readPacket();
    bool preload();
    void takeFormatFromChannelStatus();
    void detectDataBurst();
    bool endOfStream() const { return infoState == 2 || (decoded.empty() && reader.endOfStream()); }

    DataIO::SliceReader reader;
    // 0 not loaded yet, 1 loaded, 2 failed.
    int infoState;
    DataIO::Chain decoded;
    AES3Info info;
    Templates::auto_ptr<SampleReaderBase> sampleReader;
    ChannelRecords channels;
    // The first packet's header; later packets must agree with its layout.
    Header first;
};

bool Source::Impl::readPacket()
{
    Templates::auto_ptr<DataIO::Slice> bytes;
    try {
        bytes = reader.readAligned(Header::size());
    } catch (const Exceptions::NotEnoughData&) {
        // A fragment too short for a header ends the stream: it is dropped so
        // that a caller looping until endOfStream stops.
        reader.skip(Header::size());
        throw;
    }
    const Header header(bytes->begin());
    unsigned long long remaining = header.audioPacketSize();
    if (remaining == 0)
        return false;
    if (!sampleReader.get()) {
        const unsigned bits = header.bitsPerSample();
        const unsigned count = header.numberOfChannels();
        info.bitsPerSample = static_cast<unsigned char>(bits);
        info.numberOfChannels = static_cast<unsigned char>(count);
        info.blockAlign = static_cast<unsigned char>((bits + 7) / 8 * count);
        channels.clear();
        for (unsigned c = 0; c < count; ++c)
            channels.push_back(Templates::SharedPtr<ChannelRecord>(new ChannelRecord(), true));
        sampleReader.reset(createSampleReader(bits, count / 2, reader, info, channels));
        first = header;
    } else if ((header.rawBuffer()[2] ^ first.rawBuffer()[2]) & 0xC0 ||
               (header.rawBuffer()[3] ^ first.rawBuffer()[3]) & 0x30) {
        // Another layout than the first packet's: passed over as damaged.
        reader.skip(remaining);
        return false;
    }
    DataIO::Chain packet;
    bool whole = true;
    while (remaining != 0) {
        Templates::auto_ptr<DataIO::Slice> data;
        if (!reader.endOfStream())
            data = sampleReader->readPacketData(remaining);
        if (!data.get()) {
            whole = false;
            break;
        }
        remaining -= data->size();
        packet.push_back(sampleReader->decode(*data));
    }
    // A packet is handed out as one slice, also when its data came in pieces;
    // the whole groups of a damaged packet are handed out too.
    if (packet.slice_count() > 1)
        decoded.push_back(packet.makeSlice(0, packet.data_size()));
    else if (!packet.empty())
        decoded.push_back(packet.erase(packet.begin()));
    return whole;
}

void Source::Impl::takeFormatFromChannelStatus()
{
    for (ChannelRecords::const_iterator it = channels.begin(); it != channels.end(); ++it) {
        if (!(*it)->loader->isComplete())
            continue;
        const ChannelStatus& status = (*it)->status;
        info.samplingFrequency = status.samplingFrequency();
        info.lockIndication = status.lockIndication();
        info.useOfAuxiliarySampleBits = status.useOfAuxiliarySampleBits();
        info.channelMode = status.channelMode();
        info.audioSignalEmphasis = status.audioSignalEmphasis();
        status.serializeData(info.channelStatusData, sizeof(info.channelStatusData));
    }
}

// Reads the decoded data of the first packet through a reader of its own, so
// the data stays queued for the host.
void Source::Impl::detectDataBurst()
{
    const Preamble& preamble =
        info.bitsPerSample == 16 ? PREAMBLE_16 : (info.bitsPerSample == 20 ? PREAMBLE_20 : PREAMBLE_24);
    const unsigned long long w = preamble.wordBytes;
    DataIO::BufferSliceSource* queue = new DataIO::BufferSliceSource();
    Templates::SharedPtr<DataIO::SliceSource> shared(queue, true);
    for (DataIO::Chain::const_iterator it = decoded.begin(); it != decoded.end(); ++it)
        queue->write(Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(**it)));
    queue->close();
    unsigned long long budget = queue->accessible();
    DataIO::SliceReader burst(shared);
    DataIO::SyncWordFinder finder(burst, preamble.sync, preamble.mask);
    // Zero bytes just before the reader's position.
    unsigned long long zeros = 0;
    try {
        while (budget != 0) {
            DataIO::SyncResult result;
            const bool found = finder.find(budget, result);
            const unsigned long long passed = result.data.data_size();
            zeros = trailingZeros(zeros, result.data);
            if (!found)
                return;
            // The candidate: the zero byte, Pa and the word after it.
            Templates::auto_ptr<DataIO::Slice> words = burst.readAligned(1 + 2 * w);
            const unsigned char* p = words->begin();
            unsigned long long cost = passed + 1;
            bool match = zeros >= 4 * w - 1;
            if (match) {
                for (unsigned long long i = 0; i < w; ++i)
                    match = match && p[1 + w + i] == preamble.pb[i];
                if (!match)
                    cost = passed + 2 * w + 1;
            }
            if (match) {
                Templates::auto_ptr<DataIO::Slice> pc = burst.readAligned(2 * w);
                const int type = pc->begin()[preamble.typeByte] & 0x1F;
                info.dataType = type == 1 || type == 4 || type == 5 || type == 8 || type == 28 ? type : -1;
                return;
            }
            // Back to just after what the failed candidate consumed.
            Templates::auto_ptr<DataIO::Slice> rest = words->splice(words->begin() + (cost - passed));
            burst.unget(rest);
            zeros = trailingZeros(zeros, *words);
            budget = cost >= budget ? 0 : budget - cost;
        }
    } catch (const Exceptions::NotEnoughData&) {
        // The buffered data ended inside a candidate.
    }
}

bool Source::Impl::preload()
{
    if (infoState == 1)
        return true;
    if (infoState == 2)
        return false;
    try {
        // A first packet cut short still gave the format in its header, and
        // what it decoded is handed out; only a packet without one (size 0)
        // leaves the format to the next packet.
        if (!readPacket() && !sampleReader.get())
            return false;
        takeFormatFromChannelStatus();
        detectDataBurst();
        infoState = 1;
        return true;
    } catch (const Exceptions::InvalidFormat&) {
        infoState = 2;
        return false;
    }
}

Source::Source(const Templates::SharedPtr<DataIO::SliceSource>& input) : impl_(new Impl(input)) {}

Source::~Source()
{
    delete impl_;
}

Templates::auto_ptr<DataIO::Slice> Source::read(unsigned long long)
{
    if ((impl_->decoded.empty() && impl_->reader.endOfStream()) || !impl_->preload())
        return Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice());
    // preload may have read the input to its end.
    if (impl_->decoded.empty() && !impl_->reader.endOfStream())
        impl_->readPacket();
    if (impl_->decoded.empty())
        return Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice());
    return impl_->decoded.erase(impl_->decoded.begin());
}

unsigned long long Source::absoluteOffset() const
{
    return impl_->reader.absoluteOffset();
}

unsigned long long Source::skip(unsigned long long howMuch)
{
    return impl_->reader.skip(howMuch);
}

bool Source::endOfStream() const
{
    return impl_->endOfStream();
}

bool Source::preload()
{
    return impl_->preload();
}

const AES3Info& Source::info() const
{
    VELMORA_ASSERT(InvalidFormat, impl_ -> preload (), "Trying to get info for a file with an invalid format");
    return impl_->info;
}

unsigned long long Source::readSamples(unsigned long long count, DataIO::Chain& out)
{
    if (count == 0 || endOfStream() || !impl_->preload())
        return 0;
    const unsigned long long frameBytes = impl_->info.blockAlign;
    unsigned long long total = 0;
    while (total < count) {
        if (endOfStream())
            return total;
        Templates::auto_ptr<DataIO::Slice> slice = read(0);
        const unsigned long long frames = slice->size() / frameBytes;
        if (frames == 0)
            continue;
        const unsigned long long wanted = count - total;
        if (frames <= wanted) {
            out.push_back(slice);
            total += frames;
            continue;
        }
        impl_->decoded.push_front(slice->splice(slice->begin() + wanted * frameBytes));
        out.push_back(slice);
        return count;
    }
    return total;
}

} // namespace S302M
} // namespace AES3
} // namespace Essence
} // namespace Velmora
