// Arbitrary bytes as a partition's header metadata (a primer pack, then at
// most 200 packets) read with the standard dictionary, then written in one
// serialization order (chosen by a hash of the input) with and without dark
// data and primer: every write that succeeds writes exactly the bytes
// serializedSize announced, and the same bytes again (with both). The bytes
// written with dark data and primer reload without a refused packet and,
// after one normalising rewrite, reload and rewrite identically: orders 0 to
// 3 at once, orders 4 and 5, whose regrouping alternates where a reference
// dangles, every second rewrite.
#include "../FuzzSupport.h"
#include "../MetadataFuzzing.h"
#include "StandardDictionary.h"

#include "DataIO/Memory/MemoryDataSink.h"
#include "Exceptions/Exceptions.h"
#include "Metadata/PartitionMetadata.h"
#include "Metadata/PartitionMetadataUtilities.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace Velmora;

namespace {

typedef std::vector<uint8_t> Bytes;
typedef Templates::auto_ptr<Metadata::PartitionMetadata> Metadata_;

const size_t PACKET_CAP = 200;

bool written(Metadata::PartitionMetadata& m, bool dark, int order, bool primer, Bytes& out)
{
    DataIO::Memory::MemoryDataSink sink;
    try {
        m.serialize(sink, dark, static_cast<Metadata::PartitionMetadata::SerializationOrder>(order), primer);
    } catch (const Exceptions::BaseException&) {
        return false;
    }
    out = FuzzSupport::bytesOf(sink);
    return true;
}

// Written with dark data and primer, then loaded again: every packet loads.
Bytes rewrite(Metadata::PartitionMetadata& m, int order, Metadata_& reloaded)
{
    Bytes bytes;
    FUZZ_CHECK(written(m, true, order, true, bytes));
    size_t refused = 0;
    reloaded = MetadataFuzzing::loadHeaderMetadata(bytes.data(), bytes.size(), static_cast<size_t>(-1), &refused);
    FUZZ_CHECK(reloaded.get() != nullptr);
    FUZZ_CHECK(refused == 0);
    return bytes;
}

int orderOf(const uint8_t* data, size_t size)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    return static_cast<int>(hash % 6);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Metadata_ m = MetadataFuzzing::loadHeaderMetadata(data, size, PACKET_CAP);
    if (!m.get())
        return 0;
    try {
        Metadata::verifyPartitionMetadataStatus(*m, true);
    } catch (const Exceptions::BaseException&) {
    }
    const int order = orderOf(data, size);
    bool reloadable = false;
    for (int flags = 0; flags < 4; ++flags) {
        const bool dark = flags & 1, primer = flags & 2;
        unsigned long long expected = 0;
        try {
            expected = m->serializedSize(dark, primer);
        } catch (const Exceptions::BaseException&) {
            continue;
        }
        Bytes first;
        if (!written(*m, dark, order, primer, first))
            continue;
        FUZZ_CHECK(first.size() == expected);
        if (dark && primer) {
            Bytes again;
            FUZZ_CHECK(written(*m, dark, order, primer, again) && again == first);
            reloadable = true;
        }
    }
    if (!reloadable)
        return 0;

    Metadata_ once, twice, thrice;
    rewrite(*m, order, once);
    const Bytes normal = rewrite(*once, order, twice);
    const Bytes next = rewrite(*twice, order, thrice);
    if (order <= 3) {
        FUZZ_CHECK(next == normal);
    } else {
        Metadata_ fourth;
        FUZZ_CHECK(rewrite(*thrice, order, fourth) == normal);
    }
    return 0;
}
