// Every element of the frame-wrapped fixtures, located through the Seeker
// under each choice of providers, lies where ffprobe read it.
#include "CraftedFiles.h"
#include "SeekTesting.h"

#include "ImmediatePollProfile.h"

#include "DataIO/Memory/MemoryDataSink.h"
#include "IndexTables/IndexEntry.h"
#include "KLV/Reader.h"
#include "MXFIO/IndexTableProvider.h"
#include "MXFIO/PartitionProvider.h"
#include "Packs/PartitionPack.h"
#include "Packs/RandomIndexPack.h"

#include <gtest/gtest.h>

#include <map>

using namespace Velmora;
using namespace SeekTesting;

namespace {

// FullFile takes offsets and partitions from providers the test builds itself; Seeker asks the
// Seeker under test.
enum class Provider { Seeker, FullFile };

// One way to open and seek a file. stripRIP changes the bytes before the reader sees them, whereas
// loadRIP and streaming are only passed to the Seeker's constructor. The name appears in the trace
// of a failure.
struct Mode {
    const char* name;
    bool reader2;
    bool stripRIP;
    bool loadRIP;
    bool streaming;
    bool fixedProfile;
    Provider provider;
};

// The values follow the field order of Mode: reader2, stripRIP, loadRIP, streaming, fixedProfile,
// provider. A new row also needs a matching branch in expectProviders.
const Mode MODES[] = {
    {"Reader2 with RIP", true, false, true, false, false, Provider::Seeker},
    {"Reader2 RIP stripped", true, true, true, false, false, Provider::Seeker},
    {"Reader2 RIP not loaded", true, false, false, false, false, Provider::Seeker},
    {"Reader2 fixed count profile", true, false, true, false, true, Provider::Seeker},
    {"plain Reader", false, false, false, false, false, Provider::Seeker},
    {"plain Reader streaming", false, false, false, true, false, Provider::Seeker},
    {"Reader2 RIP stripped fixed count profile", true, true, true, false, true, Provider::Seeker},
    {"streaming", true, false, true, true, false, Provider::Seeker},
    {"full-file provider", true, false, true, false, false, Provider::FullFile},
};

const std::vector<std::string> FRAME_WRAPPED = {"op1a_mpeg2_pcm", "op1a_mpeg2_longgop_bodies", "op1a_pipe", "d10_imx30",
                                               "dv_pal",         "gst_mpeg2_pcm",             "gst_jpeg2000"};

// The track of each kind of stream in the element map.
std::map<std::string, unsigned int> tracksByKind(const MXFIO::Seeker& seeker)
{
    // The first track of each kind wins, so a file with several sound tracks is checked on the
    // first one listed. The keys are the kind names that the packets carry, because the test looks
    // tracks up by p.kind.
    std::map<std::string, unsigned int> tracks;
    for (unsigned int t : seeker.elementTrackNumbers()) {
        if (isPictureItem(t) && tracks.count("video") == 0)
            tracks["video"] = t;
        if (isSoundItem(t) && tracks.count("audio") == 0)
            tracks["audio"] = t;
    }
    return tracks;
}

// Builds the storage profile a mode needs. A fixed count profile answers NONE first and FIXED
// later, with 7 edit units; streaming with Reader2 gets the immediate profile unchanged; all other
// modes get an empty pointer.
Templates::SharedPtr<MXFIO::ContentStorageProfile> profileFor(const Mode& mode)
{
    VelmoraTest::ImmediatePollProfile* profile = new VelmoraTest::ImmediatePollProfile;
    if (mode.fixedProfile) {
        profile->firstAnswer = MXFIO::ContentStorageProfile::ANSWER_NONE;
        profile->laterAnswer = MXFIO::ContentStorageProfile::ANSWER_FIXED;
        profile->editUnits = 7;
    } else if (!(mode.streaming && mode.reader2)) {
        // No shared pointer has taken the profile yet, so it has to be deleted here before
        // returning an empty one.
        delete profile;
        return Templates::SharedPtr<MXFIO::ContentStorageProfile>();
    }
    return Templates::SharedPtr<MXFIO::ContentStorageProfile>(profile, true);
}

// The content package offset of an edit unit through the full-file provider.
bool fullFileOffset(MXFIO::IndexTableProvider& provider, long long editUnit, unsigned long long& offset)
{
    MXFIO::SegmentPtr segment = provider.segment(editUnit);
    if (segment.get() == nullptr)
        return false;
    // A constant byte count needs no entries. The product uses the absolute edit unit, not one
    // relative to the segment, so this holds for a segment that starts at 0: 4096 bytes at edit
    // unit 10 give 40960.
    if (segment->editUnitByteCount() != nullptr && segment->editUnitByteCount()->value() != 0) {
        offset = segment->editUnitByteCount()->value() * static_cast<unsigned long long>(editUnit);
        return true;
    }
    // Entries are numbered from the segment's start: edit unit 51 in a segment starting at 50 is
    // entry 1.
    const long long rel = editUnit - segment->indexStartPosition().value();
    // Checked as a signed value before the cast below, which would turn a negative index into a
    // huge one.
    if (rel < 0 || rel >= segment->indexEntryCount())
        return false;
    offset = segment->indexEntry(static_cast<unsigned int>(rel)).streamOffset();
    return true;
}

// The file variant steers the Seeker's choice; a RIP gives the position
// estimate only where the footer holds index segments.
void expectProviders(const Mode& mode, MXFIO::Seeker& seeker)
{
    MXFIO::IndexTableProvider* index = &seeker.indexTableProvider();
    MXFIO::PartitionProvider* partitions = &seeker.partitionProvider();
    // The RIP counts only when all three hold: a Reader2, a request to load it, and a file that
    // still has it.
    const bool rip = mode.reader2 && mode.loadRIP && !mode.stripRIP;
    // Streaming has to be tested before the RIP, since the streaming mode with Reader2 also loads
    // one. A plain Reader asked to stream falls through to the next branch and is expected to get
    // the same providers as without streaming.
    if (mode.streaming && mode.reader2) {
        EXPECT_NE(nullptr, dynamic_cast<MXFIO::IndexTableStreamingProvider*>(index));
        EXPECT_NE(nullptr, dynamic_cast<MXFIO::StreamingPartitionProvider*>(partitions));
    } else if (!rip) {
        EXPECT_NE(nullptr, dynamic_cast<MXFIO::IndexTableParseOnRequestProvider*>(index));
        EXPECT_NE(nullptr, dynamic_cast<MXFIO::BasicPartitionProvider*>(partitions));
    } else {
        // Either kind is accepted, because which one is chosen depends on where the fixture keeps
        // its index segments.
        EXPECT_TRUE(dynamic_cast<MXFIO::IndexTablePositionEstimateProvider*>(index) != nullptr ||
                    dynamic_cast<MXFIO::IndexTableParseOnRequestProvider*>(index) != nullptr);
        // The fixed count provider is expected only together with a RIP; the mode that combines
        // the profile with a stripped RIP ends in the branch above with the basic provider.
        if (mode.fixedProfile)
            EXPECT_NE(nullptr, dynamic_cast<MXFIO::FixedEditUnitCountPartitionProvider*>(partitions));
        else
            EXPECT_NE(nullptr, dynamic_cast<MXFIO::EstimatePartitionProvider*>(partitions));
    }
}

class FixtureSeek : public testing::TestWithParam<std::string> {};

// For each mode, takes the outside packets in order, turns each into an edit unit of its kind,
// asks for the stream offset and the partition, and then reads the file from there to the
// element's key. The position and size found must equal those of the packet.
TEST_P(FixtureSeek, EveryElementIsWhereFfprobeReadIt)
{
    const std::string name = GetParam();
    const Bytes file = PartitionTesting::fileBytes(name + ".mxf");
    const std::vector<OutsidePacket> packets = outsidePackets(name);
    // Read from the untouched file, so that the identifiers are the same for every mode, including
    // those that strip the RIP.
    const StreamIDs ids = streamIDs(file);
    ASSERT_NE(0u, ids.bodySID);
    for (const Mode& mode : MODES) {
        SCOPED_TRACE(mode.name);
        Opened opened(mode.stripRIP ? PartitionTesting::stripRIP(file) : file, mode.reader2);
        MXFIO::Reader& reader = *opened.reader;
        MXFIO::Seeker seeker(reader, mode.loadRIP, ids.bodySID, ids.indexSID, mode.streaming, profileFor(mode));
        // The map must be built before tracksByKind, which reads the track numbers out of it.
        seeker.buildElementMap(firstBody(reader, ids.bodySID), 4096, false);
        const std::map<std::string, unsigned int> tracks = tracksByKind(seeker);
        expectProviders(mode, seeker);

        std::unique_ptr<MXFIO::IndexTableProvider> fullFile;
        std::unique_ptr<MXFIO::PartitionProvider> basic;
        if (mode.provider == Provider::FullFile) {
            // This cache and the two providers are independent of the ones in the Seeker, so in
            // this mode the offsets are checked without the Seeker's own lookup.
            Templates::SharedPtr<MXFIO::IndexTableCache> cache(
                new MXFIO::IndexTableCompleteCache(ids.indexSID, ids.bodySID), true);
            fullFile.reset(new MXFIO::IndexTableFullFileParseProvider(cache, reader, ids.indexSID));
            basic.reset(new MXFIO::BasicPartitionProvider(reader, ids.bodySID, false));
        }

        std::map<std::string, long long> next;
        for (const OutsidePacket& p : packets) {
            // Counts per kind: a missing key starts at 0, so the third audio packet is audio edit
            // unit 2 however many video packets lie between.
            const long long n = next[p.kind]++;
            SCOPED_TRACE(p.kind + " edit unit " + std::to_string(n));
            ASSERT_EQ(1u, tracks.count(p.kind));
            const unsigned int track = tracks.at(p.kind);
            // Taken anew for each packet, because locate at the end of the previous round has
            // moved the source.
            const unsigned long long before = opened.source.absoluteOffset();
            unsigned long long offset = 0;
            MXFIO::Partition* partition = nullptr;
            if (mode.provider == Provider::FullFile) {
                ASSERT_TRUE(fullFileOffset(*fullFile, n, offset));
                partition = basic->partitionFor(offset, n);
            } else {
                // Without an offset for the single element, the offset of the whole edit unit will
                // do: locate reads on from there until it meets the track.
                if (!seeker.elementStreamOffset(n, track, offset)) {
                    ASSERT_TRUE(seeker.editUnitToStreamOffset(n, offset));
                }
                // Seeker lookups must leave the source where it was, even when they had to read
                // index tables or partitions to answer. The same is checked again after the
                // partition lookup.
                EXPECT_EQ(before, opened.source.absoluteOffset());
                partition = seeker.partitionForStreamOffset(offset, n);
                EXPECT_EQ(before, opened.source.absoluteOffset());
            }
            ASSERT_NE(nullptr, partition);
            unsigned long long keyOffset = 0, length = 0;
            // This does move the source, so it has to come after both position checks.
            ASSERT_TRUE(locate(*partition, offset, track, keyOffset, length));
            // The packet position is that of the KLV key, not of its value.
            EXPECT_EQ(p.pos, keyOffset);
            // ffmpeg turns D-10's AES3 sound into plain PCM.
            if (!(name == "d10_imx30" && p.kind == "audio")) {
                EXPECT_EQ(p.size, length);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FrameWrapped, FixtureSeek, testing::ValuesIn(FRAME_WRAPPED),
                         VelmoraTest::fixtureTestName);

} // namespace

namespace {

// The RIP without the entry of the first body partition.
Bytes withoutFirstBodyInRIP(const Bytes& file)
{
    // Copies the RIP entries in order and skips the first whose BodySID is not zero. With BodySIDs
    // 0, 1, 1, 0 the new pack lists 0, 1, 0. The partition itself stays in the file.
    const PartitionTesting::Layout layout = PartitionTesting::straightWalk(file);
    Packs::RandomIndexPack rip;
    bool dropped = false;
    for (const auto& entry : layout.rip) {
        if (!dropped && entry.second != 0) {
            dropped = true;
            continue;
        }
        // The layout holds offset and BodySID in that order, while add takes the BodySID first.
        rip.add(entry.second, entry.first);
    }
    DataIO::Memory::MemoryDataSink sink;
    rip.serialize(sink);
    // Everything before the old RIP is kept byte for byte, so the offsets in the remaining entries
    // and in the partition packs still hold.
    Bytes out(file.begin(), file.begin() + static_cast<long>(layout.ripOffset));
    out.insert(out.end(), sink.rawBuffer(), sink.rawBuffer() + sink.serializedSize());
    return out;
}

TEST(CraftedVariants, LongGOPWithTheFirstBodyMissingFromTheRIP)
{
    const Bytes file = PartitionTesting::fileBytes("op1a_mpeg2_longgop_bodies.mxf");
    Opened whole(file, true);
    // The same lookups on the untouched file serve as the expected values.
    MXFIO::Seeker reference(*whole.reader, true, 1, 2, false, Templates::SharedPtr<MXFIO::ContentStorageProfile>());
    Opened opened(withoutFirstBodyInRIP(file), true);
    MXFIO::Seeker seeker(*opened.reader, true, 1, 2, false, Templates::SharedPtr<MXFIO::ContentStorageProfile>());
    // A position other than 0, set after the Seeker is built, so that a lookup which fails to
    // restore it is noticed below.
    opened.source.seek(11);
    unsigned int found = 0;
    // Runs past the 263 edit units of the file, so the two Seekers must also agree on where the
    // index ends.
    for (long long n = 0; n < 270; ++n) {
        SCOPED_TRACE(n);
        unsigned long long expected = 0, offset = 0;
        const bool indexed = reference.editUnitToStreamOffset(n, expected);
        // The index is still found through the second body and the footer.
        ASSERT_EQ(indexed, seeker.editUnitToStreamOffset(n, offset));
        if (!indexed)
            continue;
        EXPECT_EQ(expected, offset);
        // Only the body the RIP lists is found.
        MXFIO::Partition* partition = seeker.partitionForStreamOffset(offset, n);
        MXFIO::Partition* truth = reference.partitionForStreamOffset(expected, n);
        // A null partition is accepted for edit units in the unlisted body. The count of those
        // found keeps the test from passing when every lookup returns null.
        if (partition != nullptr) {
            EXPECT_EQ(truth->partitionPack().thisPartition(), partition->partitionPack().thisPartition());
            ++found;
        }
        EXPECT_EQ(11u, opened.source.absoluteOffset());
    }
    EXPECT_GT(found, 0u);
}

TEST(CraftedVariants, EmptyBodies)
{
    // Header, three bodies without any essence, and a footer. The middle body and the footer carry
    // the same segment of five entries, all at offset 0, so the index knows edit units for which
    // there is no data.
    PartitionPlan header;
    header.kind = 2;
    PartitionPlan body;
    body.bodySID = 1;
    PartitionPlan indexed = body;
    indexed.indexSID = 2;
    SegmentPlan segment;
    segment.duration = 5;
    for (int i = 0; i < 5; ++i)
        segment.entries.push_back(IndexTables::IndexEntry(0));
    indexed.segments = {segmentBytes(segment)};
    PartitionPlan footer;
    footer.kind = 4;
    footer.indexSID = 2;
    footer.segments = {segmentBytes(segment)};
    for (bool rip : {true, false}) {
        SCOPED_TRACE(rip);
        Opened opened(craftFile({header, body, indexed, body, footer}, rip), true);
        MXFIO::Seeker seeker(*opened.reader, true, 1, 2, false, Templates::SharedPtr<MXFIO::ContentStorageProfile>());
        seeker.buildElementMap(firstBody(*opened.reader, 1), 4096, false);
        EXPECT_TRUE(seeker.elementTrackNumbers().empty());
        for (long long n = 0; n < 7; ++n) {
            unsigned long long offset = 0;
            // The index alone decides this answer: edit units 0 to 4 have an offset, 5 and 6 do
            // not, although no essence stands behind either group.
            EXPECT_EQ(n < 5, seeker.editUnitToStreamOffset(n, offset));
            // Every body is empty: no partition holds a byte of the stream.
            EXPECT_EQ(nullptr, seeker.partitionForStreamOffset(offset, n));
        }
        // The cast is valid because Opened was told to make a Reader2.
        EXPECT_EQ(0u, MXFIO::containerSize(static_cast<MXFIO::Reader2&>(*opened.reader), 1));
    }
}

} // namespace
