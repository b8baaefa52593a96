// Random-access reading of an MXF file: finds the header partition after an
// optional run-in, walks partitions forwards and backwards, loads the random
// index pack, and keeps one Partition per partition pack met.
//
// Absolute offsets count from the first byte of the source; pack offsets
// (ThisPartition, PreviousPartition, FooterPartition, RIP entries) count from
// the header partition pack's key. They differ by the run-in length.
#pragma once

#include "DataIO/RandomAccessDataSource.h"
#include "KLV/Reader.h"
#include "KLV/Value.h"
#include "MetaMetadata/Dictionary.h"
#include "Packs/RandomIndexPack.h"
#include "Platform/Memory.h"
#include "Templates/SharedPtr.h"
#include "Templates/auto_ptr.h"

namespace Velmora {
namespace MXFIO {

class Partition;

class Reader {
public:
    VELMORA_CLASS_ALLOCATION

    // The source is not owned and must outlive the reader. maxRunIn bounds
    // the bytes before a partition pack when one is looked for. Reads nothing.
    Reader(DataIO::RandomAccessDataSource& source, Templates::SharedPtr<MetaMetadata::Dictionary> dictionary,
           unsigned long long maxRunIn);
    virtual ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The first partition pack after the run-in, or null. Fixes the run-in.
    Partition* headerPartition();
    // The first closed partition with header metadata, else the last open one
    // with header metadata, else the header. Exceptions::InvalidFormat without
    // a header partition.
    Partition* firstPartitionWithFinalMetadata();

    // The partition after current, always at a greater absolute offset, or
    // null. A found partition whose PreviousPartition lies beyond current's
    // ThisPartition throws Exceptions::InvalidFormat.
    Partition* nextPartition(const Partition* current);
    Partition* nextPartition(const Partition* current, unsigned int bodySID);
    Partition* nextIndexPartition(const Partition* current, unsigned int indexSID);
    Partition* nextCompletePartition(const Partition* current);
    Partition* nextClosedPartition(const Partition* current);

    // The partition named by current's PreviousPartition, or null from a
    // header. A link that leads nowhere, back to current or to a partition
    // whose ThisPartition is not smaller throws Exceptions::InvalidFormat.
    Partition* previousPartition(const Partition* current);
    Partition* previousPartition(const Partition* current, unsigned int bodySID);
    Partition* previousIndexPartition(const Partition* current, unsigned int indexSID);

    // The cached partition with the greatest offset, or null.
    Partition* lastLoadedPartition() const;

    // Reads the RIP at the end of the source; false (keeping any RIP loaded
    // before) when there is none or it is damaged.
    bool loadRIP();
    Templates::SharedPtr<const Packs::RandomIndexPack> rip() const;

    Templates::SharedPtr<MetaMetadata::Dictionary> dictionary() const;
    DataIO::RandomAccessDataSource& source() const;
    KLV::Reader& klvReader() const;

    // The run-in bytes, or null when there are none. The same object on every
    // call, owned by the reader.
    KLV::Value* runIn() const;

protected:
    friend class Partition;

    // The cached partition with the greatest offset not above offset.
    Partition* find(unsigned long long offset) const;
    // Reads packets from the source position until a partition pack; null on
    // damaged or missing data. budget bounds the bytes skipped before each key
    // and, when not forward, the packets passed.
    Partition* readPartition(unsigned long long budget, bool forward, unsigned long long& skipped,
                             bool& essenceSeen);
    // Places the source where the partition after partition should be looked
    // for. True when the source was left at a partition pack met before.
    bool positionSource(const Partition* partition);
    // Adopts rip when none is loaded yet (and returns true); else deletes it.
    bool loadRIP(Templates::auto_ptr<Packs::RandomIndexPack> rip);
    // 0 until the header partition has been read.
    unsigned long long runInLength() const;
    // Position plus remaining bytes.
    unsigned long long sourceSize() const;

private:
    struct Impl;
    Impl* impl_;
};

} // namespace MXFIO
} // namespace Velmora
