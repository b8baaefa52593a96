// What the essence reading tests share: a fixture opened in memory with its
// final header metadata, ffprobe's recorded packets, a growing source, and
// the deliveries of an essence reader.
#pragma once

#include "DataIO/Memory/MemoryDataSource.h"
#include "DataIO/RandomAccessDataSource.h"
#include "DataIO/StreamingDataSource.h"
#include "MXFIO/ContentStorageProfile.h"
#include "MXFIO/EssenceReader.h"
#include "MXFIO/Reader2.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/EssenceContainerData.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Preface.h"

#include "GrowingDataSource.h"
#include "TestSupport.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace EssenceReadingTesting {

using Bytes = std::vector<unsigned char>;

// A growing file whose final size is known once every byte is visible.
class GrowingSource : public VelmoraTest::GrowingDataSource, public Velmora::DataIO::StreamingDataSource {
public:
    GrowingSource(const Bytes& bytes, unsigned long long visible)
        : GrowingDataSource(bytes, visible), size_(bytes.size())
    {
    }
    bool finalSize(unsigned long long& size) override
    {
        if (visible() < size_)
            return false;
        size = size_;
        return true;
    }

private:
    unsigned long long size_;
};

// A fixture's bytes behind a Reader2, with the header metadata of its first
// partition with final metadata.
struct OpenFile {
    explicit OpenFile(const Bytes& bytes);
    // Over a host source (a growing one); the metadata is read from it now.
    explicit OpenFile(Velmora::DataIO::RandomAccessDataSource& host);

    Velmora::Metadata::Structural::Preface& preface() const;
    Velmora::Metadata::Structural::ContentStorage& storage() const;
    Velmora::Metadata::Structural::MaterialPackage* material() const;
    // The source packages that an EssenceContainerData links, in its order.
    std::vector<Velmora::Metadata::Structural::SourcePackage*> filePackages() const;
    Velmora::Metadata::Structural::EssenceContainerData& containerData(unsigned int i = 0) const;

    std::unique_ptr<Velmora::DataIO::Memory::MemoryDataSource> memory;
    Velmora::MXFIO::Reader2 reader;
    Velmora::Templates::SharedPtr<Velmora::Metadata::PartitionMetadata> metadata;
};

// No content storage profile: the readers' own defaults.
inline Velmora::Templates::SharedPtr<Velmora::MXFIO::ContentStorageProfile> noProfile()
{
    return Velmora::Templates::SharedPtr<Velmora::MXFIO::ContentStorageProfile>();
}

// The material package first, then every file package.
std::vector<const Velmora::Metadata::Structural::GenericPackage*> packagesOf(const OpenFile& file);

std::unique_ptr<Velmora::MXFIO::EssenceReader> essenceReader(OpenFile& file,
                                                             const Velmora::Metadata::Structural::GenericPackage& p);

// One element as delivered.
struct Delivery {
    unsigned int trackID;
    unsigned long long offset;
    unsigned long long length;
    bool operator==(const Delivery& o) const
    {
        return trackID == o.trackID && offset == o.offset && length == o.length;
    }
};
void PrintTo(const Delivery& d, std::ostream* os);

// Every element until no packet comes (at most limit).
std::vector<Delivery> readAll(Velmora::MXFIO::EssenceReader& reader, std::size_t limit = 100000);

using Probed = VelmoraTest::Probed;
using VelmoraTest::probedPackets;
// Deliveries against ffprobe's packets of the fixture in the same order,
// with one TrackID per stream.
void expectProbed(const std::string& fixture, const std::vector<Delivery>& got);

// The PCM label made clip-wrapped wherever it occurs (byte 14 from 01 to 02).
Bytes clipWrappedPCM(const Bytes& file);

// Every set with the given key (byte 7 not compared) for which keep gives
// true loses the property of the local tag: the tag becomes 0x7FFF, which
// no dictionary knows. keep sees each item's tag and value.
using SetItems = std::vector<std::pair<unsigned int, Bytes>>;
Bytes withoutProperty(const Bytes& file, const char* setKey, unsigned int tag,
                      bool (*keep)(const SetItems& items) = nullptr);
// The value of a tag among the items, as a big-endian number; -1 when absent.
long long itemNumber(const SetItems& items, unsigned int tag);
// Timeline track sets.
extern const char* const TIMELINE_TRACK_KEY;
extern const char* const SOURCE_CLIP_KEY;

} // namespace EssenceReadingTesting
