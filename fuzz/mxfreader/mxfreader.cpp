// Whole-file bytes through the file reader: the forward and backward
// partition walks, the footer searches, the RIP loads, the first partitions'
// header metadata, index segments and body packets, and the forward-only
// parser. Besides not crashing, each walk keeps its order: forward steps
// reach greater offsets, backward steps smaller ThisPartition values, each
// partition starts with a partition pack key, index segments lie in their
// index area and body packets after the body start, in increasing order;
// header metadata that loads had every set of its area end inside it.
#include "../FuzzSupport.h"
#include "../PlainKLV.h"

#include "StandardDictionary.h"

#include "DataIO/DataSource.h"
#include "DataIO/Memory/MemoryDataSource.h"
#include "Exceptions/Exceptions.h"
#include "KLV/Key.h"
#include "MXFIO/Partition.h"
#include "MXFIO/Reader2.h"
#include "MXFIO/SequentialReader.h"
#include "Packs/PartitionPack.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace Velmora;
using FuzzSupport::attempt;

namespace {

// The work per input is bounded so that a short run explores: the contents
// of the first partitions, the first packets of each body, the first items
// of the forward-only parser.
const size_t PARTITION_CONTENTS_CAP = 8;
const size_t BODY_PACKET_CAP = 64;
const unsigned long long SEQUENTIAL_CAP = 256;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

bool packKeyAt(const uint8_t* data, size_t size, unsigned long long offset)
{
    return offset + 16 <= size && Packs::isPartitionPack(KLV::Key(data + offset));
}

// A forward-only view of the bytes.
class Stream : public DataIO::DataSource {
public:
    Stream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    unsigned long long absoluteOffset() const override { return position_; }
    bool endOfStream() const override { return position_ >= size_; }
    unsigned long long read(unsigned char* buffer, unsigned long long howMuch) override
    {
        unsigned long long n = howMuch < size_ - position_ ? howMuch : size_ - position_;
        if (n != 0)
            std::memcpy(buffer, data_ + position_, n);
        position_ += n;
        return n;
    }
    unsigned long long skip(unsigned long long howMuch) override
    {
        unsigned long long n = howMuch < size_ - position_ ? howMuch : size_ - position_;
        position_ += n;
        return n;
    }

private:
    const uint8_t* data_;
    size_t size_;
    unsigned long long position_ = 0;
};

class Counting : public MXFIO::SequentialReader {
public:
    Counting(DataIO::DataSource& s) : SequentialReader(s, VelmoraDictionary::standardDictionary()) {}
    unsigned long long items = 0;

private:
    void handlePartition(Templates::auto_ptr<Packs::PartitionPack>,
                         Templates::auto_ptr<Metadata::PartitionMetadata>) override
    {
        ++items;
    }
    void handleEssence(Templates::auto_ptr<KLV::Packet>) override { ++items; }
    void handleFillItem(Templates::auto_ptr<KLV::Packet>) override { ++items; }
    void handleUnknown(Templates::auto_ptr<KLV::Packet>) override { ++items; }
};

// Header metadata that loads took every set whole from its area: a set
// that runs past the area's end is refused, never cut short.
void metadataInside(MXFIO::Partition* p, const uint8_t* data, size_t size)
{
    bool loaded = false;
    attempt([&] { loaded = p->metadata().get() != nullptr; });
    if (!loaded)
        return;
    const unsigned long long end = p->indexTableAbsoluteOffset();
    PlainKLV::Packet packet;
    for (unsigned long long at = p->metadataAbsoluteOffset();
         at < end && PlainKLV::packetAt(data, size, at, packet); at = packet.end()) {
        if (packet.key[4] == 0x02)
            require(packet.end() <= end);
    }
}

void partitionContents(MXFIO::Partition* p, const uint8_t* data, size_t size)
{
    metadataInside(p, data, size);
    attempt([&] {
        unsigned long long last = 0;
        for (size_t n = 0;; ++n) {
            require(n <= size / 17 + 1);
            Templates::auto_ptr<KLV::Packet> k = p->nextIndexTableSegmentsKLV();
            if (k.get() == nullptr)
                break;
            require(k->keyAbsoluteOffset() >= p->indexTableAbsoluteOffset());
            require(k->keyAbsoluteOffset() < p->bodyAbsoluteOffset());
            require(n == 0 || k->keyAbsoluteOffset() > last);
            last = k->keyAbsoluteOffset();
        }
    });
    attempt([&] {
        unsigned long long last = 0;
        for (size_t n = 0; n < BODY_PACKET_CAP; ++n) {
            require(n <= size / 17 + 1);
            Templates::auto_ptr<KLV::Packet> k = p->nextBodyKLV(32);
            if (k.get() == nullptr)
                break;
            require(k->keyAbsoluteOffset() >= p->bodyAbsoluteOffset());
            require(n == 0 || k->keyAbsoluteOffset() > last);
            last = k->keyAbsoluteOffset();
        }
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const size_t bound = size / 17 + 2;
    DataIO::Memory::MemoryDataSource source(data, size);
    MXFIO::Reader2 reader(source, VelmoraDictionary::standardDictionary(), 4096);
    std::vector<MXFIO::Partition*> forward;
    attempt([&] {
        MXFIO::Partition* header = reader.headerPartition();
        require(header == reader.headerPartition());
        for (MXFIO::Partition* p = header; p != nullptr; p = reader.nextPartition(p)) {
            require(forward.size() < bound);
            require(packKeyAt(data, size, p->partitionAbsoluteOffset()));
            require(forward.empty() || p->partitionAbsoluteOffset() > forward.back()->partitionAbsoluteOffset());
            forward.push_back(p);
        }
    });
    attempt([&] { reader.firstPartitionWithFinalMetadata(); });
    attempt([&] {
        MXFIO::Partition* footer = reader.footerPartition();
        require(footer == nullptr || footer == reader.footerPartition());
    });
    attempt([&] {
        size_t steps = 0;
        MXFIO::Partition* previous = nullptr;
        for (MXFIO::Partition* p = reader.lastPartition(); p != nullptr; p = reader.previousPartition(p)) {
            require(++steps < bound);
            require(packKeyAt(data, size, p->partitionAbsoluteOffset()));
            require(previous == nullptr ||
                    p->partitionPack().thisPartition() < previous->partitionPack().thisPartition());
            previous = p;
        }
    });
    attempt([&] { reader.lastPartition(size + 1); });
    attempt([&] { reader.backwardFirstPartitionWithFinalMetadata(); });
    attempt([&] {
        if (reader.loadRIP()) {
            require(reader.rip().get() != nullptr);
            for (auto it = reader.rip()->offsetIndexedBegin(); it != reader.rip()->offsetIndexedEnd(); ++it)
                attempt([&] { reader.partitionAtOffset(it->first); });
        }
    });
    attempt([&] { reader.loadRipFromFooter(); });
    for (size_t i = 0; i < forward.size() && i < PARTITION_CONTENTS_CAP; ++i)
        partitionContents(forward[i], data, size);
    attempt([&] {
        if (MXFIO::Partition* p = reader.lastLoadedPartition())
            partitionContents(p, data, size);
    });

    Stream stream(data, size);
    Counting sequential(stream);
    attempt([&] {
        while (sequential.items < SEQUENTIAL_CAP && sequential.next(16))
            require(sequential.items <= bound);
    });
    return 0;
}
