// Clip-wrapped containers: the VC-3 OP-Atom file whose label no table row
// knows, and the OP-Atom PCM file labelled clip-wrapped, deliver their one
// clip once at the reciprocal rate; the PCM file as written reads as its
// frame-wrapped label says.
#include "EssenceReadingTesting.h"

#include "MXFIO/ContentStorageProfile.h"
#include "MXFIO/ContentStorageReader.h"
#include "Metadata/Structural/Sequence.h"
#include "Metadata/Structural/Track.h"

#include <algorithm>
#include <numeric>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using namespace EssenceReadingTesting;
using MXFIO::EssenceReader;
using Templates::Rational;

namespace {

// Sums the packet sizes probed for the fixture: a clip read in one piece must be this long,
// however many packets were listed.
unsigned long long probedTotal(const std::string& fixture)
{
    unsigned long long total = 0;
    for (const Probed& p : probedPackets(fixture))
        total += p.size;
    return total;
}

struct ClipCase {
    const char* name;
    Bytes bytes;
    Rational<int> rate;
    unsigned long long length;
};

std::vector<ClipCase> clipCases()
{
    // Three edit units at 25/1 last 3/25 of a second, so as a single unit they run at 25/3. The
    // PCM clip's 5/1 likewise stands for a fifth of a second.
    return {{"opatom_vc3", VelmoraTest::fixtureBytes("opatom_vc3.mxf"), Rational<int>(25, 3), probedTotal("opatom_vc3")},
            {"opatom_pcm patched", clipWrappedPCM(VelmoraTest::fixtureBytes("opatom_pcm.mxf")), Rational<int>(5, 1),
             probedTotal("opatom_pcm")}};
}

} // namespace

TEST(ClipWrapping, OneClipOnceAtTheReciprocalRate)
{
    for (const ClipCase& c : clipCases()) {
        SCOPED_TRACE(c.name);
        OpenFile file(c.bytes);
        MXFIO::ContentStorageReader container(file.reader, file.containerData(), true, true, noProfile());
        EXPECT_EQ(1, container.duration());
        EXPECT_EQ(c.rate, container.editRate().value());
        EXPECT_TRUE(container.seek(0));
        EXPECT_FALSE(container.seek(1));
        EXPECT_FALSE(container.seek(-1));

        std::vector<const GenericPackage*> packages{file.material(), file.filePackages().front()};
        for (const GenericPackage* p : packages) {
            auto reader = essenceReader(file, *p);
            // The second pass fails if rewind leaves the reader at the end reached by the first.
            for (int pass = 0; pass < 2; ++pass) {
                SCOPED_TRACE(pass == 0 ? "first read" : "after rewind");
                EssenceReader::ElementEditUnit unit;
                reader->nextElementEditUnit(4096, unit);
                ASSERT_NE(nullptr, unit.packet.get());
                EXPECT_EQ(c.length, unit.packet->length());
                // One edit unit lasts the inverse of the rate, so 25/3 gives 3/25.
                EXPECT_EQ(Rational<long long>(c.rate.denominator(), c.rate.numerator()), unit.duration);
                EXPECT_EQ(0u, unit.skippedAtStart);
                EXPECT_EQ(0u, unit.skippedAtEnd);
                EXPECT_FALSE(unit.partial);
                reader->nextElementEditUnit(4096, unit);
                EXPECT_EQ(nullptr, unit.packet.get());
                reader->rewind();
            }
        }
    }
}

TEST(ClipWrapping, UnpatchedPCMReadsAsItsFrameLabelSays)
{
    OpenFile file(VelmoraTest::fixtureBytes("opatom_pcm.mxf"));
    MXFIO::ContentStorageReader container(file.reader, file.containerData(), true, true, noProfile());
    // Without the patch the container no longer counts as one edit unit, yet the essence reader
    // still hands over all the sound in one delivery.
    EXPECT_NE(1, container.duration());
    auto reader = essenceReader(file, *file.material());
    const std::vector<Delivery> got = readAll(*reader);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(probedTotal("opatom_pcm"), got.front().length);
}

// The unknown label decides by the first packet's size against the
// container: its value alone, or its KLV with the fill after it. A fill one
// byte longer or shorter makes it frame-wrapped.
TEST(ClipWrapping, UnknownLabelComparesTheFirstPacketWithTheContainer)
{
    const Bytes vc3 = VelmoraTest::fixtureBytes("opatom_vc3.mxf");
    // Only 12 of the key's 16 bytes are searched for, since the last four differ by element. The
    // first match is taken, and adding 16 steps over the whole key to its length.
    const Bytes essencePrefix = VelmoraTest::hex("06 0e 2b 34 01 02 01 01 0d 01 03 01");
    const auto clip = std::search(vc3.begin(), vc3.end(), essencePrefix.begin(), essencePrefix.end());
    ASSERT_NE(vc3.end(), clip);
    std::size_t at = static_cast<std::size_t>(clip - vc3.begin()) + 16;
    unsigned long long length = 0;
    // The low seven bits count the length bytes that follow: 83 00 10 00 means three bytes and a
    // length of 4096. The code relies on this long form.
    const unsigned int berBytes = vc3[at] & 0x7f;
    for (unsigned int i = 1; i <= berBytes; ++i)
        length = (length << 8) | vc3[at + i];
    const std::size_t fill = at + 1 + berBytes + static_cast<std::size_t>(length);
    // Byte 5 is 02 in the essence prefix, so 01 here rules out a second element right after the
    // clip.
    ASSERT_EQ(0x01, vc3[fill + 5]); // a fill item follows
    // Index of the last, least significant length byte: with 83 at fill + 16 it is fill + 19, in
    // short form fill + 16 itself.
    const std::size_t fillLengthEnd = fill + 16 + ((vc3[fill + 16] & 0x80) ? (vc3[fill + 16] & 0x7f) : 0);
    struct Case {
        const char* name;
        int change;
        bool clip;
    };
    for (const Case& c : {Case{"as written", 0, true}, Case{"fill one byte longer", 1, false},
                          Case{"fill one byte shorter", -1, false}}) {
        SCOPED_TRACE(c.name);
        Bytes bytes(vc3);
        // Only the declared length changes, not the file's size, so clip and fill no longer add up
        // to the container.
        bytes[fillLengthEnd] = static_cast<unsigned char>(bytes[fillLengthEnd] + c.change);
        OpenFile file(bytes);
        MXFIO::ContentStorageReader container(file.reader, file.containerData(), true, true, noProfile());
        // Both outcomes cover the same 3/25 of a second: one unit at 25/3 or three at 25/1.
        EXPECT_EQ(c.clip ? 1 : 3, container.duration());
        EXPECT_EQ(c.clip ? Rational<int>(25, 3) : Rational<int>(25, 1), container.editRate().value());
    }
}
