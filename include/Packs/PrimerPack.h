// The table of a partition's header metadata that maps each local tag to the
// universal label of its property, kept in both directions, with every
// colliding registration recorded as a duplicate.
#pragma once

#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Types/LocalTag.h"
#include "Types/UniversalLabel.h"

namespace Velmora {
namespace DataIO {
class DataSink;
}
namespace KLV {
class Key;
class Packet;
}
namespace Packs {

class PrimerPack {
public:
    VELMORA_CLASS_ALLOCATION

    typedef Templates::pair<Types::LocalTag, Types::UniversalLabel> Entry;

    // Empty, BER length size 4.
    PrimerPack();
    // Parses a primer pack; another key throws Exceptions::InvalidKey, a
    // short value Exceptions::InvalidLength.
    explicit PrimerPack(KLV::Packet& packet);
    PrimerPack(const PrimerPack& other);
    // Copies other into this pack and returns a copy of the result.
    PrimerPack operator=(const PrimerPack& other) const;
    ~PrimerPack();

    static const KLV::Key& key();

    unsigned char berLength() const;
    void berLength(unsigned char berLength);

    // Registers the pair; a known tag or label keeps its entry and the pair
    // is recorded as a duplicate.
    void add(const Types::LocalTag& tag, const Types::UniversalLabel& label);
    // Removes the label and the tag it maps to; false when the label is unknown.
    bool remove(const Types::UniversalLabel& label);
    // Null when absent; valid until the entry is removed.
    const Types::UniversalLabel* find(const Types::LocalTag& tag) const;
    const Types::LocalTag* find(const Types::UniversalLabel& label) const;

    unsigned int count() const;
    // Entries in ascending tag order; Exceptions::IndexOutOfBounds past the end.
    Entry at(unsigned int i) const;
    unsigned int countDuplicates() const;
    // Duplicates in registration order; Exceptions::IndexOutOfBounds past the end.
    Entry atDuplicates(unsigned int i) const;

    // 16 + berLength + 8 + 18 * count.
    unsigned long long serializedSize() const;
    // Writes the tag map in ascending tag order. A value length that the BER
    // length size cannot hold throws Exceptions::InvalidLength before
    // anything is written.
    void serialize(DataIO::DataSink& sink) const;

private:
    struct Impl;
    Impl* impl_;
};

bool isPrimerPack(const KLV::Key& key);

} // namespace Packs
} // namespace Velmora
