// MPEG system streams: the header of one PES packet (ISO/IEC 11172-1 and
// 13818-1), and a slice source that hands out the payload of one stream of a
// program stream with the packetisation stripped.
#pragma once

#include "DataIO/SliceReader.h"
#include "DataIO/SliceSource.h"
#include "Platform/Memory.h"
#include "Templates/SharedPtr.h"
#include "Templates/auto_ptr.h"

namespace Velmora {
namespace Essence {
namespace MPEG {

// The six bytes that open a PES packet, in stream order.
struct header_PACKET {
    VELMORA_CLASS_ALLOCATION

    unsigned char startCode[3];
    unsigned char streamId;
    // PES_packet_length, big-endian.
    unsigned char packetLength[2];
};

// Reads the packet header that follows the six opening bytes and returns the
// number of bytes it consumed; the reader is left at the first payload byte.
// pts (90 kHz, 33 bits) is written only when the header carries one.
// Throws NotEnoughData for a truncated header and InvalidFormat for a
// PES_header_data_length too short for its own time stamps.
unsigned int readHeader(DataIO::SliceReader& reader, const header_PACKET* header, unsigned long long& pts);

class PESParser : public DataIO::SliceSource {
public:
    VELMORA_CLASS_ALLOCATION

    // The first PES stream met (stream id 0xBC or above) becomes the stream;
    // packets of other streams are passed over, or handed out as payload too
    // when passThrough is set. maximumSkip bounds every search for a start
    // code. Nothing is read before the first call.
    PESParser(const Templates::SharedPtr<DataIO::SliceSource>& source, unsigned long long maximumSkip,
              bool passThrough);
    ~PESParser() override;
    PESParser(const PESParser&) = delete;
    PESParser& operator=(const PESParser&) = delete;

    // The next pending payload slice whole (howMuch does not cut it); null at
    // the end of the stream, an empty slice when nothing can be had now.
    Templates::auto_ptr<DataIO::Slice> read(unsigned long long howMuch) override;
    // Payload bytes handed out or skipped so far.
    unsigned long long absoluteOffset() const override;
    bool endOfStream() const override;
    unsigned long long skip(unsigned long long howMuch) override;

    // The PTS of the packet loaded last (0 when its header had none).
    unsigned long long pts() const;

private:
    struct Impl;
    Impl* impl_;
};

} // namespace MPEG
} // namespace Essence
} // namespace Velmora
