// Essence read from the frame-wrapped fixtures agrees with ffprobe: every
// element of every package in file order, in both modes, and the element
// that follows a seek.
#include "EssenceReadingTesting.h"

#include "MXFIO/ContentStorageReader.h"
#include "MXFIO/ContentStorageProfile.h"
#include "MXFIO/Partition.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using namespace EssenceReadingTesting;
using MXFIO::EssenceReader;

namespace {

// The frame-wrapped fixtures that ffprobe reads.
const char* const FRAME_WRAPPED[] = {"op1a_mpeg2_pcm", "d10_imx30",   "op1a_mpeg2_longgop_bodies", "gst_jpeg2000",
                                     "op1a_pipe",      "dv_pal",      "gst_mpeg2_pcm"};

std::string nameOf(const GenericPackage* p)
{
    return dynamic_cast<const MaterialPackage*>(p) != nullptr ? "material package" : "file package";
}

// Display order to the stored position of the key frame opening its GOP,
// from ffprobe's pts and flags of the long-GOP fixture.
std::vector<unsigned int> keyFrameOfDisplay()
{
    std::ifstream in(std::string(VELMORA_TEST_DATA) + "/op1a_mpeg2_longgop_bodies.packets.csv");
    // The index is the stored position; each pair holds the number before the first comma and
    // whether a K occurs anywhere in the line. A blank or heading line would make stoll throw.
    std::vector<std::pair<long long, bool>> stored;
    std::string line;
    while (std::getline(in, line))
        stored.push_back(std::make_pair(std::stoll(line.substr(0, line.find(','))),
                                        line.find('K') != std::string::npos));
    std::vector<unsigned int> out(stored.size());
    unsigned int key = 0;
    // Stored display numbers 2 (key), 0, 1, 5 (key), 3, 4 give {0, 0, 0, 3, 3, 3}: display
    // position 4 maps to stored position 3, where its key frame lies.
    for (unsigned int j = 0; j < stored.size(); ++j) {
        if (stored[j].second)
            key = j;
        const long long display = stored[j].first;
        // Display numbers outside the list are dropped, and a position that no packet names keeps
        // 0.
        if (display >= 0 && display < static_cast<long long>(out.size()))
            out[static_cast<std::size_t>(display)] = key;
    }
    return out;
}

} // namespace

TEST(FixtureReading, EveryElementInFileOrderInBothModes)
{
    for (const char* name : FRAME_WRAPPED) {
        SCOPED_TRACE(name);
        OpenFile file(VelmoraTest::fixtureBytes(std::string(name) + ".mxf"));
        const std::vector<const GenericPackage*> packages = packagesOf(file);
        // One material package and at least one file package, so that both kinds are really
        // exercised.
        ASSERT_GE(packages.size(), 2u);
        for (const GenericPackage* p : packages) {
            for (EssenceReader::IndexTableHandlingMode mode : {EssenceReader::USE_INDEX_TABLES,
                                                               EssenceReader::IGNORE_INDEX_TABLES}) {
                SCOPED_TRACE(nameOf(p) + (mode == EssenceReader::USE_INDEX_TABLES ? ", index" : ", file order"));
                auto reader = essenceReader(file, *p);
                // A new reader is made for each mode, and the mode is set before the first element
                // is read.
                ASSERT_TRUE(reader->indexTableHandlingMode(mode));
                expectProbed(name, readAll(*reader));
                // Past the end nothing comes, also when asked again.
                EXPECT_TRUE(readAll(*reader).empty());
                // The offsets were compared in the first pass, so after the rewind the number of
                // elements is enough to show that reading starts over.
                reader->rewind();
                EXPECT_EQ(probedPackets(name).size(), readAll(*reader).size());
            }
        }
    }
}

TEST(FixtureReading, SeekGivesEachTracksNthElement)
{
    const std::vector<unsigned int> keyFrame = keyFrameOfDisplay();
    for (const char* name : FRAME_WRAPPED) {
        SCOPED_TRACE(name);
        const std::vector<Probed> probed = probedPackets(name);
        // Within a stream's list the index is the edit unit, so entry n is the packet expected
        // after a seek to n, unless the fixture is reordered.
        std::map<int, std::vector<Probed>> byStream;
        for (const Probed& p : probed)
            byStream[p.stream].push_back(p);
        const bool reordered = std::string(name) == "op1a_mpeg2_longgop_bodies";
        OpenFile file(VelmoraTest::fixtureBytes(std::string(name) + ".mxf"));
        for (const GenericPackage* p : packagesOf(file)) {
            SCOPED_TRACE(nameOf(p));
            auto reader = essenceReader(file, *p);
            // The first stream's packet count stands for the number of edit units, so the other
            // streams need at least as many packets.
            const std::size_t units = byStream.begin()->second.size();
            // Going from the last unit to unit 1 makes the reader seek backwards as well. With a
            // single unit the first three values are all 0 and the 1 is skipped below.
            for (std::size_t n : {std::size_t(0), units / 2, units - 1, std::size_t(1)}) {
                if (n >= units)
                    continue;
                SCOPED_TRACE("edit unit " + std::to_string(n));
                // The position is n/25, so unit 50 is asked for as 2. This relies on fixtures with
                // 25 edit units per second.
                ASSERT_TRUE(reader->seek(Templates::Rational<long long>(static_cast<long long>(n), 25)));
                // The next element of each track.
                std::map<unsigned int, unsigned long long> next;
                EssenceReader::ElementEditUnit unit;
                // insert keeps the first offset seen for a track, so a second element of the same
                // track changes nothing. Eight reads are the limit: if a track does not turn up by
                // then, the count check below fails instead of the loop running on.
                for (int i = 0; i < 8 && next.size() < byStream.size(); ++i) {
                    reader->nextElementEditUnit(4096, unit);
                    ASSERT_NE(nullptr, unit.packet.get());
                    next.insert(std::make_pair(unit.trackID, unit.packet->keyAbsoluteOffset()));
                }
                ASSERT_EQ(byStream.size(), next.size());
                std::vector<unsigned long long> expected, found;
                // In the reordered fixture n is a display position, and the reader is expected to
                // land on the key frame opening that GOP, for every stream.
                for (const auto& s : byStream)
                    expected.push_back(s.second[reordered ? keyFrame[n] : n].pos);
                for (const auto& t : next)
                    found.push_back(t.second);
                // Track IDs and ffprobe's stream numbers need not sort alike, so only the offsets
                // are compared, in ascending order.
                std::sort(expected.begin(), expected.end());
                std::sort(found.begin(), found.end());
                EXPECT_EQ(expected, found);
            }
            // Past the end nothing comes; rewind restarts.
            reader->seek(Templates::Rational<long long>(static_cast<long long>(units), 25));
            // What seek returns for this position is not tested, only that no element follows.
            EXPECT_TRUE(readAll(*reader).empty());
            reader->rewind();
            const std::vector<Delivery> again = readAll(*reader, 1);
            ASSERT_EQ(1u, again.size());
            EXPECT_EQ(probed.front().pos, again.front().offset);
        }
    }
}

// D-10 and DV keep their essence in the header partition: the container
// starts there and seeks to edit unit 0 land on its first element.
TEST(FixtureReading, EssenceInTheHeaderPartition)
{
    for (const char* name : {"d10_imx30", "dv_pal"}) {
        SCOPED_TRACE(name);
        OpenFile file(VelmoraTest::fixtureBytes(std::string(name) + ".mxf"));
        // This confirms the premise of the test: the header partition carries the same BodySID as
        // the essence container.
        ASSERT_EQ(file.containerData().bodySID()->value(),
                  file.reader.headerPartition()->partitionPack().bodySID());
        MXFIO::ContentStorageReader container(file.reader, file.containerData(), true, true,
                                              Templates::SharedPtr<MXFIO::ContentStorageProfile>());
        const unsigned long long first = probedPackets(name).front().pos;
        // The first pass reads from a new container, the second after seek(0), and both must reach
        // the same element.
        for (int attempt = 0; attempt < 2; ++attempt) {
            Templates::auto_ptr<KLV::Packet> packet;
            // KLVs in front of ffprobe's first packet are passed over. The loop stops at the first
            // offset that is not smaller, so the equality check after it catches a skipped
            // element.
            do {
                packet = container.nextKLV(4096);
                ASSERT_NE(nullptr, packet.get());
            } while (packet->keyAbsoluteOffset() < first);
            EXPECT_EQ(first, packet->keyAbsoluteOffset());
            // The count is already 1 after the first element, even in the D-10 fixture, where a
            // second stream's element belongs to the same edit unit.
            EXPECT_EQ(1, container.editUnit());
            ASSERT_TRUE(container.seek(0));
            EXPECT_EQ(0, container.editUnit());
        }
        // D-10 has two packets per edit unit and DV has one, so 50 packets would mean a duration
        // of 25 for D-10 and 50 for DV.
        EXPECT_EQ(static_cast<long long>(probedPackets(name).size() / (std::string(name) == "dv_pal" ? 1 : 2)),
                  container.duration());
    }
}
