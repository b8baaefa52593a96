// One index table segment: a local set (2-byte tags and lengths) describing
// a run of edit units of one stream, by a constant edit-unit byte count or
// by delta and index entry arrays.
#pragma once

#include "IndexTables/DeltaEntryArray.h"
#include "IndexTables/IndexEntryArray.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/SharedPtr.h"
#include "Types/Integers.h"
#include "Types/LocalTag.h"
// Complete, so that a caller can release the unknown items it copies.
#include "Types/Unknown.h"

namespace Velmora {
namespace DataIO {
class DataSink;
}
namespace KLV {
class Key;
class Packet;
class Value;
}
namespace Types {
class Rational;
class UUID;
}
namespace IndexTables {

namespace Detail {
struct EntryStorage;
}

// The local tags of the segment's items.
class IndexTableLocalTag {
public:
    static const Types::LocalTag& instanceID();         // 3C0A
    static const Types::LocalTag& indexEditRate();      // 3F0B
    static const Types::LocalTag& indexStartPosition(); // 3F0C
    static const Types::LocalTag& indexDuration();      // 3F0D
    static const Types::LocalTag& editUnitByteCount();  // 3F05
    static const Types::LocalTag& indexSID();           // 3F06
    static const Types::LocalTag& bodySID();            // 3F07
    static const Types::LocalTag& sliceCount();         // 3F08
    static const Types::LocalTag& posTableCount();      // 3F0E
    static const Types::LocalTag& deltaEntryArray();    // 3F09
    static const Types::LocalTag& indexEntryArray();    // 3F0A
};

// Told of every item of a segment being parsed, before the segment reads it.
class IndexTableSegmentListener {
public:
    // Bytes read here from the item value are lost to the segment.
    virtual void localItemRead(const Types::LocalTag& tag, KLV::Value& value) = 0;
    virtual ~IndexTableSegmentListener() {}
};

class IndexTableSegment {
public:
    VELMORA_CLASS_ALLOCATION

    // An item the segment does not know; kept from parsing, never written.
    struct UnknownElement {
        Types::LocalTag tag;
        Templates::SharedPtr<Types::Unknown> value;
    };

    // A new segment: a fresh InstanceUID, edit rate 0/1, start, duration and
    // BodySID 0, no optional items, no arrays.
    explicit IndexTableSegment(unsigned char berLength = 4);
    // Parses a segment under the current or the older key; the listener,
    // which may be null, is not owned. Exceptions::InvalidIndexSegment for
    // another key, Exceptions::InvalidLength for damaged items.
    IndexTableSegment(KLV::Packet& packet, IndexTableSegmentListener* listener);
    IndexTableSegment(const IndexTableSegment&) = delete;
    IndexTableSegment& operator=(const IndexTableSegment&) = delete;
    virtual ~IndexTableSegment();

    static const KLV::Key& key();

    // Writes the current key, the BER length and the items in a fixed order.
    // A value that the BER length or an item length cannot hold throws
    // Exceptions::InvalidIndexSegment before anything is written.
    void serialize(DataIO::DataSink& sink) const;
    // 16 + berLength() + value size.
    virtual unsigned long long serializedSize() const;
    unsigned char berLength() const;
    // Size of the BER length written by serialize.
    void berLength(unsigned char berLength);
    void listener(IndexTableSegmentListener* listener);
    const Templates::vector<UnknownElement>& unknownElements() const;

    const Types::UUID& instanceUID() const;
    const Types::Rational& indexEditRate() const;
    void indexEditRate(Types::Rational rate);
    const Types::Position& indexStartPosition() const;
    void indexStartPosition(Types::Position position);
    const Types::Length& indexDuration() const;
    void indexDuration(Types::Length duration);
    const Types::UInt32& bodySID() const;
    void bodySID(Types::UInt32 sid);

    // Null when absent.
    const Types::UInt32* editUnitByteCount() const;
    void editUnitByteCount(Types::UInt32 count);
    void resetEditUnitByteCount();
    const Types::UInt32* indexSID() const;
    void indexSID(Types::UInt32 sid);
    void resetIndexSID();

    // Null when absent. The setters are refused with
    // Exceptions::InvalidIndexSegment while an IndexEntryArray exists.
    const Types::UInt8* sliceCount() const;
    void sliceCount(Types::UInt8 count);
    const Types::UInt8* posTableCount() const;
    void posTableCount(Types::UInt8 count);

    // Null when the segment has no such array.
    const DeltaEntryArray* deltaEntryArray() const;
    const IndexEntryArray* indexEntryArray() const;
    unsigned int deltaEntryCount() const;
    unsigned int indexEntryCount() const;
    const DeltaEntry& deltaEntry(unsigned int i) const;
    const IndexEntry& indexEntry(unsigned int i) const;
    void addDeltaEntry(unsigned int i, const DeltaEntry& entry);
    // The first entry creates the array with the segment's slice and
    // position-table counts, which the entry must match.
    void addIndexEntry(unsigned int i, const IndexEntry& entry);
    void removeDeltaEntry(unsigned int i);
    void removeIndexEntry(unsigned int i);
    void resetDeltaEntryArray();
    // Also makes SliceCount and PosTableCount absent.
    void resetIndexEntryArray();

protected:
    struct Impl;
    Impl* impl_;

private:
    // The index cache's lookup keeps where the entries lie.
    friend struct Detail::EntryStorage;
};

} // namespace IndexTables
} // namespace Velmora
