// The pack that opens every header, body and footer partition: kind and
// status in the key; versions, KAG size, partition offsets, byte counts,
// stream identifiers, operational pattern and essence containers in the value.
#pragma once

#include "KLV/Key.h"
#include "Platform/Memory.h"
#include "Templates/auto_ptr.h"
// Complete, so that a caller can destroy the batch it hands over.
#include "Types/Batch.h"

namespace Velmora {
namespace DataIO {
class DataSink;
}
namespace KLV {
class Packet;
}
namespace Types {
class UniversalLabel;
}
namespace Packs {

class PartitionPack {
public:
    VELMORA_CLASS_ALLOCATION

    // Key byte 13.
    enum PartitionKind { HEADER_PARTITION = 2, BODY_PARTITION = 3, FOOTER_PARTITION = 4 };
    // Key byte 14.
    enum PartitionStatus {
        OPEN_INCOMPLETE = 1,
        CLOSED_INCOMPLETE = 2,
        OPEN_COMPLETE = 3,
        CLOSED_COMPLETE = 4,
        GENERIC_STREAM_PARTITION = 0x11
    };

    // Parses a pack; keeps the packet's BER length size. A key that is no
    // partition pack key throws Exceptions::InvalidKey, InvalidPartitionKind
    // or InvalidPartitionStatus; a short value Exceptions::InvalidLength.
    explicit PartitionPack(KLV::Packet& packet);
    // A new pack: version 1.2, the other offsets, counts and SIDs 0, BER
    // length size 4. Takes the batch of essence-container labels (an empty
    // auto_ptr stands for no essence containers).
    PartitionPack(const KLV::Key& key, const unsigned int& kagSize, const unsigned long long& thisPartition,
                  const unsigned long long& bodyOffset, const Types::UniversalLabel& operationalPattern,
                  Templates::auto_ptr<Types::Batch> essenceContainers);
    PartitionPack(const PartitionPack& other);
    // Copies other into this pack and returns a copy of the result.
    PartitionPack operator=(const PartitionPack& other) const;
    ~PartitionPack();

    const KLV::Key& key() const;
    // Validated as on parsing; a refused key leaves the pack unchanged.
    void key(const KLV::Key& key);
    // Size of the BER length written by serialize (1 to 9).
    unsigned char berLength() const;
    void berLength(unsigned char berLength);

    unsigned short majorVersion() const;
    void majorVersion(unsigned short version);
    unsigned short minorVersion() const;
    void minorVersion(unsigned short version);
    unsigned int kagSize() const;
    void kagSize(unsigned int size);
    unsigned long long thisPartition() const;
    void thisPartition(unsigned long long offset);
    unsigned long long previousPartition() const;
    void previousPartition(unsigned long long offset);
    unsigned long long footerPartition() const;
    void footerPartition(unsigned long long offset);
    unsigned long long headerByteCount() const;
    void headerByteCount(unsigned long long count);
    unsigned long long indexByteCount() const;
    void indexByteCount(unsigned long long count);
    unsigned int indexSID() const;
    void indexSID(unsigned int sid);
    unsigned long long bodyOffset() const;
    void bodyOffset(unsigned long long offset);
    unsigned int bodySID() const;
    void bodySID(unsigned int sid);
    const Types::UniversalLabel& operationalPattern() const;
    void operationalPattern(const Types::UniversalLabel& label);
    // A batch of universal labels, element size 16.
    const Types::Batch& essenceContainers() const;
    // Takes the batch; its elements must be universal labels, else
    // Exceptions::InvalidElement and the pack keeps its batch.
    void essenceContainers(Templates::auto_ptr<Types::Batch> essenceContainers);

    PartitionKind partitionKind() const;
    bool isOpen() const;
    bool isComplete() const;
    bool isGenericStreamsPartition() const;

    // 16 + berLength + 80 + the batch's serialized size.
    unsigned long long serializedSize() const;
    // A value length that the BER length size cannot hold throws
    // Exceptions::InvalidLength before anything is written.
    void serialize(DataIO::DataSink& sink) const;

private:
    struct Impl;
    Impl* impl_;
};

bool isPartitionPack(const KLV::Key& key);
KLV::Key buildPartitionPackKey(PartitionPack::PartitionKind kind, PartitionPack::PartitionStatus status);
KLV::Key buildPartitionPackKey(PartitionPack::PartitionKind kind, bool open, bool complete);

} // namespace Packs
} // namespace Velmora
