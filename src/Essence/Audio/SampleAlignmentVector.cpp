/*
 * Appends to the caller's vector the repeating cycle of long and short edit units for sample rates
 * that do not divide evenly into an NTSC edit rate. An entry of 0 stands for the larger sample
 * count and 1 for one sample fewer. The edit rate is matched first, then the sample rate, and the
 * chosen cycle is spelled as digit strings that two local helpers turn into bytes. Entries already
 * in the vector are kept in front.
 */
#include "Essence/Audio/SampleAlignmentVector.h"

#include "Exceptions/Exceptions.h"

#include <cstring>

namespace Velmora {
namespace Essence {
namespace Audio {

namespace {

void appendPattern(Templates::vector<unsigned char>& out, const char* pattern)
{
    // Subtracting '0' stores the numbers 0 and 1 rather than the characters.
    for (const char* p = pattern; *p; ++p)
        out.push_back(static_cast<unsigned char>(*p - '0'));
}

void appendRuns(Templates::vector<unsigned char>& out, const char* pair, int times)
{
    for (int i = 0; i < times; ++i)
        appendPattern(out, pair);
}

} // namespace

void SampleAlignmentVector::fillSampleAlignmentVector(Templates::vector<unsigned char>& out,
                                                      unsigned int sampleRate, Templates::Rational<int> editRate)
{
    if (editRate == Templates::Rational<int>(30000, 1001)) {
        switch (sampleRate) {
        case 48000:
            fill48000HzNTSC(out);
            return;
        case 44100:
            fill44100HzNTSC(out);
            return;
        case 22050:
            fill22050HzNTSC(out);
            return;
        case 8000:
            fill8000HzNTSC(out);
            return;
        default:
            // Thrown before anything is appended, so out is unchanged for a rate with no cycle.
            VELMORA_THROW(NotImplemented,
                          "30000/1001 Edit Rate supported only for 48KHz, 44.1KHz, 22.05KHz and 8KHz.");
        }
    }
    if (editRate == Templates::Rational<int>(60000, 1001)) {
        if (sampleRate != 48000)
            VELMORA_THROW(NotImplemented, "60000/1001 Edit Rate only supported for 48KHz.");
        fill48000HzNTSCinterlaced(out);
        return;
    }
    // Any other edit rate gets a cycle of one long unit, whatever the sample rate.
    out.push_back(0);
}

// 1602 / 1601 samples, 8008 in five edit units.
void SampleAlignmentVector::fill48000HzNTSC(Templates::vector<unsigned char>& out)
{
    // Three 0s and two 1s: 3 * 1602 + 2 * 1601 = 8008.
    appendPattern(out, "01010");
}

// 801 / 800 samples, 8008 in ten edit units.
void SampleAlignmentVector::fill48000HzNTSCinterlaced(Templates::vector<unsigned char>& out)
{
    appendPattern(out, "0010000100");
}

// 1472 / 1471 samples, 147147 in a hundred edit units.
void SampleAlignmentVector::fill44100HzNTSC(Templates::vector<unsigned char>& out)
{
    // The runs below must add up to 100 entries, with 47 zeros and 53 ones: 47 * 1472 + 53 * 1471
    // = 147147.
    out.reserve(out.size() + 100);
    appendPattern(out, "0");
    appendRuns(out, "10", 7);
    appendPattern(out, "11");
    appendRuns(out, "01", 8);
    appendRuns(out, "10", 8);
    appendPattern(out, "11");
    appendRuns(out, "01", 7);
    appendRuns(out, "10", 8);
    appendPattern(out, "11");
    appendRuns(out, "01", 8);
    appendPattern(out, "1");
}

// 736 / 735 samples, 147147 in two hundred edit units.
void SampleAlignmentVector::fill22050HzNTSC(Templates::vector<unsigned char>& out)
{
    // Holds 53 ones in 200 digits: 147 * 736 + 53 * 735 = 147147.
    static const char* const pattern = "01000100010001001000100010001000100100010001000100"
                                       "10001000100010001001000100010001001000100010001000"
                                       "10010001000100010010001000100010010001000100010001"
                                       "00100010001000100100010001000100010010001000100010";
    appendPattern(out, pattern);
}

// 267 / 266 samples, 4004 in fifteen edit units.
void SampleAlignmentVector::fill8000HzNTSC(Templates::vector<unsigned char>& out)
{
    // Only the eighth unit is short: 14 * 267 + 266 = 4004.
    appendPattern(out, "000000010000000");
}

} // namespace Audio
} // namespace Essence
} // namespace Velmora
