/*
 * Keeps an AES3 channel status block as raw bytes and treats its settings as bit fields, reached
 * through the two field overloads. The stated word length depends on the auxiliary-bits code, and
 * the sampling rate on bytes 0 and 4 together, so their setters look beyond one field. A loader
 * fills a status bit by bit from a framed stream, and a dumper plays one back in the same bit
 * order. The comparisons of the info types go member by member.
 */
#include "Essence/AES3/ChannelStatus.h"

#include "Essence/AES3/AES3Info.h"
#include "Exceptions/Exceptions.h"

#include <cstring>
#include <string>

namespace Velmora {
namespace Essence {
namespace AES3 {

namespace {

// 192 for the 24-byte block of AES3.
const unsigned long long BLOCK_BITS = 8 * sizeof(ChannelStatusDataFormat);

// Word-length codes: the length is the maximum minus 4 plus the step of the
// code; -1 marks the codes that state no length.
const int STEP_OF_CODE[8] = {-1, 0, 2, -1, 3, 4, 1, -1};
// The inverse of STEP_OF_CODE, so the two must change together: step 1 gives code 6, and
// STEP_OF_CODE[6] is 1.
const unsigned char CODE_OF_STEP[5] = {1, 6, 2, 4, 5};

// The maximum word length that the auxiliary-bits code gives, 0 for none.
unsigned char maximumWordLength(unsigned char auxiliary)
{
    if (auxiliary == 0 || auxiliary == 2)
        return 20;
    if (auxiliary == 4)
        return 24;
    // Without a maximum, sourceWordLength reads as 0 and ignores what is written.
    return 0;
}

// In the table, a rate with a nonzero byte0 has a zero byte4 and the reverse, because byte 4 is
// consulted only when the code in byte 0 is 0.
struct FrequencyCode {
    int rate;
    unsigned char byte0;
    unsigned char byte4;
};

// Byte 0 bits 6-7 and byte 4 bits 3-6 of each rate the block can state.
const FrequencyCode FREQUENCIES[] = {
    {48000, 2, 0}, {44100, 1, 0},  {32000, 3, 0},  {24000, 0, 1},  {96000, 0, 2},
    {192000, 0, 3}, {22050, 0, 9}, {88200, 0, 10}, {176400, 0, 11},
};

} // namespace

ChannelStatus::ChannelStatus()
    : data_(static_cast<unsigned char*>(Platform::malloc_alloc::allocate(sizeof(ChannelStatusDataFormat))))
{
    reset();
}

ChannelStatus::ChannelStatus(const ChannelStatusDataFormat& data)
    : data_(static_cast<unsigned char*>(Platform::malloc_alloc::allocate(sizeof(ChannelStatusDataFormat))))
{
    std::memcpy(data_, data, sizeof(ChannelStatusDataFormat));
}

ChannelStatus::ChannelStatus(const ChannelStatus& other)
    : data_(static_cast<unsigned char*>(Platform::malloc_alloc::allocate(sizeof(ChannelStatusDataFormat))))
{
    std::memcpy(data_, other.data_, sizeof(ChannelStatusDataFormat));
}

ChannelStatus& ChannelStatus::operator=(const ChannelStatus& other)
{
    // memmove permits self-assignment, where both pointers are the same. The buffer has a fixed
    // size, so none is allocated.
    std::memmove(data_, other.data_, sizeof(ChannelStatusDataFormat));
    return *this;
}

ChannelStatus::~ChannelStatus()
{
    Platform::malloc_alloc::deallocate(data_, sizeof(ChannelStatusDataFormat));
}

// An all-zero block reads back as linear PCM at 48000 with a word length of 20, the maximum for
// auxiliary code 0.
void ChannelStatus::reset()
{
    std::memset(data_, 0, sizeof(ChannelStatusDataFormat));
}

void ChannelStatus::serializeData(unsigned char* destination, unsigned long long bufferSize) const
{
    VELMORA_ASSERT(InvalidLength, bufferSize >= sizeof (ChannelStatusDataFormat),
                   "Buffer is not large enough to store the ChannelStatus data.");
    std::memcpy(destination, data_, sizeof(ChannelStatusDataFormat));
}

unsigned char ChannelStatus::field(int byte, int shift, unsigned char mask) const
{
    // The mask applies after the shift, so it is given as if the field began at bit 0: field(0, 6,
    // 3) reads the top two bits of byte 0.
    return static_cast<unsigned char>((data_[byte] >> shift) & mask);
}

void ChannelStatus::field(int byte, int shift, unsigned char mask, unsigned char value)
{
    // Clears the field, then sets it. Masking the value keeps neighbouring fields intact, at the
    // price of dropping high bits that do not fit. Writing 5 with shift 3 and mask 7 turns 0xff
    // into 0xef.
    data_[byte] = static_cast<unsigned char>((data_[byte] & ~(mask << shift)) | ((value & mask) << shift));
}

bool ChannelStatus::professionalUse() const
{
    return field(0, 0, 1) != 0;
}

void ChannelStatus::professionalUse(bool value)
{
    field(0, 0, 1, value ? 1 : 0);
}

bool ChannelStatus::linearPCM() const
{
    // Stored inverted: a clear bit means linear PCM.
    return field(0, 1, 1) == 0;
}

void ChannelStatus::linearPCM(bool value)
{
    field(0, 1, 1, value ? 0 : 1);
}

ChannelStatus::AudioSignalEmphasis ChannelStatus::audioSignalEmphasis() const
{
    return static_cast<AudioSignalEmphasis>(field(0, 2, 7));
}

void ChannelStatus::audioSignalEmphasis(AudioSignalEmphasis value)
{
    field(0, 2, 7, static_cast<unsigned char>(value));
}

bool ChannelStatus::lockIndication() const
{
    return field(0, 5, 1) != 0;
}

void ChannelStatus::lockIndication(bool value)
{
    field(0, 5, 1, value ? 1 : 0);
}

ChannelStatus::ChannelMode ChannelStatus::channelMode() const
{
    return static_cast<ChannelMode>(field(1, 0, 15));
}

void ChannelStatus::channelMode(ChannelMode value)
{
    field(1, 0, 15, static_cast<unsigned char>(value));
}

ChannelStatus::UserBitsManagement ChannelStatus::userBitsManagement() const
{
    return static_cast<UserBitsManagement>(field(1, 4, 15));
}

void ChannelStatus::userBitsManagement(UserBitsManagement value)
{
    field(1, 4, 15, static_cast<unsigned char>(value));
}

ChannelStatus::UseOfAuxiliarySampleBits ChannelStatus::useOfAuxiliarySampleBits() const
{
    return static_cast<UseOfAuxiliarySampleBits>(field(2, 0, 7));
}

void ChannelStatus::useOfAuxiliarySampleBits(UseOfAuxiliarySampleBits value)
{
    // A length code means another length under another maximum, so the length is read first and
    // encoded again afterwards. A length of 20 has code 5 under a maximum of 20 but code 1 under
    // 24.
    const unsigned char length = sourceWordLength();
    field(2, 0, 7, static_cast<unsigned char>(value));
    // Zero means that the old auxiliary code gave no maximum, so there is no length to carry over.
    if (length != 0)
        sourceWordLength(length);
}

unsigned char ChannelStatus::sourceWordLength() const
{
    const unsigned char maximum = maximumWordLength(field(2, 0, 7));
    if (maximum == 0)
        return 0;
    const int step = STEP_OF_CODE[field(2, 3, 7)];
    // A code without a length reads as the maximum. With maximum 24, code 6 is step 1 and gives 24
    // - 4 + 1 = 21.
    return step < 0 ? maximum : static_cast<unsigned char>(maximum - 4 + step);
}

void ChannelStatus::sourceWordLength(unsigned char length)
{
    const unsigned char maximum = maximumWordLength(field(2, 0, 7));
    if (maximum == 0)
        return;
    // Signed, so a length that is too short gives a negative step and not a huge one. For 22 under
    // a maximum of 24 the step is 2.
    const int step = static_cast<int>(length) - (maximum - 4);
    // Lengths outside the five steps store code 0, which reads back as the maximum.
    field(2, 3, 7, step >= 0 && step <= 4 ? CODE_OF_STEP[step] : 0);
}

// Tells a length code that was set from the maximum that sourceWordLength reports for code 0.
bool ChannelStatus::isSourceWordLenghtLoaded()
{
    return field(2, 3, 7) != 0;
}

Templates::Rational<int> ChannelStatus::samplingFrequencyFromByte0() const
{
    switch (field(0, 6, 3)) {
    case 1:
        return Templates::Rational<int>(44100);
    case 3:
        return Templates::Rational<int>(32000);
    // Takes in code 2, which states 48000, and code 0, which states no rate here.
    default:
        return Templates::Rational<int>(48000);
    }
}

Templates::Rational<int> ChannelStatus::samplingFrequencyFromByte4() const
{
    const unsigned char code = field(4, 3, 15);
    // The test of byte0 leaves out the rates that byte 0 states itself, whose byte4 is 0 for that
    // reason. A code with no match falls back to 48000.
    for (const FrequencyCode& f : FREQUENCIES)
        if (f.byte0 == 0 && f.byte4 == code)
            return Templates::Rational<int>(f.rate);
    return Templates::Rational<int>(48000);
}

Templates::Rational<int> ChannelStatus::samplingFrequency() const
{
    Templates::Rational<int> rate = field(0, 6, 3) == 0 ? samplingFrequencyFromByte4() : samplingFrequencyFromByte0();
    // This bit scales the rate by 1000/1001, so 48000 becomes 48000000/1001, about 47952.
    if (field(4, 7, 1) != 0)
        rate *= Templates::Rational<int>(1000, 1001);
    return rate;
}

// The rate is checked whole before any bit changes; the scaling bit follows
// the rate, so a plain rate clears it. A scaled rate is one whose product
// with 1001/1000 is whole: its reduced denominator is 1001, or 143 for the
// rates of the 44.1 kHz family, which are multiples of 7.
void ChannelStatus::samplingFrequency(const Templates::Rational<int>& rate)
{
    // A zero denominator does not count as scaled; it fails the test for a whole rate below and
    // ends in the throw.
    const bool scaled = rate.denominator() != 1 && rate.denominator() != 0;
    Templates::Rational<int> base = rate;
    // Undoes the scaling, so that the table needs plain rates only: 48000000/1001 becomes 48000.
    if (scaled)
        base *= Templates::Rational<int>(1001, 1000);
    const FrequencyCode* code = nullptr;
    if (base.denominator() == 1)
        for (const FrequencyCode& f : FREQUENCIES)
            if (f.rate == base.numerator())
                code = &f;
    if (!code)
        VELMORA_THROW(InvalidValue, ("The AES3 channel status cannot state the sampling frequency " +
                                     std::to_string(rate.numerator()) + "/" + std::to_string(rate.denominator()))
                                        .c_str());
    field(0, 6, 3, code->byte0);
    field(4, 3, 15, code->byte4);
    field(4, 7, 1, scaled ? 1 : 0);
}

// The byte as stored. The other setters do not update it, so it has to be set again after they
// change the block.
unsigned char ChannelStatus::crc() const
{
    return data_[23];
}

void ChannelStatus::crc(unsigned char value)
{
    data_[23] = value;
}

// Keeps a reference and clears the status at once, so the status must outlive the loader and loses
// its earlier contents.
ChannelStatusLoader::ChannelStatusLoader(ChannelStatus& status)
    : status_(status), index_(0), recording_(false), complete_(false)
{
    status_.reset();
}

void ChannelStatusLoader::reset()
{
    index_ = 0;
    recording_ = false;
    complete_ = false;
    status_.reset();
}

void ChannelStatusLoader::set(unsigned long long index, bool value)
{
    unsigned char* data = status_.data_;
    // Bits count from the low end of each byte: index 10 is bit 2 of byte 1.
    const unsigned char bit = static_cast<unsigned char>(1u << (index % 8));
    if (value)
        data[index / 8] |= bit;
    else
        data[index / 8] &= static_cast<unsigned char>(~bit);
}

// Drops bits until the first framing mark, then stores one bit per call until the block is full.
// Later bits are ignored until reset.
void ChannelStatusLoader::push(bool framing, bool bit)
{
    // Returning before the assertion lets the framing mark of the next block pass without an
    // error.
    if (complete_)
        return;
    VELMORA_ASSERT(InvalidFormat, !(recording_ && !complete_ && framing), "Framing bit set during a frame.");
    if (framing)
        recording_ = true;
    if (!recording_)
        return;
    set(static_cast<unsigned long long>(index_), bit);
    if (++index_ == static_cast<int>(BLOCK_BITS)) {
        index_ = 0;
        complete_ = true;
    }
}

ChannelStatusDumper::ChannelStatusDumper(const ChannelStatus& status)
    : status_(status), index_(0), blockStart_(true)
{
}

bool ChannelStatusDumper::get(unsigned long long index) const
{
    // The same bit order as in the loader's set, so a dumped block loads back unchanged.
    return (status_.rawBuffer()[index / 8] >> (index % 8) & 1) != 0;
}

void ChannelStatusDumper::reset()
{
    index_ = 0;
    blockStart_ = true;
}

void ChannelStatusDumper::pop(bool& framing, bool& bit)
{
    // True only for the first bit of a block, which is where the loader starts recording.
    framing = blockStart_;
    bit = get(static_cast<unsigned long long>(index_));
    blockStart_ = false;
    // After the last bit the dump starts over with bit 0 and a new framing mark, so a caller can
    // keep popping to repeat the status.
    if (++index_ == static_cast<int>(BLOCK_BITS))
        reset();
}

bool operator==(const AES3Info& a, const AES3Info& b)
{
    // The casts select the comparison of the base type; without them this operator would call
    // itself.
    return static_cast<const Wave::PCMInfo&>(a) == static_cast<const Wave::PCMInfo&>(b) &&
           a.lockIndication == b.lockIndication && a.useOfAuxiliarySampleBits == b.useOfAuxiliarySampleBits &&
           a.channelMode == b.channelMode && a.audioSignalEmphasis == b.audioSignalEmphasis;
}

bool operator<(const AES3Info& a, const AES3Info& b)
{
    const Wave::PCMInfo& pa = a;
    const Wave::PCMInfo& pb = b;
    // Asked both ways, because only when neither part is less do the AES3 members decide.
    if (pa < pb)
        return true;
    if (pb < pa)
        return false;
    // The same four members as in operator==, so two infos of which neither is less are also
    // equal. The first difference decides.
    const int left[] = {a.lockIndication ? 1 : 0, static_cast<int>(a.useOfAuxiliarySampleBits),
                        static_cast<int>(a.channelMode), static_cast<int>(a.audioSignalEmphasis)};
    const int right[] = {b.lockIndication ? 1 : 0, static_cast<int>(b.useOfAuxiliarySampleBits),
                         static_cast<int>(b.channelMode), static_cast<int>(b.audioSignalEmphasis)};
    for (int i = 0; i < 4; ++i)
        if (left[i] != right[i])
            return left[i] < right[i];
    return false;
}

} // namespace AES3

namespace Wave {

bool operator==(const PCMInfo& a, const PCMInfo& b)
{
    return a.bitsPerSample == b.bitsPerSample && a.numberOfChannels == b.numberOfChannels &&
           a.blockAlign == b.blockAlign && a.samplingFrequency == b.samplingFrequency;
}

// Compares member by member in a fixed order. A member added to operator== must be added here too,
// or ordered containers would take differing values for the same key.
bool operator<(const PCMInfo& a, const PCMInfo& b)
{
    if (a.bitsPerSample != b.bitsPerSample)
        return a.bitsPerSample < b.bitsPerSample;
    if (a.numberOfChannels != b.numberOfChannels)
        return a.numberOfChannels < b.numberOfChannels;
    if (a.blockAlign != b.blockAlign)
        return a.blockAlign < b.blockAlign;
    return a.samplingFrequency < b.samplingFrequency;
}

} // namespace Wave
} // namespace Essence
} // namespace Velmora
