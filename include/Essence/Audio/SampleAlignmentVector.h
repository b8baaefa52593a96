// Fixed alignment patterns of audio sample counts at the NTSC edit rates: one
// entry per edit unit of the cycle, 0 for an edit unit that carries the
// larger count (samples per edit unit rounded up), 1 for the smaller.
#pragma once

#include "Templates/Containers.h"
#include "Templates/Rational.h"

namespace Velmora {
namespace Essence {
namespace Audio {

class SampleAlignmentVector {
public:
    // Appends the pattern of the rate pair to out, which it never clears.
    // 30000/1001 is known at 48000, 44100, 22050 and 8000 Hz, 60000/1001 at
    // 48000 Hz; other sample rates at those edit rates throw NotImplemented
    // and leave out unchanged. Any other edit rate appends a single 0.
    static void fillSampleAlignmentVector(Templates::vector<unsigned char>& out, unsigned int sampleRate,
                                          Templates::Rational<int> editRate);

private:
    SampleAlignmentVector() = delete;

    static void fill48000HzNTSC(Templates::vector<unsigned char>& out);
    static void fill48000HzNTSCinterlaced(Templates::vector<unsigned char>& out);
    static void fill44100HzNTSC(Templates::vector<unsigned char>& out);
    static void fill22050HzNTSC(Templates::vector<unsigned char>& out);
    static void fill8000HzNTSC(Templates::vector<unsigned char>& out);
};

} // namespace Audio
} // namespace Essence
} // namespace Velmora
