// Whole-file bytes through the Seeker: one per BodySID and IndexSID met in
// the partition packs (and a streaming one), its element map, and every
// edit unit up to a cap: stream offset, body partition, element offsets,
// stored and key-frame positions and GOP facts. Besides not crashing or
// hanging, every call leaves the source where it was (also when it throws),
// a constant byte count gives its product, a partition found holds the
// stream offset's BodySID and starts at or before it, and the element map
// numbers its elements 0, 1, ... in order.
#include "../FuzzSupport.h"
#include "StandardDictionary.h"

#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "MXFIO/Partition.h"
#include "MXFIO/Reader2.h"
#include "MXFIO/Seeker.h"
#include "Packs/PartitionPack.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>

using namespace Velmora;

namespace {

const long long EDIT_UNIT_CAP = 300;
const unsigned int PARTITION_CAP = 64;
const std::size_t SEEKER_CAP = 4;

// Runs operation; whatever it throws, the source ends where it started.
template <typename F>
void checked(DataIO::RandomAccessDataSource& source, F operation)
{
    const unsigned long long before = source.absoluteOffset();
    try {
        operation();
    } catch (const Exceptions::BaseException&) {
    }
    FUZZ_CHECK(source.absoluteOffset() == before);
}

class NoDelay : public MXFIO::ContentStorageProfile {
public:
    unsigned int editUnitsPerPartition(unsigned long long& out) override
    {
        out = 3;
        return ANSWER_NONE;
    }
    unsigned int streamingWindow(unsigned long long&) override { return ANSWER_NONE; }
    unsigned int streamingPollInterval(unsigned int& out) override
    {
        out = 0;
        return ANSWER_VALUE;
    }
};

void exercise(MXFIO::Reader2& reader, unsigned int bodySID, unsigned int indexSID, bool streaming)
{
    DataIO::RandomAccessDataSource& source = reader.source();
    MXFIO::Seeker* seeker = nullptr;
    try {
        seeker = new MXFIO::Seeker(reader, true, bodySID, indexSID, streaming,
                                   Templates::SharedPtr<MXFIO::ContentStorageProfile>(new NoDelay, true));
    } catch (const Exceptions::BaseException&) {
        return;
    }
    MXFIO::Partition* body = nullptr;
    try {
        MXFIO::Partition* header = reader.headerPartition();
        body = header == nullptr || header->partitionPack().bodySID() == bodySID ? header
                                                                                : reader.nextPartition(header, bodySID);
    } catch (const Exceptions::BaseException&) {
    }
    checked(source, [&] { seeker->buildElementMap(body, 4096, false); });
    const Templates::vector<unsigned int> tracks = seeker->elementTrackNumbers();
    for (unsigned int i = 0; i < tracks.size(); ++i) {
        unsigned char key[16] = {0x06, 0x0e, 0x2b, 0x34, 0x01, 0x02, 0x01, 0x01, 0x0d, 0x01, 0x03, 0x01};
        for (int b = 0; b < 4; ++b)
            key[12 + b] = static_cast<unsigned char>(tracks[i] >> (24 - 8 * b));
        FUZZ_CHECK(seeker->elementIndex(KLV::Key(key), false) == i);
        FUZZ_CHECK(seeker->trackNumberExists(tracks[i]));
    }
    const unsigned int byteCount = seeker->editUnitByteCount();
    for (long long editUnit = 0; editUnit < EDIT_UNIT_CAP; ++editUnit) {
        checked(source, [&] {
            unsigned long long offset = 0;
            if (!seeker->editUnitToStreamOffset(editUnit, offset))
                return;
            if (byteCount != 0)
                FUZZ_CHECK(offset == static_cast<unsigned long long>(byteCount) * editUnit);
            MXFIO::Partition* partition = seeker->partitionForStreamOffset(offset, editUnit);
            if (partition != nullptr) {
                FUZZ_CHECK(partition->partitionPack().bodySID() == bodySID);
                FUZZ_CHECK(partition->partitionPack().bodyOffset() <= offset);
            }
        });
        for (unsigned int track : tracks) {
            checked(source, [&] {
                unsigned long long offset = 0;
                seeker->elementStreamOffset(editUnit, track, offset);
            });
            checked(source, [&] { seeker->positionTableOffset(editUnit, track); });
            checked(source, [&] { seeker->elementSize(track, editUnit); });
        }
        checked(source, [&] {
            long long value = 0;
            seeker->storedEditUnit(editUnit, value);
            seeker->keyFrameEditUnit(editUnit, value);
        });
        checked(source, [&] {
            signed char temporalOffset = 0, keyFrameOffset = 0;
            unsigned char flags = 0, gopOffset = 0, closed = 0;
            short reordered = 0;
            seeker->gopInfo(editUnit, temporalOffset, flags, keyFrameOffset, gopOffset, reordered, closed);
        });
    }
    checked(source, [&] {
        seeker->hasIndexTable();
        seeker->indexedDuration();
    });
    delete seeker;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DataIO::Memory::MemoryDataSource source(data, size);
    std::set<std::pair<unsigned int, unsigned int>> streams;
    {
        MXFIO::Reader2 reader(source, VelmoraDictionary::standardDictionary(), 65536);
        std::set<unsigned int> bodies, indexes{0};
        try {
            unsigned int count = 0;
            for (MXFIO::Partition* p = reader.headerPartition(); p != nullptr && count < PARTITION_CAP;
                 p = reader.nextPartition(p), ++count) {
                if (p->partitionPack().bodySID() != 0)
                    bodies.insert(p->partitionPack().bodySID());
                if (p->partitionPack().indexSID() != 0)
                    indexes.insert(p->partitionPack().indexSID());
            }
        } catch (const Exceptions::BaseException&) {
        }
        for (unsigned int b : bodies)
            for (unsigned int i : indexes)
                if (streams.size() < SEEKER_CAP)
                    streams.insert(std::make_pair(b, i));
    }
    bool first = true;
    for (const auto& stream : streams) {
        // A reader of its own for each Seeker, as the content storage reader has.
        MXFIO::Reader2 reader(source, VelmoraDictionary::standardDictionary(), 65536);
        exercise(reader, stream.first, stream.second, false);
        if (first) {
            MXFIO::Reader2 streamingReader(source, VelmoraDictionary::standardDictionary(), 65536);
            exercise(streamingReader, stream.first, stream.second, true);
            first = false;
        }
    }
    return 0;
}
