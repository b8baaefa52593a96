// An SMPTE 302M stream whose first packet is cut short: what it decoded is
// handed out, then the stream ends, so a host that reads until the end
// stops.
#include "EssenceTesting.h"

#include "Essence/AES3/S302MHeader.h"
#include "Essence/AES3/S302MSource.h"
#include "Exceptions/Exceptions.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace EssenceTest;
using Essence::AES3::S302M::Header;
using Essence::AES3::S302M::Source;

namespace {

unsigned char reversed(unsigned char b)
{
    unsigned char r = 0;
    for (int i = 0; i < 8; ++i)
        r = static_cast<unsigned char>(r | ((b >> i) & 1) << (7 - i));
    return r;
}

TEST(S302MCutShort, TheDecodedDataIsHandedOutThenTheStreamEnds)
{
    const struct Case {
        const char* name;
        unsigned stated;  // data bytes the header states
        unsigned present; // data bytes that follow it
    } cases[] = {
        {"300 of 500 bytes", 500, 300},
        {"a ragged tail", 500, 302},
        {"less than a group", 500, 3},
        {"no data at all", 500, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 16 bits, 2 channels: 5-byte groups, one frame of 4 output bytes
        // each; the F bits (byte 2, bit 4 of a group) stay clear.
        Header header;
        header.bitsPerSample(16);
        header.numberOfChannels(2);
        header.audioPacketSize(static_cast<unsigned short>(c.stated));
        Bytes stream(header.rawBuffer(), header.rawBuffer() + 4);
        for (unsigned i = 0; i < c.present; ++i)
            stream.push_back(i % 5 == 0 ? static_cast<unsigned char>(i / 5 + 1) : 0);
        Source source(sourceOf(stream));

        int failures = 0;
        const Bytes got = readUntilEnd(source, failures);
        EXPECT_TRUE(source.endOfStream());
        EXPECT_EQ(0, failures);
        const unsigned frames = c.present / 5;
        ASSERT_EQ(4u * frames, got.size());
        for (unsigned f = 0; f < frames; ++f)
            EXPECT_EQ(reversed(static_cast<unsigned char>(f + 1)), got[4 * f]) << f;
        EXPECT_EQ(16u, source.info().bitsPerSample);
        DataIO::Chain more;
        EXPECT_EQ(0u, source.readSamples(10, more));
        EXPECT_EQ(0u, source.read(0)->size());
    }
}

} // namespace
