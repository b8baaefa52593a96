// Implemented by the host to watch a partition load its header metadata.
// Every argument is valid only during the call.
#pragma once

namespace Velmora {
namespace KLV {
class Packet;
}
namespace Metadata {
class PartitionMetadata;
}
namespace Packs {
class PrimerPack;
}
namespace MXFIO {

class PartitionListener {
public:
    PartitionListener() {}
    PartitionListener(const PartitionListener&) {}
    PartitionListener& operator=(const PartitionListener&) { return *this; }
    virtual ~PartitionListener() {}

    // The primer pack, before the header metadata exists.
    virtual void primerPackLoaded(Packs::PrimerPack* primer) = 0;
    // The new header metadata, before any set is loaded into it.
    virtual void partitionMetadataCreated(Metadata::PartitionMetadata* metadata) = 0;
    // A packet inside the header byte count that is no header-metadata set.
    virtual void headerMetadataKLV(KLV::Packet& packet) = 0;
};

} // namespace MXFIO
} // namespace Velmora
