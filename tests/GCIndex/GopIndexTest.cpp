// Key-frame and temporal offsets of a container in coded order: the
// builder fed with the pictures of ffmpeg's long-GOP files (each picture's
// temporal_reference and the flags of the file's own index entry) must give
// the index entries ffmpeg wrote; a hand table adds an open GOP. The
// MPEG-2 picture-header reader of the test support is checked on the way.
#include "GCIndexTesting.h"

#include "IndexTables/IndexEntry.h"
#include "KLV/Key.h"
#include "KLV/Value.h"
#include "MpegPictureHeader.h"

#include <map>

using namespace Velmora;
using namespace GCIndexTesting;
using GenericContainer::DefaultIndexTableGenerator;
using GenericContainer::IndexEntryBuilder;

namespace {

struct Expected {
    int temporalOffset;
    int keyFrameOffset;
    unsigned int flags;
};

struct Picture {
    unsigned char flags; // given to the builder
    signed char temporalReference;
};

// Entries built from the pictures in coded order, for a container whose one
// element is in coded order (or is not, with temporal false).
std::vector<Expected> build(const std::vector<Picture>& pictures, bool temporal = true)
{
    DefaultIndexTableGenerator generator;
    IndexEntryBuilder builder;
    builder.indexTableGenerator(&generator);
    Element picture = variableElement(false, temporal);
    generator.setupIndexSegments(layoutOf({picture}, false));
    generator.indexStrategies(MXFIO::INDEX_ALL_SEGMENTS, MXFIO::INDEX_ALL_SEGMENTS, MXFIO::INDEX_SEGMENT_CHOOSE);
    unsigned long long offset = 0;
    for (size_t i = 0; i < pictures.size(); ++i) {
        builder.prepareNewEntry(offset);
        unsigned int running = 1000;
        builder.processAnalyzerIndexEntrySliceOffset(true, 0, running);
        builder.processAnalyzerIndexEntry(i, temporal, pictures[i].flags, pictures[i].temporalReference);
        builder.appendIndexEntry();
        offset += running;
        generator.currentContentInfo(i + 1, offset);
    }
    std::vector<Expected> out;
    Written written = writeSegments(generator, true);
    for (const SegmentPtr& segment : written.segments)
        for (unsigned int i = 0; i < segment->indexEntryCount(); ++i) {
            const IndexTables::IndexEntry& e = segment->indexEntry(i);
            out.push_back({e.temporalOffset(), e.keyFrameOffset(), e.flags()});
        }
    return out;
}

std::string text(const std::vector<Expected>& entries)
{
    std::string out;
    for (const Expected& e : entries)
        out += "(" + std::to_string(e.temporalOffset) + "," + std::to_string(e.keyFrameOffset) + "," +
               std::to_string(e.flags) + ")";
    return out;
}

// The pictures and index entries of a fixture, in file order.
struct Fixture {
    std::vector<VelmoraTest::MpegPictureHeader> pictures;
    std::map<long long, Expected> entries; // by edit unit
};

Fixture readFixture(const std::string& name)
{
    const std::vector<unsigned char> bytes = VelmoraTest::fixtureBytes(name);
    DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
    KLV::Reader reader(source);
    Fixture fixture;
    const unsigned char picturePrefix[13] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x02, 0x01, 0x01,
                                             0x0d, 0x01, 0x03, 0x01, 0x15};
    while (source.remaining() != 0) {
        unsigned long long skipped = 0;
        Templates::auto_ptr<KLV::Packet> packet = reader.nextKLV(skipped, 0);
        const KLV::Key& key = packet->key();
        if (key == IndexTables::IndexTableSegment::key()) {
            IndexTables::IndexTableSegment segment(*packet, nullptr);
            for (unsigned int i = 0; i < segment.indexEntryCount(); ++i) {
                const IndexTables::IndexEntry& e = segment.indexEntry(i);
                fixture.entries[segment.indexStartPosition().value() + i] = {e.temporalOffset(),
                                                                             e.keyFrameOffset(), e.flags()};
            }
        } else if (std::equal(picturePrefix, picturePrefix + 13, key.rawBuffer())) {
            std::vector<unsigned char> value(packet->length());
            packet->value().read(value.data(), value.size());
            fixture.pictures.push_back(VelmoraTest::readMpegPictureHeader(value.data(), value.size()));
        }
    }
    return fixture;
}

} // namespace

TEST(GopIndex, FfmpegLongGopFilesRebuilt)
{
    struct Case {
        const char* file;
        size_t pictures;
    };
    const Case cases[] = {{"op1a_mpeg2_longgop_bodies.mxf", 263}, {"op1a_mpeg2_pcm.mxf", 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Fixture fixture = readFixture(c.file);
        ASSERT_EQ(c.pictures, fixture.pictures.size());
        ASSERT_EQ(c.pictures, fixture.entries.size());
        std::vector<Picture> pictures;
        std::vector<Expected> expected;
        for (size_t i = 0; i < fixture.pictures.size(); ++i) {
            const VelmoraTest::MpegPictureHeader& header = fixture.pictures[i];
            ASSERT_TRUE(header.found) << "picture " << i;
            const Expected& entry = fixture.entries.at(static_cast<long long>(i));
            // The reader agrees with the file's own index on the picture kind.
            const unsigned int prediction = entry.flags & 0x30;
            EXPECT_EQ(header.codingType == 1 ? 0x00u : header.codingType == 2 ? 0x20u : 0x30u, prediction)
                << "picture " << i;
            EXPECT_EQ(header.sequenceHeader, (entry.flags & 0x40) != 0) << "picture " << i;
            pictures.push_back({static_cast<unsigned char>(entry.flags),
                                static_cast<signed char>(header.temporalReference)});
            expected.push_back(entry);
        }
        EXPECT_EQ(text(expected), text(build(pictures)));
    }
}

TEST(GopIndex, HandTable)
{
    struct Case {
        const char* name;
        std::vector<Picture> pictures;
        std::vector<Expected> expected;
        bool temporal;
    };
    const Case cases[] = {
        // Coded I0 P3 B1 B2: stored 0, +1, +1, -2 from display order.
        {"closed GOP",
         {{0xC0, 0}, {0x22, 3}, {0x33, 1}, {0x33, 2}},
         {{0, 0, 0xC0}, {1, -1, 0x22}, {1, -2, 0x33}, {-2, -3, 0x33}},
         true},
        // An anchor that is no random access point opens the GOP: its B
        // pictures refer back to the previous GOP's key frame.
        {"open GOP after a closed one",
         {{0xC0, 0}, {0x22, 3}, {0x33, 1}, {0x33, 2}, {0x40, 2}, {0x33, 0}, {0x33, 1}, {0x22, 5}, {0x33, 3}, {0x33, 4}},
         {{0, 0, 0xC0},
          {1, -1, 0x22},
          {1, -2, 0x33},
          {-2, -3, 0x33},
          {1, 0, 0x40},
          {1, -5, 0x33},
          {-2, -6, 0x33},
          {1, -3, 0x22},
          {1, -4, 0x33},
          {-2, -5, 0x33}},
         true},
        // Opened in the second package, before any distance is known: its B
        // pictures take the flags 0x3B.
        {"open GOP at the second package",
         {{0xC0, 0}, {0x40, 2}, {0x33, 0}, {0x33, 1}, {0x22, 5}, {0x33, 3}, {0x33, 4}},
         {{0, 0, 0xC0}, {1, 0, 0x40}, {1, -2, 0x3B}, {-2, -3, 0x3B}, {1, -3, 0x22}, {1, -4, 0x33}, {-2, -5, 0x33}},
         true},
        // Nothing in coded order: the entries stay as constructed.
        {"no reordered element",
         {{0xC0, 0}, {0x22, 3}, {0x33, 1}},
         {{0, 0, 0x80}, {0, 0, 0x80}, {0, 0, 0x80}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(c.expected), text(build(c.pictures, c.temporal)));
    }
}

TEST(MpegPictureHeader, ReadsThePictureHeader)
{
    struct Case {
        const char* name;
        const char* bytes;
        bool found;
        unsigned int temporalReference;
        unsigned int codingType;
        bool sequenceHeader;
    };
    const Case cases[] = {
        // 0xA9 0x50: temporal_reference 0x2A5 (ten bits), coding type 2.
        {"picture", "00 00 01 00 a9 50 ff ff", true, 0x2A5, 2, false},
        {"after a sequence header", "00 00 01 b3 14 00 f0 13 00 00 01 b8 00 00 01 00 00 0f", true, 0, 1, true},
        {"truncated picture header", "00 00 01 00 a9", false, 0, 0, false},
        {"no picture", "00 00 01 b3 14 00 f0 13", false, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> bytes = VelmoraTest::hex(c.bytes);
        const VelmoraTest::MpegPictureHeader h = VelmoraTest::readMpegPictureHeader(bytes.data(), bytes.size());
        EXPECT_EQ(c.found, h.found);
        EXPECT_EQ(c.temporalReference, h.temporalReference);
        EXPECT_EQ(c.codingType, h.codingType);
        EXPECT_EQ(c.sequenceHeader, h.sequenceHeader);
    }
}
