// Damage that used to read as a complete file: each case now ends in a
// typed exception or in what can be read, with the rest reported.
// The fixtures are ffmpeg's OP1a MPEG-2 and PCM file patched by
// tests/data/make_reading_fixtures.py; the essence they keep is ffprobe's.
#include "ReadingTesting.h"

#include "StandardDictionary.h"

#include "MXFIO/ContentStorageProfile.h"
#include "MXFIO/ContentStorageReader.h"
#include "MXFIO/Partition.h"

#include <stdexcept>
#include <string>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using namespace EssenceReadingTesting;
using namespace ReadingTesting;
using MXFIO::EssenceReader;
using Templates::Rational;

namespace {

const char* const SYSTEM_ITEM_KEY = "06 0e 2b 34 02 05 01 01 0d 01 03 01 04 01 01 00";

// The key offsets of the packets with that key, from a plain walk of the
// KLVs from the first byte.
std::vector<unsigned long long> keyOffsets(const Bytes& bytes, const char* key)
{
    const Bytes wanted = VelmoraTest::hex(key);
    std::vector<unsigned long long> out;
    std::size_t at = 0;
    while (at + 17 <= bytes.size()) {
        std::size_t head = 0;
        const unsigned long long length = VelmoraTest::berLengthAt(bytes, at, head);
        if (length > bytes.size() - at - head)
            throw std::out_of_range("a packet runs past the end of the bytes at " + std::to_string(at));
        if (std::equal(wanted.begin(), wanted.end(), bytes.begin() + at))
            out.push_back(at);
        at += head + length;
    }
    return out;
}

std::string messageOf(const Exceptions::BaseException& e) { return VelmoraTest::N(e.message()); }

// The first `count` of ffprobe's packets of the unpatched file.
void expectFirstProbed(std::size_t count, const std::vector<Delivery>& got)
{
    const std::vector<Probed> probed = probedPackets("op1a_mpeg2_pcm");
    ASSERT_EQ(count, got.size());
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE("element " + std::to_string(i));
        EXPECT_EQ(probed[i].pos, got[i].offset);
        EXPECT_EQ(probed[i].size, got[i].length);
    }
}

} // namespace

// Index entries 16 MiB past the end of the file: read with the index, the
// first element is refused naming the offset; in file order every element
// comes, also after a rewind, though the index still places edit unit 0.
TEST(ReadingDamagedFiles, IndexPastTheEndRefusedWithTheIndexReadInFileOrder)
{
    OpenFile file(readingFixture("index_past_end"));
    for (const GenericPackage* p : packagesOf(file)) {
        SCOPED_TRACE(dynamic_cast<const MaterialPackage*>(p) ? "material package" : "file package");
        auto indexed = essenceReader(file, *p);
        EssenceReader::ElementEditUnit unit;
        try {
            indexed->nextElementEditUnit(4096, unit);
            ADD_FAILURE() << "an element read where the index points past the file";
        } catch (const Exceptions::InvalidPosition& e) {
            EXPECT_NE(std::string::npos, messageOf(e).find("the index places it at stream offset 0x1000000"))
                << messageOf(e);
        }
        auto inFileOrder = essenceReader(file, *p);
        ASSERT_TRUE(inFileOrder->indexTableHandlingMode(EssenceReader::IGNORE_INDEX_TABLES));
        expectProbed("op1a_mpeg2_pcm", readAll(*inFileOrder));
        inFileOrder->rewind();
        expectProbed("op1a_mpeg2_pcm", readAll(*inFileOrder));
    }
    MXFIO::ContentStorageReader container(file.reader, file.containerData(), true, true, noProfile());
    EXPECT_FALSE(container.seek(3));
}

TEST(ReadingDamagedFiles, SetsThatEndOutsideTheHeaderMetadataAreRefused)
{
    struct Case {
        const char* fixture;
        const char* message;
    };
    const Case cases[] = {
        // The 22nd of 27 sets claims 64 bytes more than the area holds.
        {"set_past_area", "The set at 0x13b3 (key 06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.51.00, 1165 bytes with "
                          "key and length) runs past the end of the header metadata of partition (0x0) at 0x1800."},
        // HeaderByteCount ends 10 bytes into the 8th set.
        {"hbc_inside_set", "The set at 0xdb5 (key 06.0e.2b.34.02.53.01.01.0d.01.01.01.01.01.3b.00, 97 bytes with key "
                           "and length) runs past the end of the header metadata of partition (0x0) at 0xdbf."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const Bytes bytes = readingFixture(c.fixture);
        DataIO::Memory::MemoryDataSource source(bytes.data(), bytes.size());
        MXFIO::Reader2 reader(source, VelmoraDictionary::standardDictionary(), 65536);
        MXFIO::Partition* header = reader.headerPartition();
        ASSERT_NE(nullptr, header);
        // Refused again on a second try: the partition stays usable.
        for (int attempt = 0; attempt < 2; ++attempt)
            EXPECT_THROW_MESSAGE(header->metadata(), Exceptions::InvalidFormat, c.message);
    }
}

TEST(ReadingDamagedFiles, TracksSharingATrackNumberAreRefused)
{
    OpenFile file(readingFixture("duplicate_track_number"));
    for (const GenericPackage* p : packagesOf(file)) {
        SCOPED_TRACE(dynamic_cast<const MaterialPackage*>(p) ? "material package" : "file package");
        EXPECT_THROW_MESSAGE(essenceReader(file, *p), Exceptions::InvalidStructure,
                             "Tracks 2 and 3 of the file package have the same track number 0x15010500: their "
                             "elements cannot be told apart.");
    }
}

// Cut after 7 of the 10 edit units the header states, with no index: every
// seek lands on the edit unit it names, found by counting content packages;
// beyond the data a seek fails.
TEST(ReadingDamagedFiles, TruncatedFileWithoutIndexSeeksToTheEditUnitItNames)
{
    const Bytes bytes = readingFixture("truncated_no_index");
    const std::vector<unsigned long long> packages = keyOffsets(bytes, SYSTEM_ITEM_KEY);
    ASSERT_EQ(7u, packages.size());
    OpenFile file(bytes);
    for (EssenceReader::IndexTableHandlingMode mode :
         {EssenceReader::USE_INDEX_TABLES, EssenceReader::IGNORE_INDEX_TABLES}) {
        SCOPED_TRACE(mode == EssenceReader::USE_INDEX_TABLES ? "with the index" : "in file order");
        expectFirstProbed(14, readInMode(file, *file.material(), mode));
    }

    MXFIO::ContentStorageReader container(file.reader, file.containerData(), true, true, noProfile());
    EXPECT_EQ(10, container.duration());
    for (long long e : {6, 0, 3, 5, 1}) {
        SCOPED_TRACE("edit unit " + std::to_string(e));
        ASSERT_TRUE(container.seek(e));
        Templates::auto_ptr<KLV::Packet> first = container.nextKLV(4096);
        ASSERT_NE(nullptr, first.get());
        EXPECT_EQ(packages[static_cast<std::size_t>(e)], first->keyAbsoluteOffset());
        EXPECT_EQ(e + 1, container.editUnit());
    }
    for (long long e : {7, 9, 8})
        EXPECT_FALSE(container.seek(e)) << e;

    const std::vector<Probed> probed = probedPackets("op1a_mpeg2_pcm");
    auto reader = essenceReader(file, *file.material());
    for (unsigned int e : {4u, 0u, 6u, 2u}) {
        SCOPED_TRACE("essence reader at edit unit " + std::to_string(e));
        ASSERT_TRUE(reader->seek(Rational<long long>(e, 25)));
        const std::vector<Delivery> got = readAll(*reader, 2);
        ASSERT_EQ(2u, got.size());
        EXPECT_EQ(probed[2 * e].pos, got[0].offset);
        EXPECT_EQ(probed[2 * e + 1].pos, got[1].offset);
    }
    EXPECT_FALSE(reader->seek(Rational<long long>(8, 25)));
}

// A RIP that lists the body under another BodySID: the partitions are found
// by walking them, and the file reads and seeks as the unpatched one.
TEST(ReadingDamagedFiles, RipWithoutTheBodySIDFallsBackToThePartitionWalk)
{
    OpenFile file(readingFixture("rip_without_body"));
    ASSERT_NO_THROW(MXFIO::ContentStorageReader(file.reader, file.containerData(), true, true, noProfile()));
    expectProbedInBothModes(file, "op1a_mpeg2_pcm");
    const std::vector<Probed> probed = probedPackets("op1a_mpeg2_pcm");
    auto reader = essenceReader(file, *file.material());
    for (unsigned int e : {9u, 2u, 5u}) {
        SCOPED_TRACE("edit unit " + std::to_string(e));
        ASSERT_TRUE(reader->seek(Rational<long long>(e, 25)));
        const std::vector<Delivery> got = readAll(*reader, 1);
        ASSERT_EQ(1u, got.size());
        EXPECT_EQ(probed[2 * e].pos, got[0].offset);
    }
}
