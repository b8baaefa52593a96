// The long-GOP fixture read as a file that grows, its GOP facts against
// ffprobe's packets, and the OP-Atom sound by its constant byte count.
#include "CraftedFiles.h"
#include "SeekTesting.h"

#include "GrowingDataSource.h"
#include "ImmediatePollProfile.h"
#include "StandardDictionary.h"

#include "MXFIO/IndexTableProvider.h"
#include "MXFIO/PartitionProvider.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Velmora;
using namespace SeekTesting;

namespace {

using Templates::SharedPtr;

const char* const LONG_GOP = "op1a_mpeg2_longgop_bodies";

// Returns the profile as a shared pointer. Through out a test also gets the plain pointer, to
// change the interval later; it must not delete it.
SharedPtr<MXFIO::ContentStorageProfile> immediate(VelmoraTest::ImmediatePollProfile** out = nullptr)
{
    VelmoraTest::ImmediatePollProfile* profile = new VelmoraTest::ImmediatePollProfile;
    if (out != nullptr)
        *out = profile;
    return SharedPtr<MXFIO::ContentStorageProfile>(profile, true);
}

// Stream offsets and BodyOffsets of every edit unit, from the whole file.
struct Reference {
    std::vector<unsigned long long> offsets;
    std::vector<unsigned long long> bodyOffsets;
};

// Looks up each edit unit from 0 to count - 1 with an ordinary, non-streaming Seeker over the
// complete file. The partition found is used directly, so count must not go beyond what the file
// holds.
Reference reference(const Bytes& file, long long count)
{
    Opened opened(file, true);
    MXFIO::Seeker seeker(*opened.reader, true, 1, 2, false, SharedPtr<MXFIO::ContentStorageProfile>());
    Reference r;
    for (long long n = 0; n < count; ++n) {
        unsigned long long offset = 0;
        EXPECT_TRUE(seeker.editUnitToStreamOffset(n, offset));
        r.offsets.push_back(offset);
        r.bodyOffsets.push_back(seeker.partitionForStreamOffset(offset, n)->partitionPack().bodyOffset());
    }
    return r;
}

TEST(Streaming, GrowingLongGOPFile)
{
    const Bytes file = PartitionTesting::fileBytes(std::string(LONG_GOP) + ".mxf");
    const long long editUnits = 263;
    const Reference whole = reference(file, editUnits);
    // Cut before the second body partition, before the footer, then whole;
    // the edit units indexed and the bodies present at each stage.
    struct Stage {
        // visible is the number of bytes the source shows. Edit units below indexed must have a
        // segment, and those whose body starts at a BodyOffset below bodiesTo must have a
        // partition.
        unsigned long long visible;
        long long indexed;
        unsigned long long bodiesTo;
    };
    // In the first stage no index is visible, though the first body is. The second stage brings
    // 260 indexed edit units and all bodies, ~0 standing for no limit. The last three edit units
    // are indexed only once the whole file is there.
    const Stage stages[] = {{271872, 0, 266240}, {279552, 260, ~0ULL}, {file.size(), 263, ~0ULL}};
    // The reader and the Seeker are built while the file is still cut, so everything later has to
    // be discovered by polling the same objects.
    VelmoraTest::GrowingDataSource source(file, stages[0].visible);
    MXFIO::Reader2 reader(source, VelmoraDictionary::standardDictionary(), 65536);
    MXFIO::Seeker seeker(reader, true, 1, 2, true, immediate());
    auto* streaming = dynamic_cast<MXFIO::IndexTableStreamingProvider*>(&seeker.indexTableProvider());
    ASSERT_NE(nullptr, streaming);
    EXPECT_FALSE(streaming->complete());
    for (const Stage& stage : stages) {
        SCOPED_TRACE(stage.visible);
        source.setVisible(stage.visible);
        // Going down from 262 asks for the farthest edit unit first, before lookups of earlier
        // ones could have read anything on the way.
        for (long long n = editUnits - 1; n >= 0; --n) {
            const bool indexed = n < stage.indexed;
            MXFIO::SegmentPtr segment = seeker.indexTableProvider().segment(n);
            EXPECT_EQ(indexed, segment.get() != nullptr) << n;
            if (indexed) {
                unsigned long long offset = 0;
                ASSERT_TRUE(seeker.editUnitToStreamOffset(n, offset));
                EXPECT_EQ(whole.offsets[n], offset);
            }
            const bool present = whole.bodyOffsets[n] < stage.bodiesTo;
            // Uses the reference offset, since the Seeker may not have an index for this edit unit
            // yet. In the first stage partitions are found although no edit unit is indexed.
            MXFIO::Partition* partition = seeker.partitionForStreamOffset(whole.offsets[n], n);
            EXPECT_EQ(present, partition != nullptr) << n;
            if (partition != nullptr) {
                EXPECT_EQ(whole.bodyOffsets[n], partition->partitionPack().bodyOffset()) << n;
            }
        }
    }
    // After the last stage the segment starting at 260 has been read as well, which completes the
    // 263 edit units.
    EXPECT_TRUE(seeker.hasIndexTable());
    EXPECT_EQ(263, seeker.indexedDuration());
}

TEST(Streaming, PollsAreThrottledAndACompleteHeaderIsNeverPolled)
{
    const Bytes file = PartitionTesting::fileBytes(std::string(LONG_GOP) + ".mxf");
    VelmoraTest::GrowingDataSource source(file, 279552);
    MXFIO::Reader2 reader(source, VelmoraDictionary::standardDictionary(), 65536);
    MXFIO::Seeker seeker(reader, true, 1, 2, true, immediate());
    // This lookup makes the Seeker poll once with the immediate profile; that poll is what the
    // longer interval below is measured against.
    EXPECT_NE(nullptr, seeker.indexTableProvider().segment(5).get());
    // From now on at most one look per ten minutes: the footer stays unseen.
    VelmoraTest::ImmediatePollProfile* slow = nullptr;
    SharedPtr<MXFIO::ContentStorageProfile> profile = immediate(&slow);
    // In milliseconds: 600000 is ten minutes, far longer than the test runs.
    slow->pollInterval = 600000;
    seeker.setContentStorageProfile(profile);
    source.setVisible(file.size());
    // Edit unit 261 belongs to the segment that became visible with the rest of the file, so
    // finding it would mean that the source had been polled again.
    EXPECT_EQ(nullptr, seeker.indexTableProvider().segment(261).get());

    // An open-ended segment in the header: the provider is complete.
    SegmentPlan open;
    // The duration is left unset, so a constant 100 bytes per edit unit holds for the whole
    // stream. Nothing that arrives later could add to this index, and the provider is complete as
    // soon as it is built.
    open.editUnitByteCount = 100;
    PartitionPlan header;
    header.kind = 2;
    header.bodySID = 1;
    header.indexSID = 2;
    header.segments = {segmentBytes(open)};
    PartitionPlan footer;
    footer.kind = 4;
    Opened complete(craftFile({header, footer}), true);
    MXFIO::Seeker completeSeeker(*complete.reader, true, 1, 2, true, immediate());
    EXPECT_TRUE(dynamic_cast<MXFIO::IndexTableStreamingProvider&>(completeSeeker.indexTableProvider()).complete());
    EXPECT_EQ(100u, completeSeeker.editUnitByteCount());
}

// The first look at the file is never throttled, whatever the clock says:
// with an interval of a whole day it still finds what is there.
TEST(Streaming, FirstPollIsNotThrottled)
{
    const Bytes file = PartitionTesting::fileBytes(std::string(LONG_GOP) + ".mxf");
    VelmoraTest::GrowingDataSource source(file, 279552);
    MXFIO::Reader2 reader(source, VelmoraDictionary::standardDictionary(), 65536);
    VelmoraTest::ImmediatePollProfile* daily = nullptr;
    SharedPtr<MXFIO::ContentStorageProfile> profile = immediate(&daily);
    // Set before the Seeker is built, so even its very first poll happens under this interval. The
    // product, 86400000 milliseconds, fits into 32 bits.
    daily->pollInterval = 24u * 60u * 60u * 1000u;
    MXFIO::Seeker seeker(reader, true, 1, 2, true, profile);
    // Only a poll can have found this segment, as nothing was looked up before.
    EXPECT_NE(nullptr, seeker.indexTableProvider().segment(5).get());
}

TEST(Streaming, LastSegmentReadsTheLastIndexPartition)
{
    Opened opened(PartitionTesting::fileBytes(std::string(LONG_GOP) + ".mxf"), true);
    // The cache takes the IndexSID first and the BodySID second, the reverse of the Seeker's
    // constructor.
    SharedPtr<MXFIO::IndexTableCache> cache(new MXFIO::IndexTableCompleteCache(2, 1), true);
    VelmoraTest::ImmediatePollProfile profile;
    // The provider gets the address of the local profile, so the profile has to be declared before
    // it and outlive it.
    MXFIO::IndexTableStreamingProvider provider(cache, *opened.reader, 2, &profile);
    ASSERT_NE(nullptr, provider.lastSegment().get());
    // The last segment holds edit units 260 to 262, the three that a file cut before the footer
    // lacks.
    EXPECT_EQ(260, provider.lastSegment()->indexStartPosition().value());
    // Without a header partition there is nothing to stream.
    Bytes garbage(1000, 0x55);
    Opened none(garbage, true);
    // The exception comes from the constructor itself, before any segment is asked for. The cache
    // can be shared with the first provider because this one never gets to use it.
    EXPECT_THROW_MESSAGE(MXFIO::IndexTableStreamingProvider(cache, *none.reader, 2, nullptr),
                         Exceptions::InvalidFormat,
                         "headerPartition != 0: Cannot stream MXF file without header partition!");
}

// ffprobe's video packets of the long-GOP file in stored order: pts and key flag.
struct StoredPacket {
    long long pts;
    bool key;
};

// Each line starts with the pts, then a comma and the flags, whose first letter is K for a key
// frame. The lines are in stored order, so the index in the vector is the stored position and pts
// is the display position.
std::vector<StoredPacket> storedPackets()
{
    std::ifstream in(VelmoraTest::dataFile(std::string(LONG_GOP) + ".packets.csv"));
    std::vector<StoredPacket> packets;
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t comma = line.find(',');
        packets.push_back({std::stoll(line.substr(0, comma)), line[comma + 1] == 'K'});
    }
    return packets;
}

TEST(LongGOP, StoredKeyFrameAndGOPFactsAgreeWithFfprobe)
{
    const std::vector<StoredPacket> packets = storedPackets();
    ASSERT_EQ(263u, packets.size());
    for (bool rip : {true, false}) {
        SCOPED_TRACE(rip ? "with RIP" : "RIP stripped");
        const Bytes file = PartitionTesting::fileBytes(std::string(LONG_GOP) + ".mxf");
        Opened opened(rip ? file : PartitionTesting::stripRIP(file), true);
        MXFIO::Seeker seeker(*opened.reader, true, 1, 2, false, SharedPtr<MXFIO::ContentStorageProfile>());
        // Holds the stored position of the latest key frame. It is -1 only until the first packet,
        // which is expected to be a key frame.
        long long lastKey = -1;
        for (long long stored = 0; stored < static_cast<long long>(packets.size()); ++stored) {
            const StoredPacket& p = packets[stored];
            if (p.key)
                lastKey = stored;
            SCOPED_TRACE("display " + std::to_string(p.pts));
            long long s = -1, key = -1;
            // Goes from display to stored order: the argument is the pts, and the result must be
            // the packet's place in the list.
            ASSERT_TRUE(seeker.storedEditUnit(p.pts, s));
            EXPECT_EQ(stored, s);
            ASSERT_TRUE(seeker.keyFrameEditUnit(p.pts, key));
            EXPECT_EQ(lastKey, key);
            // The entry of the stored position: ffmpeg's flags and key-frame offset.
            signed char temporalOffset = 0, keyFrameOffset = 0;
            // closed starts at 7, a value the check for 1 rejects, so a call that leaves it unset
            // fails.
            unsigned char flags = 0, gopOffset = 0, closed = 7;
            short reordered = 0;
            // Unlike the two lookups above, this one takes a stored position, since flags and
            // key-frame offset belong to the entry of the stored picture.
            ASSERT_TRUE(seeker.gopInfo(stored, temporalOffset, flags, keyFrameOffset, gopOffset, reordered, closed));
            EXPECT_EQ(p.key, (flags & 0x80) != 0);
            // The offset points backwards: a picture stored 5 places after its key frame has -5,
            // the key frame itself 0.
            EXPECT_EQ(lastKey - stored, keyFrameOffset);
            // The temporal offset in this entry belongs to the picture displayed at that position,
            // not to the one stored there: added to the position, it leads to the packet whose pts
            // equals it.
            EXPECT_EQ(packets[stored + temporalOffset].pts, stored);
            // Every GOP is closed (written with +cgop) and shown from its key
            // frame on: the display position in the GOP, and its distance
            // from the stored one.
            EXPECT_EQ(1, closed);
            EXPECT_EQ(p.pts - packets[lastKey].pts, reordered);
            // The difference may be negative and is then compared as an unsigned byte. With the
            // key frame at 0, a picture stored at 1 and shown at 3 gives 3 - 1 = 2, while one
            // stored at 2 and shown at 1 gives 1 - 2 = -1, which is 255.
            EXPECT_EQ(static_cast<unsigned char>(reordered - (stored - lastKey)), gopOffset);
        }
        unsigned long long offset = 0;
        // The last edit unit is 262, so 263 is the first without an answer in either lookup.
        EXPECT_FALSE(seeker.editUnitToStreamOffset(263, offset));
        long long s = 0;
        EXPECT_FALSE(seeker.storedEditUnit(263, s));
    }
}

TEST(OPAtom, SoundByItsByteCountAlsoBeyondTheIndex)
{
    const std::vector<OutsidePacket> packets = outsidePackets("opatom_pcm");
    for (bool rip : {true, false}) {
        SCOPED_TRACE(rip);
        const Bytes file = PartitionTesting::fileBytes("opatom_pcm.mxf");
        Opened opened(rip ? file : PartitionTesting::stripRIP(file), true);
        MXFIO::Seeker seeker(*opened.reader, true, 1, 2, false, SharedPtr<MXFIO::ContentStorageProfile>());
        MXFIO::Partition* body = firstBody(*opened.reader, 1);
        seeker.buildElementMap(body, 4096, true);
        ASSERT_EQ(1u, seeker.elementTrackNumbers().size());
        EXPECT_TRUE(isSoundItem(seeker.elementTrackNumbers()[0]));
        // An edit unit is one sample of 2 bytes, so 4799 lies at 9598. The last value is far
        // beyond the clip and still gets an offset, because the byte count is multiplied out.
        for (long long n : {0LL, 1LL, 4799LL, 9600LL, 1000000LL}) {
            unsigned long long offset = 0;
            ASSERT_TRUE(seeker.editUnitToStreamOffset(n, offset));
            EXPECT_EQ(2u * n, offset);
        }
        // ffprobe reads the clip in chunks of 1920 samples: chunk k at 2 * 1920 k in the value.
        body->gotoBodyRelativePosition(0);
        Templates::auto_ptr<KLV::Packet> clip = body->nextBodyKLV(4096);
        ASSERT_NE(nullptr, clip.get());
        // Taken before any of the value is read, while the source still stands at its first byte.
        const unsigned long long valueStart = clip->value().absoluteOffset();
        for (unsigned int k = 0; k < packets.size(); ++k) {
            unsigned long long offset = 0;
            ASSERT_TRUE(seeker.editUnitToStreamOffset(1920LL * k, offset));
            // Chunk 2 starts at sample 3840, which is stream offset 7680. The packet positions
            // count from the start of the file, hence the added start of the value.
            EXPECT_EQ(packets[k].pos, valueStart + offset);
            // The whole clip lies in one body partition, so every chunk has to lead back to the
            // same object.
            EXPECT_EQ(body, seeker.partitionForStreamOffset(offset, 1920LL * k));
        }
    }
}

} // namespace
