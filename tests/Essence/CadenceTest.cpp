// Samples per edit unit: the selector's cycles and the fixed alignment patterns.
#include "Essence/Audio/SampleAlignmentVector.h"
#include "Essence/SampleCountSelector.h"
#include "Exceptions/Exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Velmora;
using Velmora::Essence::SampleCountSelector;
using R = Templates::Rational<int>;

namespace {

// Entry i of both vectors belongs to the same edit unit, so a count can be matched to its place in
// the cycle.
struct Walk {
    std::vector<unsigned> counts;
    std::vector<unsigned> sequence;
};

// Each unit is read before the selector advances, so entry 0 is the state right after
// construction. The caller's selector is left units steps further on.
Walk walk(SampleCountSelector& selector, int units)
{
    Walk w;
    for (int i = 0; i < units; ++i) {
        w.counts.push_back(selector.currentSampleCount());
        w.sequence.push_back(selector.sequenceCount());
        selector.nextElement();
    }
    return w;
}

} // namespace

// At 30000/1001 a unit lasts 48000 * 1001 / 30000 = 1601.6 samples, so five units must share 8008:
// 1601 + 1602 + 1601 + 1602 + 1602. The sixth entry shows the cycle starting over. The sequence
// number begins at 2 and passes through 1 on the fifth unit. Rates that divide evenly keep one
// count and sequence 0.
TEST(SampleCountSelector, Cycles)
{
    struct Case {
        const char* name;
        R sampleRate, editRate;
        std::vector<unsigned> counts, sequence;
        unsigned maximum;
        bool vbe;
    } cases[] = {
        {"48 kHz at 30000/1001", Essence::AES3_SAMPLE_RATE, Essence::EDIT_RATE_NTSC_FRAME,
         {1601, 1602, 1601, 1602, 1602, 1601}, {2, 3, 4, 5, 1, 2}, 1602, true},
        {"48 kHz at 60000/1001", Essence::AES3_SAMPLE_RATE, Essence::EDIT_RATE_NTSC_FIELD,
         {800, 801, 801, 801, 801, 800}, {2, 3, 4, 5, 1, 2}, 801, true},
        {"48 kHz at 25/1", Essence::AES3_SAMPLE_RATE, Essence::EDIT_RATE_PAL_FRAME,
         {1920, 1920, 1920}, {0, 0, 0}, 1920, false},
        {"48 kHz at 24/1", Essence::AES3_SAMPLE_RATE, Essence::EDIT_RATE_24, {2000, 2000}, {0, 0}, 2000, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleCountSelector selector(c.sampleRate, c.editRate);
        // Asked before any step, so the answer has to be 1602 even while the current count is
        // still 1601.
        EXPECT_EQ(c.maximum, selector.maximumSampleCount());
        EXPECT_EQ(c.vbe, selector.isVBE());
        Walk w = walk(selector, static_cast<int>(c.counts.size()));
        EXPECT_EQ(c.counts, w.counts);
        EXPECT_EQ(c.sequence, w.sequence);
    }
}

// 44100 * 1001 / 30000 is 1471.47, which becomes whole only after 100 units, at 147147 samples.
// The walk covers two full cycles and one unit more; the sum leaves that last unit out, and its
// sequence number shows the second wrap.
TEST(SampleCountSelector, CycleOfAHundredAt44100SumsToTheSamples)
{
    SampleCountSelector selector(R(44100), Essence::EDIT_RATE_NTSC_FRAME);
    Walk w = walk(selector, 201);
    unsigned long long total = 0;
    for (int i = 0; i < 200; ++i)
        total += w.counts[i];
    EXPECT_EQ(2u * 147147u, total);
    EXPECT_EQ(2u, w.sequence[0]);
    EXPECT_EQ(100u, w.sequence[98]);
    EXPECT_EQ(1u, w.sequence[99]);
    EXPECT_EQ(2u, w.sequence[100]);
}

TEST(SampleCountSelector, CopyAdvancesOnItsOwn)
{
    SampleCountSelector a(Essence::AES3_SAMPLE_RATE, Essence::EDIT_RATE_NTSC_FRAME);
    a.nextElement();
    // The copy starts from the second unit of the cycle. Stepping it must leave a at 1602 with
    // sequence 3, so the two may not share their position.
    SampleCountSelector b(a);
    b.nextElement();
    EXPECT_EQ(1602u, a.currentSampleCount());
    EXPECT_EQ(3u, a.sequenceCount());
    EXPECT_EQ(1601u, b.currentSampleCount());
    EXPECT_EQ(4u, b.sequenceCount());
}

TEST(SampleCountSelector, RefusesRatesItCannotCount)
{
    struct Case {
        const char* name;
        R sampleRate, editRate;
    } cases[] = {
        {"zero edit rate", R(48000), R(0)},
        {"zero sample rate", R(0), R(25)},
        {"negative edit rate", R(48000), R(-25)},
        {"negative sample rate", R(-48000), R(25)},
        {"infinite edit rate", R(48000), R(1, 0)},
        {"65536 samples per edit unit", R(65536), R(1)},
        {"192 kHz at 1/1", R(192000), R(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(SampleCountSelector(c.sampleRate, c.editRate), Exceptions::InvalidValue);
    }
    // The largest count accepted is 65535, what 16 bits can hold; one more sample per unit is
    // refused above.
    EXPECT_EQ(65535u, SampleCountSelector(R(65535), R(1)).currentSampleCount());
}

TEST(SampleCountSelector, RateConstants)
{
    EXPECT_EQ(R(24), Essence::EDIT_RATE_24);
    EXPECT_EQ(R(30), Essence::EDIT_RATE_30);
    EXPECT_EQ(R(30000, 1001), Essence::EDIT_RATE_NTSC_FRAME);
    EXPECT_EQ(R(60000, 1001), Essence::EDIT_RATE_NTSC_FIELD);
    EXPECT_EQ(R(50), Essence::EDIT_RATE_PAL_FIELD);
    EXPECT_EQ(R(25), Essence::EDIT_RATE_PAL_FRAME);
    EXPECT_EQ(R(48000), Essence::AES3_SAMPLE_RATE);
}

// In a pattern 0 stands for the larger count and 1 for the smaller. "01010" is 1602 + 1601 + 1602
// + 1601 + 1602 = 8008, the same total as the selector's cycle at these rates but in another
// order: the selector starts with 1601.
TEST(SampleAlignmentVector, Patterns)
{
    struct Case {
        unsigned sampleRate;
        R editRate;
        std::string pattern;
        unsigned larger, smaller, samples;
    } cases[] = {
        {48000, R(30000, 1001), "01010", 1602, 1601, 8008},
        {48000, R(60000, 1001), "0010000100", 801, 800, 8008},
        {8000, R(30000, 1001), "000000010000000", 267, 266, 4004},
        {44100, R(30000, 1001),
         "0101010101010101101010101010101011010101010101010110101010101010110101010101010101101010101010101011",
         1472, 1471, 147147},
        {22050, R(30000, 1001),
         "0100010001000100100010001000100010010001000100010010001000100010001001000100010001001000100010001000"
         "1001000100010001001000100010001001000100010001000100100010001000100100010001000100010010001000100010",
         736, 735, 147147},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sampleRate);
        // The one element already present must survive, which shows that the pattern is appended
        // to the vector and does not replace its contents.
        Templates::vector<unsigned char> out(1, 9);
        Essence::Audio::SampleAlignmentVector::fillSampleAlignmentVector(out, c.sampleRate, c.editRate);
        ASSERT_EQ(c.pattern.size() + 1, out.size());
        EXPECT_EQ(9, out[0]);
        std::string got;
        unsigned samples = 0;
        for (size_t i = 1; i < out.size(); ++i) {
            got += static_cast<char>('0' + out[i]);
            samples += out[i] ? c.smaller : c.larger;
        }
        EXPECT_EQ(c.pattern, got);
        EXPECT_EQ(c.samples, samples);
    }
}

// 44100 / 25 is exactly 1764, so a single 0 is enough. Rate pairs that need a cycle but have no
// stored pattern throw, and the vector keeps its one element.
TEST(SampleAlignmentVector, OtherRates)
{
    Templates::vector<unsigned char> out;
    Essence::Audio::SampleAlignmentVector::fillSampleAlignmentVector(out, 44100, R(25));
    EXPECT_EQ(Templates::vector<unsigned char>(1, 0), out);
    EXPECT_THROW(Essence::Audio::SampleAlignmentVector::fillSampleAlignmentVector(out, 32000, R(30000, 1001)),
                 Exceptions::NotImplemented);
    EXPECT_THROW(Essence::Audio::SampleAlignmentVector::fillSampleAlignmentVector(out, 44100, R(60000, 1001)),
                 Exceptions::NotImplemented);
    EXPECT_EQ(1u, out.size());
}
