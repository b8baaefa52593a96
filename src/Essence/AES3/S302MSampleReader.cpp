/*
 * Turns whole pair groups of a 302M packet into interleaved little-endian PCM and feeds their
 * framing and channel status bits to the channel loaders. createSampleReader picks the template
 * instance for a depth; the caller then alternates readPacketData, which cuts the input to whole
 * groups, and decode, which fills one new block per piece. Pair states and the count of pairs
 * still loading outlive each call, so channel status can build up over several packets.
 */
#include "S302MSampleReader_impl.h"

#include "DataIO/Memory/MemoryBlockFactory.h"
#include "Exceptions/Exceptions.h"

namespace Velmora {
namespace Essence {
namespace AES3 {
namespace S302M {

namespace {

// Output bytes of one sample: 2 at 16 bits, else 3 (20 bits shifted left by 4).
template <unsigned Bits>
struct Output;

template <>
struct Output<16> {
    static void write(unsigned sample, unsigned char* out)
    {
        out[0] = static_cast<unsigned char>(sample);
        out[1] = static_cast<unsigned char>(sample >> 8);
    }
    static const unsigned BYTES = 2;
};

template <>
struct Output<20> {
    static void write(unsigned sample, unsigned char* out)
    {
        // Sample 0x12345 becomes 0x123450, stored as 0x50, 0x34, 0x12, so 20-bit samples fill the
        // top of a 24-bit word.
        out[0] = static_cast<unsigned char>(sample << 4);
        out[1] = static_cast<unsigned char>(sample >> 4);
        out[2] = static_cast<unsigned char>(sample >> 12);
    }
    static const unsigned BYTES = 3;
};

template <>
struct Output<24> {
    static void write(unsigned sample, unsigned char* out)
    {
        out[0] = static_cast<unsigned char>(sample);
        out[1] = static_cast<unsigned char>(sample >> 8);
        out[2] = static_cast<unsigned char>(sample >> 16);
    }
    static const unsigned BYTES = 3;
};

template <unsigned Bits>
class SampleReader : public SampleReaderBase {
    using Word = DataWord<Bits>;
    using Out = Output<Bits>;

public:
    SampleReader(unsigned pairs, DataIO::SliceReader& reader, const AES3Info& info, ChannelRecords& channels)
        : SampleReaderBase(pairs, pairs * Word::GROUP_BYTES, reader, info, channels)
    {
    }

    const unsigned char* decodePair(const unsigned char* in, unsigned char* out) override
    {
        decodeWord(Word::load(in), out);
        return in + Word::GROUP_BYTES;
    }

    void loadChannelStatusBits(const unsigned char* in, unsigned pair) override
    {
        loadWord(Word::load(in), pair);
    }

    Templates::auto_ptr<DataIO::Slice> decode(const DataIO::Slice& data) override
    {
        const unsigned long long groups = data.size() / groupBytes_;
        // The block is sized by blockAlign but filled by 2 * Out::BYTES per pair, so the two must
        // agree or the loop overruns it. With 20 bits and 4 channels both give 12 bytes per group.
        const unsigned long long size = groups * info_.blockAlign;
        DataIO::BlockHolder block = DataIO::Memory::MemoryBlockFactory::instance().create(size);
        unsigned char* out = block.block()->data();
        const unsigned char* in = data.begin();
        for (unsigned long long g = 0; g < groups; ++g) {
            for (unsigned k = 0; k < pairs_; ++k) {
                const unsigned long long word = Word::load(in);
                // Tested for each word because the count can reach zero in the middle of a piece.
                if (pairsLoading_ != 0)
                    loadWord(word, k);
                decodeWord(word, out);
                in += Word::GROUP_BYTES;
                out += 2 * Out::BYTES;
            }
        }
        return Templates::auto_ptr<DataIO::Slice>(new DataIO::Slice(block.block(), 0, size));
    }

private:
    static void decodeWord(unsigned long long word, unsigned char* out)
    {
        Out::write(Word::sampleA(word), out);
        Out::write(Word::sampleB(word), out + Out::BYTES);
    }

    // Until a pair has seen its first F bit, and once both its loaders are
    // complete, the loaders would ignore the bits; they are not called then.
    void loadWord(unsigned long long word, unsigned pair)
    {
        PairStatus& status = pairStatus_[pair];
        const bool framing = Word::bit(word, Word::F);
        if (status == Done || (status == Waiting && !framing))
            return;
        status = Recording;
        // Pair k owns channels 2k and 2k + 1, so the channel records must exist before the first
        // word is loaded.
        ChannelStatusLoader& a = *channels_[2 * pair]->loader;
        ChannelStatusLoader& b = *channels_[2 * pair + 1]->loader;
        a.push(framing, Word::bit(word, Word::C_A));
        b.push(framing, Word::bit(word, Word::C_B));
        if (a.isComplete() && b.isComplete()) {
            status = Done;
            // Runs once per pair, since a Done pair returns early above; the unsigned count
            // therefore cannot drop below zero.
            --pairsLoading_;
        }
    }
};

} // namespace

// The reader, info and channels are kept as references, so they must outlive this object, and
// later changes to them are seen here.
SampleReaderBase::SampleReaderBase(unsigned pairs, unsigned groupBytes, DataIO::SliceReader& reader,
                                   const AES3Info& info, ChannelRecords& channels)
    : pairs_(pairs), groupBytes_(groupBytes), reader_(reader), info_(info), channels_(channels),
      pairStatus_(pairs, Waiting), pairsLoading_(pairs)
{
}

Templates::auto_ptr<DataIO::Slice> SampleReaderBase::readPacketData(unsigned long long remaining)
{
    if (remaining < groupBytes_) {
        reader_.skip(remaining);
        return Templates::auto_ptr<DataIO::Slice>();
    }
    Templates::auto_ptr<DataIO::Slice> data = reader_.nextSliceAligned(remaining, groupBytes_);
    if (!data.get() || data->size() < groupBytes_)
        return Templates::auto_ptr<DataIO::Slice>();
    // The rest of a packet that is not whole groups: its whole groups are
    // kept and the ragged tail goes back, to be skipped as too short.
    const unsigned long long tail = data->size() % groupBytes_;
    // With 10-byte groups and 47 bytes left, 40 are returned and 7 go back; the next call gets
    // remaining as 7, skips them and returns null.
    if (tail != 0)
        reader_.unget(data->splice(data->end() - tail));
    return data;
}

// The caller owns the returned reader and must delete it.
SampleReaderBase* createSampleReader(unsigned bitsPerSample, unsigned pairs, DataIO::SliceReader& reader,
                                     const AES3Info& info, ChannelRecords& channels)
{
    switch (bitsPerSample) {
    case 16:
        return new SampleReader<16>(pairs, reader, info, channels);
    case 20:
        return new SampleReader<20>(pairs, reader, info, channels);
    case 24:
        return new SampleReader<24>(pairs, reader, info, channels);
    default:
        VELMORA_THROW(InvalidFormat, "AES3 S302M stream contains an invalid number of bits per sample");
    }
}

} // namespace S302M
} // namespace AES3
} // namespace Essence
} // namespace Velmora
