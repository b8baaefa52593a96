// Element readers on ffmpeg files, against ffprobe's packets: the kinds of
// seek, the position they report, and the element size of constant-size
// content packages; and the indexable duration of a container whose tracks
// start later than its index.
#include "EssenceReadingTesting.h"

#include "MXFIO/ContentStorageProfile.h"
#include "MXFIO/ContentStorageReader.h"
#include "MXFIO/ElementReader.h"
#include "Metadata/Structural/SourcePackage.h"
#include "Metadata/Structural/TimelineTrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

using namespace Velmora;
using namespace EssenceReadingTesting;

namespace {

std::unique_ptr<MXFIO::ContentStorageReader> containerOf(OpenFile& file)
{
    return std::unique_ptr<MXFIO::ContentStorageReader>(new MXFIO::ContentStorageReader(
        file.reader, file.containerData(), true, true, Templates::SharedPtr<MXFIO::ContentStorageProfile>()));
}

// ffprobe's packets of one stream, in order.
std::vector<Probed> streamPackets(const std::string& fixture, int stream)
{
    std::vector<Probed> packets;
    for (const Probed& p : probedPackets(fixture))
        if (p.stream == stream)
            packets.push_back(p);
    return packets;
}

const unsigned int PICTURE_TRACK = 2;

// A plain walk of the file's KLVs: the bytes from the key at offset to the
// next key that is no fill item, the element's share of its content package.
unsigned long long shareOfPackage(const Bytes& file, unsigned long long offset)
{
    static const unsigned char fill[16] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x01, 0x01, 0x00,
                                           0x03, 0x01, 0x02, 0x10, 0x01, 0x00, 0x00, 0x00};
    unsigned long long at = offset;
    do {
        std::size_t head = 0;
        const unsigned long long length = VelmoraTest::berLengthAt(file, static_cast<std::size_t>(at), head);
        if (length > file.size() - at - head)
            throw std::out_of_range("a packet runs past the end of the file at " + std::to_string(at));
        at += head + length;
    } while (at + 16 <= file.size() && std::equal(file.begin() + at, file.begin() + at + 7, fill) &&
             std::equal(file.begin() + at + 8, file.begin() + at + 16, fill + 8));
    return at - offset;
}

// op1a_mpeg2_pcm: ten content packages at 25/1. The picture track read from
// edit unit 2 for 5 edit units: positions count from there.
TEST(ElementReader, SeeksAndPositionOnAFrameWrappedTrack)
{
    OpenFile file(VelmoraTest::fixtureBytes("op1a_mpeg2_pcm.mxf"));
    std::unique_ptr<MXFIO::ContentStorageReader> container = containerOf(file);
    const std::vector<Probed> picture = streamPackets("op1a_mpeg2_pcm", 0);
    ASSERT_EQ(10u, picture.size());
    Templates::auto_ptr<MXFIO::ElementReader> reader =
        container->elementReader(PICTURE_TRACK, 2, 5, Types::Rational(25, 1));
    ASSERT_NE(nullptr, reader.get());
    EXPECT_EQ(2, reader->origin());
    EXPECT_EQ(5, reader->duration());
    EXPECT_EQ(0u, reader->elementSize()); // variable-size content packages
    EXPECT_EQ(-1, reader->position());    // before the first element

    // seek: what to do, its argument and answer; then the element read
    // (-1: none), its record position and the reader's position after it.
    enum Kind { SEEK_FROM_ORIGIN, SEEK_TRACK_POSITION, REWIND, NONE };
    const struct Step {
        const char* name;
        Kind kind;
        long long argument;
        bool answer;
        int element;
        long long recordPosition;
        long long position;
    } steps[] = {
        {"the first element", NONE, 0, true, 2, 0, 0},
        {"the next", NONE, 0, true, 3, 1, 1},
        {"from the origin to 3", SEEK_FROM_ORIGIN, 3, true, 5, 0, 3},
        {"the next after it", NONE, 0, true, 6, 1, 4},
        {"past the duration", SEEK_FROM_ORIGIN, 6, false, -1, 0, 4},
        {"to the duration: nothing is left", SEEK_FROM_ORIGIN, 5, true, -1, 0, 4},
        {"rewound", REWIND, 0, true, 2, 0, 0},
        {"a track position ignores the origin", SEEK_TRACK_POSITION, 4, true, 4, 2, 2},
        {"and the duration", SEEK_TRACK_POSITION, 9, true, 9, 7, 7},
        {"a track position past the container", SEEK_TRACK_POSITION, 12, false, -1, 0, 7},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        bool answer = true;
        switch (s.kind) {
        case SEEK_FROM_ORIGIN:
            answer = reader->seekFromOrigin(s.argument);
            break;
        case SEEK_TRACK_POSITION:
            answer = reader->seekTrackPosition(static_cast<unsigned long long>(s.argument));
            break;
        case REWIND:
            answer = reader->rewind();
            break;
        case NONE:
            break;
        }
        EXPECT_EQ(s.answer, answer);
        if (!answer)
            continue;
        MXFIO::ElementData record;
        reader->readNext(4096, record);
        if (s.element < 0) {
            EXPECT_EQ(nullptr, record.packet.get());
            continue;
        }
        ASSERT_NE(nullptr, record.packet.get());
        EXPECT_EQ(picture[static_cast<std::size_t>(s.element)].pos, record.packet->keyAbsoluteOffset());
        EXPECT_EQ(picture[static_cast<std::size_t>(s.element)].size, record.packet->length());
        EXPECT_EQ(1u, record.editUnitCount);
        EXPECT_EQ(s.recordPosition, record.position);
        EXPECT_EQ(s.position, reader->position());
    }
}

// Constant-size content packages: an element's size is its share of the
// package, from its key to the next element's (its fill included), the same
// for every packet ffprobe lists; variable-size ones give 0.
TEST(ElementReader, ElementSizeOfConstantSizeContentPackages)
{
    const struct Case {
        const char* fixture;
        unsigned int trackID;
        int stream;
        bool constant;
    } cases[] = {
        {"dv_pal", 2, 0, true},
        {"d10_imx30", 2, 0, true},
        {"d10_imx30", 3, 1, true},
        {"op1a_mpeg2_pcm", 3, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " track " + std::to_string(c.trackID));
        const Bytes bytes = VelmoraTest::fixtureBytes(std::string(c.fixture) + ".mxf");
        OpenFile file(bytes);
        std::unique_ptr<MXFIO::ContentStorageReader> container = containerOf(file);
        const std::vector<Probed> packets = streamPackets(c.fixture, c.stream);
        ASSERT_FALSE(packets.empty());
        Templates::auto_ptr<MXFIO::ElementReader> reader =
            container->elementReader(c.trackID, 0, container->duration(), container->editRate());
        ASSERT_NE(nullptr, reader.get());
        const unsigned long long share = shareOfPackage(bytes, packets.front().pos);
        EXPECT_EQ(c.constant ? share : 0u, reader->elementSize());
        for (const Probed& p : packets) {
            MXFIO::ElementData record;
            reader->readNext(4096, record);
            ASSERT_NE(nullptr, record.packet.get());
            EXPECT_EQ(p.pos, record.packet->keyAbsoluteOffset());
            EXPECT_EQ(share, shareOfPackage(bytes, p.pos));
        }
    }
}

// op1a_mpeg2_pcm indexes 10 edit units; a file package Origin of o leaves
// 10 - o of them indexable past the origin.
TEST(ContentStorageReader, IndexableDurationCountsFromTheGreatestOrigin)
{
    const struct Case {
        long long origin;
        unsigned long long indexable;
    } cases[] = {{0, 10}, {2, 8}, {9, 1}, {10, 0}, {12, 0}};
    const Bytes bytes = VelmoraTest::fixtureBytes("op1a_mpeg2_pcm.mxf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin);
        OpenFile file(bytes);
        Metadata::Structural::SourcePackage* package = file.filePackages().at(0);
        const Types::Position origin(c.origin);
        for (unsigned int i = 0; i < package->tracksCount(); ++i) {
            Metadata::Structural::TimelineTrack* track =
                dynamic_cast<Metadata::Structural::TimelineTrack*>(package->track(i));
            ASSERT_NE(nullptr, track);
            track->origin(&origin);
        }
        std::unique_ptr<MXFIO::ContentStorageReader> container = containerOf(file);
        EXPECT_EQ(10, container->duration());
        EXPECT_EQ(c.indexable, container->indexableDuration());
    }
}

} // namespace
