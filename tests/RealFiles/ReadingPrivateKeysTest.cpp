// Essence under keys outside the generic container: a data track whose
// elements carry a private key (06.0e.2b.34.01.02.01.05.0e.09...) ending in
// the track number is delivered to that track as ffprobe delivers the same
// packets of the unpatched file, in both index modes and after seeks; a
// descriptor of a private class no register defines is refused by a typed
// error that names its key.
#include "ReadingTesting.h"

#include "MXFIO/ContentStorageProfile.h"
#include "MXFIO/ContentStorageReader.h"

#include <algorithm>
#include <map>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using namespace EssenceReadingTesting;
using namespace ReadingTesting;
using MXFIO::EssenceReader;
using Templates::Rational;

namespace {

// The key offset of every video packet of the unpatched file, by edit unit
// (tests/data/seek: "codec_type,pos,size").
std::vector<unsigned long long> videoPackets(const std::string& fixture)
{
    std::vector<unsigned long long> out;
    for (const VelmoraTest::OutsidePacket& p : VelmoraTest::outsidePackets(fixture))
        if (p.kind == "video")
            out.push_back(p.pos);
    return out;
}

} // namespace

TEST(ReadingPrivateKeys, DataTrackUnderAPrivateKeyReadsAsFfprobeReadsTheUnpatchedFile)
{
    const Bytes bytes = readingFixture("private_key_data");
    const Bytes privatePrefix = VelmoraTest::hex("06 0e 2b 34 01 02 01 05 0e 09 06 01 16 01 03 00");
    ASSERT_NE(bytes.end(), std::search(bytes.begin(), bytes.end(), privatePrefix.begin(), privatePrefix.end()));
    OpenFile file(bytes);
    expectProbedInBothModes(file, "op1a_mpeg2_pcm");
}

TEST(ReadingPrivateKeys, SeeksLandWhereTheIndexSays)
{
    OpenFile file(readingFixture("private_key_data"));
    const std::vector<unsigned long long> video = videoPackets("op1a_mpeg2_pcm");
    ASSERT_EQ(10u, video.size());
    auto reader = essenceReader(file, *file.material());
    for (unsigned int e : {7u, 0u, 9u, 3u}) {
        SCOPED_TRACE("edit unit " + std::to_string(e));
        ASSERT_TRUE(reader->seek(Rational<long long>(e, 25)));
        const std::vector<Delivery> got = readAll(*reader, 2);
        ASSERT_EQ(2u, got.size());
        EXPECT_EQ(video[e], got[0].offset);
        // The data element follows the picture element of its content package.
        EXPECT_LT(got[0].offset, got[1].offset);
        EXPECT_NE(got[0].trackID, got[1].trackID);
    }
}

TEST(ReadingPrivateKeys, PrivateDescriptorClassIsNamedInTheError)
{
    OpenFile file(readingFixture("private_descriptor"));
    try {
        MXFIO::ContentStorageReader container(file.reader, file.containerData(), true, true,
                                              Templates::SharedPtr<MXFIO::ContentStorageProfile>());
        ADD_FAILURE() << "read as if it had a file descriptor";
    } catch (const Exceptions::BrokenLink& e) {
        EXPECT_NE(std::string::npos,
                  VelmoraTest::N(e.message()).find("File Descriptor not found. The package's descriptor is a set of "
                                                   "key 06.0e.2b.34.02.53.01.05.0e.09.05.02.00.00.00.00"))
            << VelmoraTest::N(e.message());
    }
}

// The file package lists the data track before the picture track, and the
// file grows from its header alone: once the elements are written, the
// tracks are put in element order again, and in file order every element
// under the private key still goes with the data track and its descriptor.
TEST(ReadingPrivateKeys, TracksReorderedWhileFollowingKeepThePrivateKeysTrack)
{
    Bytes bytes = readingFixture("private_key_data");
    // The source package's Tracks: timecode, picture, data.
    const Bytes tracks = VelmoraTest::hex("44 03 00 38 00 00 00 03 00 00 00 10");
    const Bytes sourcePackage = VelmoraTest::hex("06 0e 2b 34 02 53 01 01 0d 01 01 01 01 01 37 00");
    const auto set = std::search(bytes.begin(), bytes.end(), sourcePackage.begin(), sourcePackage.end());
    const auto array = std::search(set, bytes.end(), tracks.begin(), tracks.end());
    ASSERT_NE(bytes.end(), array);
    std::swap_ranges(array + 12 + 16, array + 12 + 32, array + 12 + 32);

    // The header partition alone; the body partition starts at 6144.
    GrowingSource source(bytes, 6144);
    OpenFile file(source);
    auto reader = essenceReader(file, *file.filePackages().front());
    ASSERT_TRUE(reader->indexTableHandlingMode(EssenceReader::IGNORE_INDEX_TABLES));
    EssenceReader::ElementEditUnit unit;
    reader->nextElementEditUnit(4096, unit);
    EXPECT_EQ(nullptr, unit.packet.get());
    source.setVisible(bytes.size());
    reader->refreshSource();
    std::map<unsigned int, unsigned int> counts;
    for (;;) {
        reader->nextElementEditUnit(4096, unit);
        if (unit.packet.get() == nullptr)
            break;
        ASSERT_NE(nullptr, unit.descriptor);
        ASSERT_NE(nullptr, unit.descriptor->linkedTrack());
        EXPECT_EQ(unit.trackID, unit.descriptor->linkedTrack()->value());
        ++counts[unit.trackID];
    }
    EXPECT_EQ((std::map<unsigned int, unsigned int>{{2, 10}, {3, 10}}), counts);
}
