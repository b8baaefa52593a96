// mxfdump's tree lists the packages, tracks and descriptor classes that
// mediainfo reads from each fixture.
#include "StructuralTesting.h"

#include "StandardDictionary.h"
#include "TestSupport.h"

#include "DataIO/Memory/MemoryDataSink.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/GenericDescriptor.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/StructuralMetadataKeys.h"
#include "Packs/PartitionPack.h"

#include <gtest/gtest.h>

#include <fstream>

#include <cstdio>
#include <map>

using namespace StructuralTesting;

namespace {

// Joins stderr to the output, so a failing run shows the tool's messages in the assertion text.
// The quotes keep paths with spaces as one argument; the exit status comes back through the
// reference.
std::string run(const std::string& file, int& status)
{
    return VelmoraTest::runCommand(std::string("'") + VELMORA_MXFDUMP + "' '" + file + "' 2>&1", &status);
}

// Dotted hex as mediainfo's plain upper-case hex.
std::string plain(std::string s)
{
    // The whole dump goes through here, not just single labels: dots vanish and letters turn upper
    // case, so a UID from mediainfo can be found with a plain search.
    std::string out;
    for (char c : s)
        if (c != '.')
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

unsigned occurrences(const std::string& text, const std::string& what)
{
    unsigned n = 0;
    // Each search starts one character after the last hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

class Mxfdump : public testing::TestWithParam<std::string> {};

TEST_P(Mxfdump, ListsWhatMediainfoReads)
{
    int status = -1;
    const std::string dump = run(std::string(VELMORA_TEST_DATA) + "/" + GetParam(), status);
    ASSERT_EQ(0, status) << dump;
    const std::string flat = plain(dump);
    const Outside seen = outside(GetParam());

    for (const char* kind : {"Material Package", "Source Package"})
        for (const OutsideSet* package : seen.setsNamed(kind))
            EXPECT_NE(std::string::npos, flat.find(package->item("PackageUID"))) << kind;
    // Counted in the dump as printed, since the flattened copy is upper case. Together with the
    // UID search this shows that no package is missing or listed twice.
    EXPECT_EQ(seen.setsNamed("Material Package").size(), occurrences(dump, "material package "));
    EXPECT_EQ(seen.setsNamed("Source Package").size(), occurrences(dump, "source package "));

    // Every timeline track with its ID, edit rate ("25.000" is 25/1) and the
    // duration of the sequence that mediainfo lists after it.
    std::map<std::string, unsigned> tracks, dumped;
    // Holds a track's text until the next sequence supplies the duration. It is cleared then, so
    // sequences that do not follow a timeline track are not counted.
    std::string pending;
    for (const OutsideSet& set : seen.sets) {
        if (set.name == "Timeline Track") {
            const std::string id = set.item("TrackID").substr(0, set.item("TrackID").find(' '));
            pending = "track " + id + " " + std::to_string(static_cast<int>(std::stod(set.item("EditRate"))));
        } else if (set.name == "Sequence" && !pending.empty()) {
            // mediainfo prints the signed Length unsigned: -1 (unknown) as 2^64 - 1.
            const std::string duration = set.item("Duration").substr(0, set.item("Duration").find(' '));
            // 18446744073709551615 turns into -1 by the cast, the form the dump uses. Counting
            // instead of listing matters because tracks of different packages can share ID, rate
            // and duration.
            ++tracks[pending + " " + std::to_string(static_cast<long long>(std::stoull(duration)))];
            pending.clear();
        }
    }
    for (std::size_t at = dump.find("track "); at != std::string::npos; at = dump.find("track ", at + 1)) {
        // Skips hits inside a longer word; a real entry follows a space or starts the dump.
        if (at > 0 && dump[at - 1] != ' ')
            continue;
        const std::string line = dump.substr(at, dump.find('\n', at) - at);
        const std::size_t rate = line.find("edit rate ");
        if (rate == std::string::npos)
            continue;
        const std::size_t duration = line.find("duration ");
        // Cuts the line down to the form used for mediainfo: 6, 10 and 9 are the lengths of "track
        // ", "edit rate " and "duration ". A line "track 2 ... edit rate 25/1 ... duration 10"
        // becomes "track 2 25 10". The duration has to end the line, as everything after it is
        // taken.
        ++dumped[line.substr(0, line.find(' ', 6)) + " " +
                 line.substr(rate + 10, line.find('/', rate) - rate - 10) + " " + line.substr(duration + 9)];
    }
    EXPECT_EQ(tracks, dumped);

    const std::map<std::string, std::string> classes = {
        {"Multiple Descriptor", "MultipleDescriptor"},
        {"CDCI Essence Descriptor", "CDCIEssenceDescriptor"},
        {"RGBA Essence Descriptor", "RGBAEssenceDescriptor"},
        {"MPEG-2 Video Descriptor", "MPEG2VideoDescriptor"},
        {"Wave Audio Descriptor", "WAVEAudioEssenceDescriptor"},
        {"AES3 Descriptor", "AES3AudioEssenceDescriptor"},
        {"Generic Sound Essence Descriptor", "GenericSoundEssenceDescriptor"},
    };
    // The newline or comma ends the class name, so a longer name that merely begins with this one
    // is not counted.
    for (const auto& c : classes)
        EXPECT_EQ(seen.setsNamed(c.first).size(), occurrences(dump, "descriptor " + c.second + "\n") +
                                                      occurrences(dump, "descriptor " + c.second + ","))
            << c.first;
}

// Feeds the tool a plain text file and expects a non-zero exit status.
TEST(MxfdumpTool, RefusesAFileWithoutHeaderMetadata)
{
    int status = -1;
    const std::string dump = run(std::string(VELMORA_TEST_DATA) + "/fixtures_ffmpeg_version.txt", status);
    EXPECT_NE(0, status);
}

// A descriptor that lists itself among its sub-descriptors.
TEST(MxfdumpTool, PrintsCircularDescriptorsOnceRound)
{
    using namespace Velmora;
    using namespace Velmora::Metadata::Structural;
    namespace Keys = StructuralMetadataKeys;
    std::unique_ptr<Metadata::PartitionMetadata> m =
        HeaderMetadataTesting::emptyMetadata(VelmoraDictionary::standardDictionary());
    Preface* preface = dynamic_cast<Preface*>(m->createMetadataSet(Keys::preface()));
    ContentStorage* storage = dynamic_cast<ContentStorage*>(m->createMetadataSet(Keys::contentStorage()));
    SourcePackage* package = dynamic_cast<SourcePackage*>(m->createMetadataSet(Keys::sourcePackage()));
    MultipleDescriptor* multiple =
        dynamic_cast<MultipleDescriptor*>(m->createMetadataSet(Keys::multipleDescriptor()));
    preface->contentStorage(storage);
    storage->appendPackage(package);
    package->descriptor(multiple);
    // Closes the circle: sub-descriptor 0 of the descriptor is the descriptor itself, so a walk
    // that did not remember what it had listed would not end.
    multiple->addSubDescriptor(0, multiple);
    const HeaderMetadataTesting::Bytes header = HeaderMetadataTesting::write(*m, true, 0, true);

    Packs::PartitionPack pack(Packs::buildPartitionPackKey(Packs::PartitionPack::HEADER_PARTITION,
                                                           Packs::PartitionPack::CLOSED_COMPLETE),
                              1, 0, 0, Types::UniversalLabel(std::vector<unsigned char>(16, 0).data()),
                              Templates::auto_ptr<Types::Batch>());
    // The size is known only once the metadata has been written, and it has to be in the pack
    // before the pack is serialized, which is why the header bytes are made first.
    pack.headerByteCount(header.size());
    DataIO::Memory::MemoryDataSink sink;
    pack.serialize(sink);
    HeaderMetadataTesting::Bytes file = HeaderMetadataTesting::sinkBytes(sink);
    // The file is just the partition pack with the header metadata straight after it.
    file.insert(file.end(), header.begin(), header.end());
    VelmoraTest::TempDir dir;
    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // file is complete before the tool opens it. dir must stay in scope until the run is over.
    std::ofstream(dir.file("circle.mxf"), std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

    int status = -1;
    const std::string dump = run(dir.file("circle.mxf"), status);
    EXPECT_EQ(0, status) << dump;
    // Exactly one notice: the descriptor is printed in full, met once more as its own
    // sub-descriptor and not followed further.
    EXPECT_EQ(1u, occurrences(dump, "already listed above")) << dump;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Mxfdump, testing::ValuesIn(VelmoraTest::mxfFixtures()),
                         VelmoraTest::fixtureTestName);

} // namespace
