// Whole-file bytes through the essence reader: one reader per package
// (the material package and each file package), read to the end with the
// index tables and in file order, rewound and sought. Besides not crashing,
// every delivered packet starts inside the file, a read in file order
// delivers packets at increasing offsets, and past the end nothing comes.
#include "../FuzzSupport.h"

#include "StandardDictionary.h"

#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "MXFIO/ContentStorageProfile.h"
#include "MXFIO/EssenceReader.h"
#include "MXFIO/Partition.h"
#include "MXFIO/Reader2.h"
#include "Metadata/Structural/ContentStorage.h"
#include "Metadata/Structural/GenericPackage.h"
#include "Metadata/Structural/Preface.h"
#include "Metadata/Structural/TrackableMetadataSet.h"

#include <vector>

using namespace Velmora;
using namespace Velmora::Metadata::Structural;
using MXFIO::EssenceReader;

namespace {

const std::size_t MOST_ELEMENTS = 2000;

struct Element {
    unsigned int trackID;
    unsigned long long offset;
    unsigned long long length;
    bool operator==(const Element& o) const { return trackID == o.trackID && offset == o.offset && length == o.length; }
};

// The key lies in the file (the value of a last packet may be cut short).
void inside(const KLV::Packet& packet, size_t size) { FUZZ_CHECK(packet.keyAbsoluteOffset() + 16 <= size); }

std::vector<Element> readAll(EssenceReader& reader, size_t size)
{
    std::vector<Element> out;
    EssenceReader::ElementEditUnit unit;
    while (out.size() < MOST_ELEMENTS) {
        reader.nextElementEditUnit(4096, unit);
        if (unit.packet.get() == nullptr)
            break;
        inside(*unit.packet, size);
        out.push_back({unit.trackID, unit.packet->keyAbsoluteOffset(), unit.packet->length()});
    }
    return out;
}

void readPackage(MXFIO::Reader2& reader, const Preface& preface, const GenericPackage& package, size_t size)
{
    EssenceReader essence(reader, preface, package, false, true, Templates::SharedPtr<MXFIO::ContentStorageProfile>());
    if (readAll(essence, size).size() < MOST_ELEMENTS) {
        EssenceReader::ElementEditUnit unit;
        essence.nextElementEditUnit(4096, unit);
        FUZZ_CHECK(unit.packet.get() == nullptr);
    }
    // A rewind reads the package again (on a damaged file the partitions met
    // so far may change which ones the walk finds, so not always the same
    // elements).
    essence.rewind();
    readAll(essence, size);

    const Templates::Rational<long long> duration = essence.duration();
    const Templates::Rational<long long> times[] = {Templates::Rational<long long>(0),
                                                    Templates::Rational<long long>(1, 25), duration,
                                                    Templates::Rational<long long>(-1, 25)};
    for (const Templates::Rational<long long>& t : times) {
        essence.seek(t);
        EssenceReader::ElementEditUnit unit;
        essence.nextElementEditUnit(4096, unit);
        if (unit.packet.get() != nullptr)
            inside(*unit.packet, size);
    }

    if (essence.indexTableHandlingMode(EssenceReader::IGNORE_INDEX_TABLES)) {
        essence.rewind();
        const std::vector<Element> inFileOrder = readAll(essence, size);
        for (std::size_t i = 1; i < inFileOrder.size(); ++i)
            FUZZ_CHECK(inFileOrder[i - 1].offset < inFileOrder[i].offset);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        DataIO::Memory::MemoryDataSource source(data, size);
        MXFIO::Reader2 reader(source, VelmoraDictionary::standardDictionary(), 65536);
        MXFIO::Partition* partition = reader.firstPartitionWithFinalMetadata();
        if (partition == nullptr)
            return 0;
        Templates::SharedPtr<Metadata::PartitionMetadata> metadata = partition->metadata();
        if (metadata.get() == nullptr)
            return 0;
        const Preface* preface = findPreface(*metadata);
        const ContentStorage* storage = preface != nullptr ? preface->contentStorage() : nullptr;
        if (storage == nullptr)
            return 0;
        for (unsigned int i = 0; i < storage->packagesCount() && i < 8; ++i) {
            const GenericPackage* package = storage->package(i);
            if (package == nullptr)
                continue;
            try {
                readPackage(reader, *preface, *package, size);
            } catch (const Exceptions::BaseException&) {
            }
        }
    } catch (const Exceptions::BaseException&) {
    }
    return 0;
}
