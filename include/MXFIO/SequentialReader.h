// Parses an MXF byte stream strictly forwards, for sources that cannot seek.
// Each next() reads one item and hands it to one handler; a host derives and
// overrides the handlers it cares about. The handlers own what they receive;
// the library's own handlers discard it.
#pragma once

#include "DataIO/DataSource.h"
#include "IndexTables/IndexTableSegment.h"
#include "KLV/Packet.h"
#include "MetaMetadata/Dictionary.h"
#include "Metadata/PartitionMetadata.h"
#include "Packs/PartitionPack.h"
#include "Packs/PrimerPack.h"
#include "Packs/RandomIndexPack.h"
#include "Platform/Memory.h"
#include "Templates/SharedPtr.h"
#include "Templates/auto_ptr.h"

namespace Velmora {
namespace MXFIO {

class SequentialReader {
public:
    VELMORA_CLASS_ALLOCATION

    // The source is not owned and must outlive the reader.
    SequentialReader(DataIO::DataSource& source, Templates::SharedPtr<MetaMetadata::Dictionary> dictionary);
    virtual ~SequentialReader();
    SequentialReader(const SequentialReader&) = delete;
    SequentialReader& operator=(const SequentialReader&) = delete;

    // Reads one item, skipping at most maxSkip bytes before each key, and
    // calls one handler; false at the end of the data (also in the middle of
    // an item).
    bool next(unsigned long long maxSkip);

private:
    // A packet handed to handleEssence, handleFillItem or handleUnknown has
    // its value still unread in the stream.
    virtual void handlePartition(Templates::auto_ptr<Packs::PartitionPack> pack,
                                 Templates::auto_ptr<Metadata::PartitionMetadata> metadata);
    virtual void handleIndexTableSegment(Templates::auto_ptr<IndexTables::IndexTableSegment> segment);
    virtual void handleEssence(Templates::auto_ptr<KLV::Packet> packet);
    virtual void handleRIP(Templates::auto_ptr<Packs::RandomIndexPack> rip);
    virtual void handleFillItem(Templates::auto_ptr<KLV::Packet> packet);
    virtual void handleUnknown(Templates::auto_ptr<KLV::Packet> packet);

    Templates::auto_ptr<KLV::Packet> readPacket();
    void skipFillItem();
    void loadPartition();
    Templates::auto_ptr<Packs::PrimerPack> loadPrimer(unsigned long long& primerLength);
    Templates::auto_ptr<Metadata::PartitionMetadata> loadMetadata(unsigned long long byteCount,
                                                                  Templates::auto_ptr<Packs::PrimerPack> primer);
    void loadIndexTableSegment();
    void loadRIP();

    struct Impl;
    Impl* impl_;
};

} // namespace MXFIO
} // namespace Velmora
