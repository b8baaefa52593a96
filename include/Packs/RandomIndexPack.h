// The pack at the end of a file listing the BodySID and byte offset of every
// partition, followed by its own overall length.
#pragma once

#include "Platform/Memory.h"
#include "Templates/Containers.h"

namespace Velmora {
namespace DataIO {
class DataSink;
}
namespace KLV {
class Key;
class Packet;
}
namespace Packs {

class RandomIndexPack {
public:
    VELMORA_CLASS_ALLOCATION

    typedef Templates::map<unsigned long long, unsigned int> OffsetMap;
    typedef Templates::multimap<unsigned int, unsigned long long> SidMap;
    typedef OffsetMap::const_iterator OffsetIterator;
    typedef SidMap::const_iterator SidIterator;

    // Empty, BER length size 4.
    RandomIndexPack();
    // Parses a pack whose key matches in bytes 0 to 13; another key throws
    // Exceptions::InvalidKey, a damaged value Exceptions::InvalidLength.
    explicit RandomIndexPack(KLV::Packet& packet);
    RandomIndexPack(const RandomIndexPack&) = delete;
    RandomIndexPack& operator=(const RandomIndexPack&) = delete;
    ~RandomIndexPack();

    static const KLV::Key& key();

    unsigned char berLength() const;
    void berLength(unsigned char berLength);

    // The first BodySID given for an offset stays; later ones are ignored.
    void add(unsigned int bodySID, unsigned long long byteOffset);
    // The offsets of a BodySID in ascending order; Exceptions::NotFound when
    // it has none.
    Templates::vector<unsigned long long> find(const unsigned int& bodySID) const;

    unsigned int size() const;
    // 12 * size + 4.
    unsigned long long valueLength() const;
    // berLength + 12 * size + 20.
    unsigned long long serializedSize() const;

    const OffsetMap& offsetIndexedMap() const;
    OffsetIterator offsetIndexedBegin() const;
    OffsetIterator offsetIndexedEnd() const;
    const SidMap& sidIndexedMap() const;
    SidIterator sidIndexedBegin() const;
    SidIterator sidIndexedEnd() const;

    // Entries in ascending offset order, then the overall length. A value
    // length that the BER length size cannot hold throws
    // Exceptions::InvalidLength before anything is written.
    void serialize(DataIO::DataSink& sink) const;

private:
    struct Impl;
    Impl* impl_;
};

bool isRandomIndexPack(const KLV::Key& key);

} // namespace Packs
} // namespace Velmora
