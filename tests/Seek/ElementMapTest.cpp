// The element map learnt from the first content package: which element
// comes where, where each one of an edit unit starts, and its size in a
// constant-size package.
#include "CraftedFiles.h"
#include "SeekTesting.h"

#include "Exceptions/Exceptions.h"
#include "KLV/Key.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace SeekTesting;

namespace {

using Templates::SharedPtr;
using IndexTables::DeltaEntry;
using IndexTables::IndexEntry;

// The second byte is the element count, which the map clears: PICTURE is listed as 0x15000500.
const unsigned int SYSTEM = 0x04010100, PICTURE = 0x15010500, SOUND = 0x16010300;

// Opens the bytes and maps the first body with the given BodySID in one step. The seeker works on
// the reader inside opened, so opened must be declared first: members are built in that order and
// destroyed in reverse.
struct MappedFile {
    MappedFile(const Bytes& bytes, unsigned int bodySID = 1, unsigned int indexSID = 2, bool clip = false)
        : opened(bytes, true),
          seeker(*opened.reader, true, bodySID, indexSID, false, SharedPtr<MXFIO::ContentStorageProfile>())
    {
        seeker.buildElementMap(firstBody(*opened.reader, bodySID), 4096, clip);
    }
    Opened opened;
    MXFIO::Seeker seeker;
};

// Copies into a standard vector so that the result can be compared with a braced list.
std::vector<unsigned int> mapped(const MXFIO::Seeker& seeker)
{
    const Templates::vector<unsigned int> tracks = seeker.elementTrackNumbers();
    return std::vector<unsigned int>(tracks.begin(), tracks.end());
}

// Clears the element count byte, since the map lists its track numbers without it. Expected values
// need this before they are compared with mapped.
std::vector<unsigned int> masked(std::vector<unsigned int> tracks)
{
    for (unsigned int& t : tracks)
        t &= 0xFF00FFFFu;
    return tracks;
}

TEST(ElementMapFixtures, OP1aSystemItemPictureAndSoundInSliceOne)
{
    MappedFile f(PartitionTesting::fileBytes("op1a_mpeg2_pcm.mxf"));
    // The package-metadata set after the system item has no delta entry of its own.
    EXPECT_EQ(masked({SYSTEM, PICTURE, SOUND}), mapped(f.seeker));
    // The answers are not places in the mapped list. The picture is second there and gives 2, the
    // sound is third and gives 0.
    EXPECT_EQ(0u, f.seeker.elementIndex(KLV::Key(elementKey(SYSTEM).data()), false));
    EXPECT_EQ(2u, f.seeker.elementIndex(KLV::Key(elementKey(PICTURE).data()), true));
    EXPECT_EQ(0u, f.seeker.elementIndex(KLV::Key(elementKey(SOUND).data()), true));
    const std::vector<OutsidePacket> packets = outsidePackets("op1a_mpeg2_pcm");
    // Video and sound are counted apart, because the nth packet of each kind belongs to edit unit
    // n. Packets in the order video, sound, video get the edit units 0, 0 and 1.
    long long n[2] = {0, 0};
    for (const OutsidePacket& p : packets) {
        const bool video = p.kind == "video";
        const long long editUnit = n[video ? 0 : 1]++;
        unsigned long long system = 0, offset = 0;
        ASSERT_TRUE(f.seeker.elementStreamOffset(editUnit, SYSTEM, system));
        ASSERT_TRUE(f.seeker.elementStreamOffset(editUnit, video ? PICTURE : SOUND, offset));
        MXFIO::Partition* partition = f.seeker.partitionForStreamOffset(offset, editUnit);
        ASSERT_NE(nullptr, partition);
        // Turns a stream offset into a file position by taking the distance from the partition's
        // BodyOffset. If the essence starts at byte 5000 and BodyOffset is 1000, stream offset
        // 1200 lies at byte 5200.
        const unsigned long long keyAt = partition->bodyAbsoluteOffset() + offset - partition->partitionPack().bodyOffset();
        if (video) {
            // Located at its system item, which precedes it.
            EXPECT_EQ(system, offset);
            EXPECT_LT(keyAt, p.pos);
        } else {
            // The sound element itself: its slice offset added.
            EXPECT_GT(offset, system);
            EXPECT_EQ(p.pos, keyAt);
        }
    }
    EXPECT_FALSE(f.seeker.isTemporallyReordered(PICTURE));
    EXPECT_EQ(0u, f.seeker.reorderedTrackNumber());
    // A track number outside the map throws, unlike an offset that can't be found for a mapped
    // element, which returns false.
    EXPECT_THROW_MESSAGE(
        {
            unsigned long long o = 0;
            f.seeker.elementStreamOffset(0, 0x17010100, o);
        },
        Exceptions::KeyNotFound, "element != elements_.end (): Track number not in Essence container");
}

TEST(ElementMapFixtures, LongGOPPictureIsReordered)
{
    MappedFile f(PartitionTesting::fileBytes("op1a_mpeg2_longgop_bodies.mxf"));
    ASSERT_EQ(2u, mapped(f.seeker).size());
    const unsigned int picture = mapped(f.seeker)[1];
    EXPECT_TRUE(isPictureItem(picture));
    EXPECT_TRUE(f.seeker.isTemporallyReordered(picture));
    // The count byte is masked off because picture was taken from the map's list, where it is
    // already cleared.
    EXPECT_EQ(picture, f.seeker.reorderedTrackNumber() & 0xFF00FFFFu);
    EXPECT_FALSE(f.seeker.isTemporallyReordered(mapped(f.seeker)[0]));
}

TEST(ElementMapFixtures, D10SizesFromTheEditUnitByteCount)
{
    MappedFile f(PartitionTesting::fileBytes("d10_imx30.mxf"));
    ASSERT_EQ(212992u, f.seeker.editUnitByteCount());
    const std::vector<unsigned int> tracks = mapped(f.seeker);
    ASSERT_EQ(3u, tracks.size());
    // The three sizes fill the edit unit exactly: 512 + 150528 + 61952 = 212992. An unmapped track
    // number gives 0 here and does not throw.
    EXPECT_EQ(512u, f.seeker.elementSize(tracks[0], 0));
    EXPECT_EQ(150528u, f.seeker.elementSize(tracks[1], 0));
    EXPECT_EQ(61952u, f.seeker.elementSize(tracks[2], 0));
    EXPECT_EQ(0u, f.seeker.elementSize(0x17010100, 0));
    // The first content package is EditUnitByteCount long: the estimate stays.
    EXPECT_EQ(Templates::Rational<long long>(-1, 1), f.seeker.bytesPerEditUnit());
}

TEST(ElementMapFixtures, GStreamerEmptyDeltaArrayKeepsBothElements)
{
    // mxfmux writes a delta entry array of no entries: no delta entries.
    MappedFile f(PartitionTesting::fileBytes("gst_mpeg2_pcm.mxf"));
    const std::vector<unsigned int> tracks = mapped(f.seeker);
    ASSERT_EQ(2u, tracks.size());
    EXPECT_TRUE(isPictureItem(tracks[0]));
    EXPECT_TRUE(isSoundItem(tracks[1]));
    unsigned long long offset = 0;
    // Without delta entries the sound can't be located inside its package, yet the start of an
    // edit unit is still found from the index.
    EXPECT_FALSE(f.seeker.elementStreamOffset(0, tracks[1], offset));
    EXPECT_TRUE(f.seeker.editUnitToStreamOffset(4, offset));
}

// A body of one content package per edit unit, indexed in the body partition.
Bytes packageFile(const SegmentPlan& segment, const Bytes& package, unsigned int packages = 1)
{
    // These SIDs must match the defaults of SegmentPlan and MappedFile. BodyOffset stays 0, so
    // stream offsets count from the first package.
    PartitionPlan body;
    body.bodySID = 1;
    body.indexSID = 2;
    body.segments.push_back(segmentBytes(segment));
    for (unsigned int i = 0; i < packages; ++i)
        body.body.insert(body.body.end(), package.begin(), package.end());
    PartitionPlan header;
    header.kind = 2;
    PartitionPlan footer;
    footer.kind = 4;
    return craftFile({header, body, footer});
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(ElementMapCrafted, SliceChangeRestartsTheRunningOffset)
{
    SegmentPlan s;
    s.duration = 1;
    s.sliceCount = 1;
    // The sound lies in slice 1 with a delta of 0, counted from the start of its slice. The
    // picture KLV takes 20 + 100 = 120 bytes, which is the slice offset set below, so the sound is
    // expected at 120 + 0.
    s.deltas = {DeltaEntry(0, 0, 0), DeltaEntry(0, 1, 0)};
    IndexEntry entry(0);
    entry.addSliceOffset(0, 120);
    s.entries = {entry};
    MappedFile f(packageFile(s, concat({klv(elementKey(PICTURE), 100), klv(elementKey(SOUND), 50)})));
    EXPECT_EQ(masked({PICTURE, SOUND}), mapped(f.seeker));
    unsigned long long offset = 0;
    ASSERT_TRUE(f.seeker.elementStreamOffset(0, SOUND, offset));
    EXPECT_EQ(120u, offset);
    // The index has no second edit unit.
    EXPECT_FALSE(f.seeker.elementStreamOffset(1, SOUND, offset));
}

TEST(ElementMapCrafted, ElementBeforeTheFirstDeltaIsSkipped)
{
    SegmentPlan s;
    s.duration = 1;
    // The empty system KLV takes 20 bytes and the picture 20 + 30, so picture and sound start at
    // 20 and 70. No delta says 0, which leaves the system element at the start without an entry.
    s.deltas = {DeltaEntry(0, 0, 20), DeltaEntry(0, 0, 70)};
    s.entries = {IndexEntry(0)};
    MappedFile f(packageFile(
        s, concat({klv(elementKey(SYSTEM), 0), klv(elementKey(PICTURE), 30), klv(elementKey(SOUND), 10)})));
    EXPECT_EQ(masked({PICTURE, SOUND}), mapped(f.seeker));
    EXPECT_FALSE(f.seeker.trackNumberExists(SYSTEM));
    unsigned long long offset = 0;
    ASSERT_TRUE(f.seeker.elementStreamOffset(0, SOUND, offset));
    EXPECT_EQ(70u, offset);
}

TEST(ElementMapCrafted, ConstantSizePackageSizesAndElementCountByte)
{
    SegmentPlan s;
    // The duration stays 0, which leaves the segment open-ended, so edit unit 1 is covered as
    // well.
    s.editUnitByteCount = 1000;
    s.deltas = {DeltaEntry(0, 0, 0), DeltaEntry(0, 0, 600)};
    // The second sound element differs only in its element count byte: the package is complete there.
    MappedFile f(packageFile(s, concat({klv(elementKey(PICTURE), 580), klv(elementKey(0x16010101), 380)}), 2));
    // The picture's size is the gap between the two deltas, 600 - 0. The last element has no
    // following delta and gets the rest of the edit unit, 1000 - 600 = 400.
    EXPECT_EQ(600u, f.seeker.elementSize(PICTURE, 1));
    EXPECT_EQ(400u, f.seeker.elementSize(0x16020101, 1));
    EXPECT_TRUE(f.seeker.trackNumberExists(0x16030101));
    // The second package repeats both keys and must not add to the map.
    EXPECT_EQ(2u, mapped(f.seeker).size());
    unsigned long long offset = 0;
    ASSERT_TRUE(f.seeker.editUnitToStreamOffset(1, offset));
    EXPECT_EQ(1000u, offset);
}

TEST(ElementMapCrafted, MoreElementsThanDeltaEntriesDropsTheEntries)
{
    // One delta entry for two elements: the second is still mapped, and no
    // element offset is trusted any more.
    SegmentPlan s;
    s.duration = 1;
    s.deltas = {DeltaEntry(0, 0, 0)};
    s.entries = {IndexEntry(0)};
    MappedFile f(packageFile(s, concat({klv(elementKey(PICTURE), 10), klv(elementKey(SOUND), 10)})));
    EXPECT_EQ(masked({PICTURE, SOUND}), mapped(f.seeker));
    unsigned long long offset = 0;
    // The sound really starts at byte 30, after the picture's 20 + 10 bytes, but the index has no
    // delta to say so.
    EXPECT_FALSE(f.seeker.elementStreamOffset(0, SOUND, offset));
}

TEST(ElementMapCrafted, ClipWrappedBody)
{
    SegmentPlan s;
    // One KLV holds the whole clip: its 200 bytes of value are 100 edit units of 2 bytes.
    s.editUnitByteCount = 2;
    {
        MappedFile f(packageFile(s, klv(elementKey(SOUND), 200)), 1, 2, true);
        EXPECT_EQ(masked({SOUND}), mapped(f.seeker));
        EXPECT_EQ(0u, f.seeker.elementIndex(KLV::Key(elementKey(SOUND).data()), true));
    }
    // Built by hand because the mapping is meant to throw. Inside MappedFile's constructor that
    // would leave no object, and no source whose position could be checked.
    Opened opened(packageFile(s, concat({klv(fillKey(), 10), klv(elementKey(SOUND), 200)})), true);
    MXFIO::Seeker seeker(*opened.reader, true, 1, 2, false, SharedPtr<MXFIO::ContentStorageProfile>());
    // Moves the source to a place where no KLV starts, so that finding it at 3 again shows that a
    // failed mapping puts the position back.
    opened.source.seek(3);
    EXPECT_THROW_MESSAGE(seeker.buildElementMap(firstBody(*opened.reader, 1), 4096, true),
                         Exceptions::InvalidFormat,
                         "!KLV::isFillItem (key): Expected Essence KLV on clip-wrapped body partition");
    EXPECT_EQ(3u, opened.source.absoluteOffset());
}

} // namespace
