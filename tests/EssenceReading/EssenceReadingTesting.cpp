/*
 * Opens MXF bytes, from memory or over a host source, and turns what an essence reader delivers
 * into plain records that can be compared with ffprobe's recorded packets. An OpenFile holds the
 * reader and the header metadata; the packages come from that metadata, and an essence reader is
 * built on the same reader and preface for one package at a time. Draining that reader gives the
 * records to compare. The byte-editing helpers work earlier, on a copy of the file's bytes, and
 * keep its length so that every offset in it stays valid.
 */
#include "EssenceReadingTesting.h"

#include "StandardDictionary.h"

#include "MXFIO/ContentStorageProfile.h"
#include "MXFIO/Partition.h"
#include "Metadata/Structural/TrackableMetadataSet.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace EssenceReadingTesting {

using namespace Velmora;
using namespace Velmora::Metadata::Structural;

namespace {

Templates::SharedPtr<Metadata::PartitionMetadata> finalMetadata(MXFIO::Reader2& reader)
{
    // Without such a partition the exception leaves the OpenFile constructor, so a test does not
    // go on with null metadata.
    MXFIO::Partition* partition = reader.firstPartitionWithFinalMetadata();
    if (partition == nullptr)
        throw std::runtime_error("no partition with header metadata");
    return partition->metadata();
}

// ffprobe decodes the D-10 AES3 element to PCM: its size is not the
// element's. Everywhere else it is the value length.
bool sizeComparable(const std::string& fixture, int stream) { return !(fixture == "d10_imx30" && stream == 1); }

} // namespace

// The members are initialised in the order of their declaration: memory, reader, metadata. The
// reader needs the source and finalMetadata needs the reader, so reordering the fields in the
// struct would break this.
OpenFile::OpenFile(const Bytes& bytes)
    : memory(new DataIO::Memory::MemoryDataSource(bytes.data(), bytes.size())),
      reader(*memory, VelmoraDictionary::standardDictionary(), 65536),
      metadata(finalMetadata(reader))
{
}

// memory stays null here, as the reader works directly on the host.
OpenFile::OpenFile(DataIO::RandomAccessDataSource& host)
    : reader(host, VelmoraDictionary::standardDictionary(), 65536), metadata(finalMetadata(reader))
{
}

Preface& OpenFile::preface() const { return *findPreface(*metadata); }

ContentStorage& OpenFile::storage() const { return *preface().contentStorage(); }

MaterialPackage* OpenFile::material() const
{
    // The first material package in storage order wins. Null means there is none, which packagesOf
    // checks for.
    for (unsigned int i = 0; i < storage().packagesCount(); ++i)
        if (MaterialPackage* m = dynamic_cast<MaterialPackage*>(storage().package(i)))
            return m;
    return nullptr;
}

std::vector<SourcePackage*> OpenFile::filePackages() const
{
    std::vector<SourcePackage*> out;
    // An entry whose linked package is null or no SourcePackage is skipped, so index i in the
    // result need not match containerData(i).
    for (unsigned int i = 0; i < storage().essenceContainerDataCount(); ++i)
        if (SourcePackage* p = dynamic_cast<SourcePackage*>(storage().essenceContainerData(i)->linkedPackage()))
            out.push_back(p);
    return out;
}

EssenceContainerData& OpenFile::containerData(unsigned int i) const { return *storage().essenceContainerData(i); }

std::vector<const GenericPackage*> packagesOf(const OpenFile& file)
{
    std::vector<const GenericPackage*> out;
    if (file.material() != nullptr)
        out.push_back(file.material());
    for (SourcePackage* p : file.filePackages())
        out.push_back(p);
    return out;
}

std::unique_ptr<MXFIO::EssenceReader> essenceReader(OpenFile& file, const GenericPackage& p)
{
    return std::unique_ptr<MXFIO::EssenceReader>(new MXFIO::EssenceReader(
        file.reader, file.preface(), p, false, true, Templates::SharedPtr<MXFIO::ContentStorageProfile>()));
}

void PrintTo(const Delivery& d, std::ostream* os)
{
    *os << "(track " << d.trackID << ", at " << d.offset << ", " << d.length << " bytes)";
}

std::vector<Delivery> readAll(MXFIO::EssenceReader& reader, std::size_t limit)
{
    std::vector<Delivery> out;
    MXFIO::EssenceReader::ElementEditUnit unit;
    // The limit is tested before each read, so a limit of 1 takes one element and leaves the
    // reader just behind it for the next call.
    while (out.size() < limit) {
        reader.nextElementEditUnit(4096, unit);
        if (unit.packet.get() == nullptr)
            break;
        out.push_back({unit.trackID, unit.packet->keyAbsoluteOffset(), unit.packet->length()});
    }
    return out;
}

// Deliveries against ffprobe's packets in the same order, with one TrackID
// per stream.
void expectProbed(const std::string& fixture, const std::vector<Delivery>& got)
{
    const std::vector<Probed> probed = probedPackets(fixture);
    // A different count ends this function here, which keeps the index below within both lists.
    // The calling test still continues.
    ASSERT_EQ(probed.size(), got.size());
    std::map<int, unsigned int> trackOfStream;
    std::map<unsigned int, int> streamOfTrack;
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("element " + std::to_string(i));
        EXPECT_EQ(probed[i].pos, got[i].offset);
        if (sizeComparable(fixture, probed[i].stream)) {
            EXPECT_EQ(probed[i].size, got[i].length);
        }
        // insert leaves an existing entry alone and returns it, so the first pairing of a stream
        // and a track is the one that all later elements must repeat. Both directions are needed:
        // if streams 0 and 1 both came as track 2, trackOfStream alone would accept it, but
        // streamOfTrack has 2 paired with 0 and fails on 1.
        const auto t = trackOfStream.insert(std::make_pair(probed[i].stream, got[i].trackID));
        EXPECT_EQ(t.first->second, got[i].trackID);
        const auto s = streamOfTrack.insert(std::make_pair(got[i].trackID, probed[i].stream));
        EXPECT_EQ(s.first->second, probed[i].stream);
    }
}

Bytes clipWrappedPCM(const Bytes& file)
{
    static const unsigned char label[14] = {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x01,
                                            0x0d, 0x01, 0x03, 0x01, 0x02, 0x06};
    Bytes out(file);
    // The bound leaves room for a whole 16-byte label, so reading byte 14 stays inside the data.
    // Labels with another value there, such as 03, are kept, and the essence itself is not
    // rewrapped.
    for (std::size_t i = 0; i + 16 <= out.size(); ++i)
        if (std::memcmp(out.data() + i, label, sizeof label) == 0 && out[i + 14] == 0x01)
            out[i + 14] = 0x02;
    return out;
}

// The extern declarations in the header give these constants external linkage. Without them a
// const at namespace scope is local to its file, and other test files could not link to it.
const char* const TIMELINE_TRACK_KEY = "06 0e 2b 34 02 53 01 01 0d 01 01 01 01 01 3b 00";
const char* const SOURCE_CLIP_KEY = "06 0e 2b 34 02 53 01 01 0d 01 01 01 01 01 11 00";

long long itemNumber(const SetItems& items, unsigned int tag)
{
    // The first item with the tag counts. Value bytes 01 02 give 258, and an empty value gives 0,
    // which differs from the -1 for an absent tag.
    for (const auto& item : items) {
        if (item.first != tag)
            continue;
        long long v = 0;
        for (unsigned char b : item.second)
            v = (v << 8) | b;
        return v;
    }
    return -1;
}

Bytes withoutProperty(const Bytes& file, const char* setKey, unsigned int tag, bool (*keep)(const SetItems&))
{
    const Bytes key = VelmoraTest::hex(setKey);
    Bytes out(file);
    // The scan tries every byte offset instead of stepping from one KLV to the next. The 20 bytes
    // are the key and at least four more for the length.
    for (std::size_t at = 0; at + 20 <= out.size(); ++at) {
        bool same = true;
        for (std::size_t i = 0; i < 16 && same; ++i)
            same = i == 7 || out[at + i] == key[i];
        if (!same)
            continue;
        std::size_t head = 0;
        const unsigned long long length = VelmoraTest::berLengthAt(out, at, head);
        const std::size_t p = at + head;
        const std::size_t end = std::min<std::size_t>(out.size(), p + length);
        SetItems items;
        std::vector<std::size_t> tagAt;
        // Each item is a two-byte tag, a two-byte length and the value, so length bytes 00 08 move
        // q on by 12. A value that would run past the set is cut at its end.
        for (std::size_t q = p; q + 4 <= end;) {
            const unsigned int t = (out[q] << 8) | out[q + 1];
            const std::size_t len = (out[q + 2] << 8) | out[q + 3];
            items.push_back(std::make_pair(t, Bytes(out.begin() + q + 4, out.begin() + std::min(end, q + 4 + len))));
            tagAt.push_back(q);
            q += 4 + len;
        }
        // keep judges the complete set, so all items are gathered before any tag is changed.
        // Without keep every matching set is edited.
        if (keep != nullptr && !keep(items))
            continue;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].first == tag) {
                // Overwriting the tag in place leaves the item's length and value where they are,
                // so neither the set length nor any offset in the file has to be corrected.
                out[tagAt[i]] = 0x7f;
                out[tagAt[i] + 1] = 0xff;
            }
    }
    return out;
}

} // namespace EssenceReadingTesting
