// Sample readers of the 302M decoder: one per bit depth, each turning whole
// pair groups into PCM and feeding the C bits to the channel loaders.
#pragma once

#include "DataIO/SliceReader.h"
#include "Essence/AES3/AES3Info.h"
#include "Essence/AES3/ChannelStatus.h"
#include "Essence/AES3/S302MDataWord.h"
#include "Templates/Containers.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace Essence {
namespace AES3 {
namespace S302M {

struct ChannelRecord {
    VELMORA_CLASS_ALLOCATION

    ChannelRecord() : loader(new ChannelStatusLoader(status), true) {}
    ChannelRecord(const ChannelRecord&) = delete;
    ChannelRecord& operator=(const ChannelRecord&) = delete;

    ChannelStatus status;
    Templates::SharedPtr<ChannelStatusLoader> loader;
};

using ChannelRecords = Templates::vector<Templates::SharedPtr<ChannelRecord>>;

class SampleReaderBase {
public:
    VELMORA_CLASS_ALLOCATION

    SampleReaderBase(unsigned pairs, unsigned groupBytes, DataIO::SliceReader& reader, const AES3Info& info,
                     ChannelRecords& channels);
    SampleReaderBase(const SampleReaderBase&) = delete;
    SampleReaderBase& operator=(const SampleReaderBase&) = delete;
    virtual ~SampleReaderBase() {}

    // Decodes one pair group; returns the input position after it.
    virtual const unsigned char* decodePair(const unsigned char* in, unsigned char* out) = 0;
    virtual void loadChannelStatusBits(const unsigned char* in, unsigned pair) = 0;

    unsigned groupBytes() const { return groupBytes_; }
    // The next input piece of whole groups, at most remaining bytes; null
    // when less than one group is left (that tail is skipped, so a damaged
    // packet still consumes its stated size) or the input has ended.
    Templates::auto_ptr<DataIO::Slice> readPacketData(unsigned long long remaining);
    // The PCM of a piece of whole groups, in one new block.
    virtual Templates::auto_ptr<DataIO::Slice> decode(const DataIO::Slice& data) = 0;

protected:
    // Channel status of pair k: waiting for its first F bit, recording, done.
    enum PairStatus { Waiting, Recording, Done };

    const unsigned pairs_;
    const unsigned groupBytes_;
    DataIO::SliceReader& reader_;
    const AES3Info& info_;
    ChannelRecords& channels_;
    Templates::vector<PairStatus> pairStatus_;
    // Pairs still waiting or recording.
    unsigned pairsLoading_;
};

// Creates the reader of a depth of 16, 20 or 24 bits.
SampleReaderBase* createSampleReader(unsigned bitsPerSample, unsigned pairs, DataIO::SliceReader& reader,
                                     const AES3Info& info, ChannelRecords& channels);

} // namespace S302M
} // namespace AES3
} // namespace Essence
} // namespace Velmora
