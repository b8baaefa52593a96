// The essence of the descriptor fixtures, shared by the program that writes
// them and the tests that read them back: synthetic IAB and MGA frames of
// given sizes, and one timed-text document. The JPEG 2000 fixture wraps the
// codestreams beside it (jpeg2000.frame1.j2c to jpeg2000.frame3.j2c).
#pragma once

#include "GCAnalyzers.h"

#include <cstring>
#include <vector>

namespace DescriptorFixtures {

using Frames = std::vector<std::vector<unsigned char>>;

// Frames of synthetic stream seed, of the sizes in turn.
inline Frames syntheticFrames(unsigned int seed, const std::vector<unsigned int>& sizes)
{
    Frames frames;
    unsigned long long offset = 0;
    for (unsigned int size : sizes) {
        frames.push_back(GCTesting::syntheticBytes(seed, offset, size));
        offset += size;
    }
    return frames;
}

// Ten IAB frames at 24 fps.
inline Frames iabFrames() { return syntheticFrames(21, {400, 437, 474, 511, 548, 585, 622, 659, 696, 733}); }

// Twelve MGA frames at 25 fps.
inline Frames mgaFrames() { return syntheticFrames(22, {512, 480, 640, 512, 700, 300, 512, 512, 800, 256, 512, 600}); }

// The timed-text document: one clip of 48 edit units at 24 fps.
inline Frames timedTextFrames()
{
    static const char document[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<tt xmlns=\"http://www.w3.org/ns/ttml\" xml:lang=\"en\">\n"
        "  <body><div><p begin=\"00:00:00.000\" end=\"00:00:02.000\">Velmora</p></div></body>\n"
        "</tt>\n";
    return Frames{std::vector<unsigned char>(document, document + std::strlen(document))};
}

} // namespace DescriptorFixtures
