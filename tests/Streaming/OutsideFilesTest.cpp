// ffmpeg's files grown a few KB at a time, as a copy of a file being
// written arrives: the reader is built as soon as the header metadata is
// there and refreshes after every piece.
#include "StreamingTesting.h"

#include "GrowingDataSource.h"
#include "TestSupport.h"

#include "DataIO/Memory/MemoryDataSource.h"
#include "MXFIO/ContentStorageReader.h"
#include "MXFIO/Partition.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/EssenceContainerData.h"
#include "StandardDictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace StreamingTesting;
using namespace Velmora;
using Templates::Rational;

namespace {

// ffprobe's packets of the fixture: key offset -> value size.
std::map<unsigned long long, unsigned long long> probedPackets(const std::string& fixture)
{
    std::map<unsigned long long, unsigned long long> out;
    for (const VelmoraTest::Probed& p : VelmoraTest::probedPackets(fixture))
        out[p.pos] = p.size;
    return out;
}

struct Case {
    const char* fixture;
    const char* what;
    unsigned long long piece;
};

class GrownInPieces : public testing::TestWithParam<Case> {};

TEST_P(GrownInPieces, DeliversWhatFFprobeListsWithinTheDuration)
{
    const Case& c = GetParam();
    const Bytes whole = VelmoraTest::fixtureBytes(std::string(c.fixture) + ".mxf");
    VelmoraTest::GrowingFile file;
    VelmoraTest::GrowingFileSource source(file);
    std::unique_ptr<OpenReader> follower;
    std::vector<Delivery> got;
    std::vector<std::pair<unsigned long long, Rational<long long>>> stages;
    for (unsigned long long at = 0; at < whole.size(); at += c.piece) {
        const unsigned long long n = std::min(c.piece, whole.size() - at);
        file.write(at, whole.data() + at, n);
        if (at + n == whole.size())
            file.finish();
        else
            file.publish();
        if (follower == nullptr) {
            try {
                follower.reset(new OpenReader(source, false));
            } catch (const Exceptions::BaseException&) {
                continue; // the header metadata is not all there yet
            }
        }
        follower->essence->refreshSource();
        readAvailable(*follower->essence, got);
        stages.push_back(std::make_pair(file.published(), follower->essence->duration()));
    }
    ASSERT_NE(nullptr, follower);

    DataIO::Memory::MemoryDataSource memory(whole.data(), whole.size());
    OpenReader finished(memory, true);
    std::vector<Delivery> expected;
    readAvailable(*finished.essence, expected);
    EXPECT_EQ(expected, got);
    std::map<unsigned long long, unsigned long long> packets;
    for (const Delivery& d : got)
        packets[d.keyOffset] = d.value.size();
    EXPECT_EQ(probedPackets(c.fixture), packets);

    // No more edit units than have every element there within a prefix of the file.
    Rational<long long> before(-1);
    for (const auto& stage : stages) {
        SCOPED_TRACE("at " + std::to_string(stage.first) + " bytes");
        EXPECT_FALSE(stage.second > presentWithin(expected, stage.first));
        EXPECT_FALSE(stage.second < before) << "the duration went down";
        before = stage.second;
    }
    EXPECT_EQ(finished.essence->duration(), stages.back().second);

    // Once it is all there, the follower seeks as the finished file's reader.
    std::map<unsigned int, long long> elementsOfTrack;
    for (const Delivery& d : expected)
        ++elementsOfTrack[d.trackID];
    MXFIO::EssenceReader::ElementEditUnit a, b;
    for (long long n = 0; n < elementsOfTrack.begin()->second; ++n) {
        const Rational<long long> at(n, 25);
        EXPECT_EQ(finished.essence->seek(at), follower->essence->seek(at)) << n;
        finished.essence->nextElementEditUnit(4096, a);
        follower->essence->nextElementEditUnit(4096, b);
        ASSERT_NE(nullptr, a.packet.get()) << n;
        ASSERT_NE(nullptr, b.packet.get()) << n;
        EXPECT_EQ(a.packet->keyAbsoluteOffset(), b.packet->keyAbsoluteOffset()) << n;
        EXPECT_EQ(a.flags, b.flags) << n;
    }
}

INSTANTIATE_TEST_SUITE_P(FFmpegFiles, GrownInPieces,
                         testing::Values(Case{"op1a_pipe", "written to a pipe: an open header, the index in the footer", 4096},
                                         Case{"op1a_mpeg2_longgop_bodies", "index segments in body partitions", 3000},
                                         Case{"op1a_mpeg2_longgop_bodies", "a cut inside the footer's pack", 2026}),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.fixture) + "_" + std::to_string(info.param.piece);
                         });

} // namespace

namespace {

// ffmpeg's pipe output up to its first body partition: header metadata that
// names a BodySID no partition carries yet. A source that says it grows
// gets a reader that waits for it; any other source holds no such stream.
TEST(HeaderAlone, WaitsForTheFirstPartitionOnlyOnAGrowingSource)
{
    const Bytes whole = VelmoraTest::fixtureBytes("op1a_pipe.mxf");
    const unsigned long long firstBody = 6144; // where the body partition's pack starts
    {
        VelmoraTest::GrowingDataSource plain(whole, firstBody);
        MXFIO::Reader2 reader(plain, VelmoraDictionary::standardDictionary(), 65536);
        Templates::SharedPtr<Metadata::PartitionMetadata> metadata = reader.headerPartition()->metadata();
        Metadata::Structural::EssenceContainerData* data =
            Metadata::Structural::findPreface(*metadata)->contentStorage()->essenceContainerData(0u);
        try {
            MXFIO::ContentStorageReader container(reader, *data, true, true, immediatePolls());
            ADD_FAILURE() << "a reader without any partition of its BodySID";
        } catch (const Exceptions::NotFound& e) {
            EXPECT_NE(std::string::npos, VelmoraTest::N(e.message()).find("Unable to find partition for the bodySID"));
        }
    }
    VelmoraTest::GrowingFile file;
    file.write(0, whole.data(), firstBody);
    file.publish();
    VelmoraTest::GrowingFileSource source(file);
    OpenReader follower(source, false);
    EXPECT_FALSE(follower.essence->duration() > Rational<long long>(0));
    std::vector<Delivery> got;
    readAvailable(*follower.essence, got);
    EXPECT_TRUE(got.empty());
    file.write(firstBody, whole.data() + firstBody, whole.size() - firstBody);
    file.finish();
    follower.essence->refreshSource();
    readAvailable(*follower.essence, got);
    EXPECT_EQ(probedPackets("op1a_pipe").size(), got.size());
    EXPECT_EQ(Rational<long long>(1, 5), follower.essence->duration());
}

// The same header on a source that says it grows, finished before any
// partition of the BodySID: finished at once, it holds no such stream, as
// any other source; finished while a reader follows it, the reader ends
// instead of waiting for data that cannot come.
TEST(HeaderAlone, AFinishedSourceIsNotWaitedFor)
{
    const Bytes whole = VelmoraTest::fixtureBytes("op1a_pipe.mxf");
    const unsigned long long firstBody = 6144;
    for (const bool finishedFirst : {true, false}) {
        SCOPED_TRACE(finishedFirst ? "finished before the reader is built" : "finished while followed");
        VelmoraTest::GrowingFile file;
        file.write(0, whole.data(), firstBody);
        file.publish();
        if (finishedFirst)
            file.finish();
        VelmoraTest::GrowingFileSource source(file);
        MXFIO::Reader2 reader(source, VelmoraDictionary::standardDictionary(), 65536);
        Templates::SharedPtr<Metadata::PartitionMetadata> metadata = reader.headerPartition()->metadata();
        Metadata::Structural::EssenceContainerData* data =
            Metadata::Structural::findPreface(*metadata)->contentStorage()->essenceContainerData(0u);
        if (finishedFirst) {
            EXPECT_THROW(MXFIO::ContentStorageReader(reader, *data, true, true, immediatePolls()),
                         Exceptions::NotFound);
            continue;
        }
        MXFIO::ContentStorageReader container(reader, *data, true, true, immediatePolls());
        EXPECT_EQ(nullptr, container.nextKLV(4096).get());
        EXPECT_TRUE(container.waitingForData());
        file.finish();
        container.refreshSource();
        EXPECT_EQ(nullptr, container.nextKLV(4096).get());
        EXPECT_FALSE(container.waitingForData());
    }
}

} // namespace
