#include "Essence/MPEG/S328MHelpers.h"

#include "Exceptions/Exceptions.h"

namespace Velmora {
namespace Essence {
namespace MPEG {
namespace S328MHelpers {

namespace {

unsigned char bcd(unsigned int value, unsigned int tensMask)
{
    return static_cast<unsigned char>(((value / 10) & tensMask) << 4 | value % 10);
}

unsigned char fromBcd(unsigned char byte, unsigned int tensMask)
{
    return static_cast<unsigned char>(((byte >> 4) & tensMask) * 10 + (byte & 0x0F));
}

// Bits 63..0 of the code word into the nine bytes: four groups of 16 bits,
// each followed by a marker bit, then four zero bits.
S328M_TIME_CODE pack(unsigned long long word)
{
    S328M_TIME_CODE code = {};
    unsigned int bit = 0; // bit position in the 72-bit field, from its most significant end
    auto put = [&code, &bit](bool value) {
        if (value)
            code.bytes[bit / 8] |= static_cast<unsigned char>(0x80 >> (bit % 8));
        ++bit;
    };
    for (int group = 0; group < 4; ++group) {
        for (int i = 0; i < 16; ++i)
            put((word >> (63 - (group * 16 + i))) & 1);
        put(true);
    }
    return code;
}

unsigned long long unpack(const S328M_TIME_CODE& code)
{
    unsigned long long word = 0;
    unsigned int bit = 0;
    for (int group = 0; group < 4; ++group) {
        for (int i = 0; i < 16; ++i, ++bit)
            word = word << 1 | ((code.bytes[bit / 8] >> (7 - bit % 8)) & 1);
        ++bit; // marker
    }
    return word;
}

} // namespace

S328M_TIME_CODE encodeS328MTimecode(const Utils::TimeCode& timecode, bool thirtyFrameLayout)
{
    unsigned char frames = bcd(timecode.frames(), 3);
    unsigned char seconds = bcd(timecode.seconds(), 7);
    const unsigned char minutes = bcd(timecode.minutes(), 7);
    unsigned char hours = bcd(timecode.hours(), 3);
    if (thirtyFrameLayout) {
        if (timecode.dropFrame())
            frames |= 0x40;
        if (timecode.fieldPhase())
            seconds |= 0x80;
    } else if (timecode.fieldPhase()) {
        hours |= 0x80;
    }
    const unsigned long long word =
        static_cast<unsigned long long>(frames) << 56 | static_cast<unsigned long long>(seconds) << 48 |
        static_cast<unsigned long long>(minutes) << 40 | static_cast<unsigned long long>(hours) << 32;
    return pack(word);
}

Utils::TimeCode decodeS328MTimecode(const S328M_TIME_CODE& code, const Templates::Rational<int>& editRate,
                                    bool thirtyFrameLayout)
{
    VELMORA_ASSERT(InvalidValue, editRate.denominator() > 0 && editRate.numerator() > 0,
                   "The edit rate of a timecode must be positive");
    const long long rate =
        (static_cast<long long>(editRate.numerator()) + editRate.denominator() - 1) / editRate.denominator();
    VELMORA_ASSERT(InvalidValue, rate <= 255, "Invalid frameRate.");
    const unsigned long long word = unpack(code);
    const unsigned char frames = static_cast<unsigned char>(word >> 56);
    const unsigned char seconds = static_cast<unsigned char>(word >> 48);
    const unsigned char minutes = static_cast<unsigned char>(word >> 40);
    const unsigned char hours = static_cast<unsigned char>(word >> 32);
    const bool dropFrame = thirtyFrameLayout && (frames & 0x40);
    // The timecode keeps a field phase only at 50 and 60 fps; at other rates
    // the bit (the polarity or field mark there) is dropped.
    const bool fieldPhase =
        (rate == 50 || rate == 60) && (thirtyFrameLayout ? (seconds & 0x80) != 0 : (hours & 0x80) != 0);
    return Utils::TimeCode(static_cast<unsigned char>(rate), fromBcd(hours, 3), fromBcd(minutes, 7),
                           fromBcd(seconds, 7), fromBcd(frames, 3), dropFrame, fieldPhase);
}

} // namespace S328MHelpers
} // namespace MPEG
} // namespace Essence
} // namespace Velmora
