// Whole-file bytes through the Seeker: one per BodySID and IndexSID met in
// the partition packs (at most two, and a streaming one), its element map,
// and the first 64 edit units: stream offset, body partition, element
// offsets, stored and key-frame positions and GOP facts. Besides not
// crashing or hanging, every call leaves the source where it was (also when
// it throws), a constant byte count gives its product, a partition found
// holds the stream offset's BodySID and starts at or before it, and the
// element map numbers its elements 0, 1, ... in order. Against a plain model
// of the index tables (IndexModel.h), where the file leaves no doubt: each
// stream offset is the model's, and lies in the body the model maps it to;
// where the index places every element of an edit unit on a key of its
// track (and of the first edit unit, from which the element map is learnt),
// each element's stream offset is found and starts a key of that track (or
// of the system item before it, where the element stands with it).
#include "../FuzzSupport.h"
#include "IndexModel.h"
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

const long long EDIT_UNIT_CAP = 64;
const unsigned int PARTITION_CAP = 64;
const std::size_t SEEKER_CAP = 2;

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

// The model's element offsets of an edit unit, in element map order: its
// package offset, a slice offset and the element's delta; an element after
// a system item stands where the system item does. Empty where the model
// has no delta for every element.
std::vector<unsigned long long> modelElements(const IndexModel::Model& model, unsigned int indexSID,
                                              unsigned int bodySID, long long editUnit,
                                              const Templates::vector<unsigned int>& tracks)
{
    unsigned long long package = 0;
    const IndexModel::Segment* from = nullptr;
    if (!model.streamOffset(indexSID, bodySID, editUnit, package, &from))
        return {};
    const IndexModel::Segment* deltas = from;
    if (!deltas) {
        for (const IndexModel::Segment& s : model.segments())
            if (s.indexSID == indexSID && s.editUnitByteCount != 0 && s.hasDeltas)
                deltas = &s;
    }
    if (!deltas || deltas->deltas.size() != tracks.size())
        return {};
    const std::vector<unsigned int> noSlices;
    const std::vector<unsigned int>& slices =
        from ? from->entries[static_cast<std::size_t>(editUnit - from->start)].sliceOffsets : noSlices;
    std::vector<unsigned long long> out;
    unsigned int slice = 0;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const IndexModel::Delta& d = deltas->deltas[i];
        // Slices as the element map counts them: from 0, one at a time.
        if (d.slice != slice && d.slice != slice + 1)
            return {};
        slice = d.slice;
        if (slice > slices.size())
            return {};
        if (i > 0 && (tracks[i - 1] >> 24) == 0x04)
            out.push_back(out.back());
        else
            out.push_back(package + (slice ? slices[slice - 1] : 0) + d.elementDelta);
    }
    return out;
}

// Whether every element offset starts a key of its track (or of the system
// item before it).
bool onTheirKeys(const IndexModel::Model& model, unsigned int bodySID, const std::vector<unsigned long long>& elements,
                 const Templates::vector<unsigned int>& tracks)
{
    if (elements.empty())
        return false;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        unsigned long long at = 0;
        const IndexModel::Klv* k = model.absolute(bodySID, elements[i], at) ? model.klvAt(at) : nullptr;
        const unsigned int track = i > 0 && (tracks[i - 1] >> 24) == 0x04 ? tracks[i - 1] : tracks[i];
        if (!k || !IndexModel::isElementKey(k->key) || !IndexModel::sameTrack(k->key, track))
            return false;
        for (std::size_t j = 0; j < i; ++j)
            if (IndexModel::sameTrack(k->key, tracks[j]) && tracks[j] != track)
                return false;
    }
    return true;
}

void exercise(MXFIO::Reader2& reader, const IndexModel::Model& model, unsigned int bodySID, unsigned int indexSID,
              bool streaming)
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
    // The element map is learnt from the first package of the body: the
    // model's elements count only where that package is where the model
    // puts edit unit 0, every element on its key.
    const IndexModel::Partition* first = model.firstBody(bodySID);
    const std::vector<unsigned long long> firstElements = modelElements(model, indexSID, bodySID, 0, tracks);
    unsigned long long firstAt = 0;
    const bool learnt = first && body && body->bodyAbsoluteOffset() == first->bodyStart &&
                        onTheirKeys(model, bodySID, firstElements, tracks) &&
                        model.absolute(bodySID, firstElements.front(), firstAt) && firstAt == first->bodyStart;
    for (long long editUnit = 0; editUnit < EDIT_UNIT_CAP; ++editUnit) {
        checked(source, [&] {
            unsigned long long offset = 0;
            if (!seeker->editUnitToStreamOffset(editUnit, offset))
                return;
            if (byteCount != 0)
                FUZZ_CHECK(offset == static_cast<unsigned long long>(byteCount) * editUnit);
            unsigned long long modelOffset = 0, at = 0;
            const IndexModel::Segment* from = nullptr;
            const bool known = model.streamOffset(indexSID, bodySID, editUnit, modelOffset, &from);
            if (known)
                FUZZ_CHECK(offset == modelOffset);
            MXFIO::Partition* partition = seeker->partitionForStreamOffset(offset, editUnit);
            if (partition != nullptr) {
                FUZZ_CHECK(partition->partitionPack().bodySID() == bodySID);
                FUZZ_CHECK(partition->partitionPack().bodyOffset() <= offset);
                if (known && model.absolute(bodySID, offset, at))
                    FUZZ_CHECK(partition->bodyAbsoluteOffset() + (offset - partition->partitionPack().bodyOffset()) ==
                               at);
            }
        });
        const std::vector<unsigned long long> elements =
            learnt ? modelElements(model, indexSID, bodySID, editUnit, tracks) : std::vector<unsigned long long>();
        const bool placed = onTheirKeys(model, bodySID, elements, tracks);
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            const unsigned int track = tracks[i];
            checked(source, [&] {
                unsigned long long offset = 0;
                const bool found = seeker->elementStreamOffset(editUnit, track, offset);
                if (placed)
                    FUZZ_CHECK(found);
                if (found && !elements.empty())
                    FUZZ_CHECK(offset == elements[i]);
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
    const IndexModel::Model model(data, size);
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
        exercise(reader, model, stream.first, stream.second, false);
        if (first) {
            MXFIO::Reader2 streamingReader(source, VelmoraDictionary::standardDictionary(), 65536);
            exercise(streamingReader, model, stream.first, stream.second, true);
            first = false;
        }
    }
    return 0;
}
