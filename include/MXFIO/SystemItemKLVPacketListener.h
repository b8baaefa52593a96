// Receives the system-item packets that a content storage reader's caller
// hands back as unwanted.
#pragma once

#include "KLV/Packet.h"
#include "Templates/auto_ptr.h"

namespace Velmora {
namespace MXFIO {

class SystemItemKLVPacketListener {
public:
    SystemItemKLVPacketListener() {}
    SystemItemKLVPacketListener(const SystemItemKLVPacketListener&) {}
    SystemItemKLVPacketListener& operator=(const SystemItemKLVPacketListener&) { return *this; }
    virtual ~SystemItemKLVPacketListener() {}

    // Takes the packet over.
    virtual void systemItemPacket(Templates::auto_ptr<KLV::Packet> packet) = 0;
};

} // namespace MXFIO
} // namespace Velmora
