// State of an index table segment.
#pragma once

#include "IndexTables/IndexTableSegment.h"
#include "Types/Integers.h"
#include "Types/LocalTag.h"
#include "Types/Rational.h"
#include "Types/TypeIdentifiers.h"
#include "Types/UUID.h"

namespace Velmora {
namespace IndexTables {

struct IndexTableSegment::Impl {
    VELMORA_CLASS_ALLOCATION

    // One scalar item: its tag, the type its value is built as, the field
    // and, for optional items, the presence flag.
    struct ScalarItem {
        const Types::LocalTag* tag;
        Types::Identifiers::Identifier type;
        Types::SimpleDataType* field;
        bool* present;
    };

    explicit Impl(unsigned char ber);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // The scalar item of a tag, or null.
    const ScalarItem* scalarItem(const Types::LocalTag& tag) const;
    // Size of the value field as serialize writes it.
    unsigned long long valueSize() const;
    // After a change to the entries or the start: a lookup that keeps where
    // the entries of a watched segment lie must look again.
    void entriesChanged() const;

    unsigned char berLength;
    Types::UUID instanceUID;
    Types::Rational indexEditRate;
    Types::Position indexStartPosition;
    Types::Length indexDuration;
    Types::UInt32 editUnitByteCount;
    bool hasEditUnitByteCount;
    Types::UInt32 indexSID;
    bool hasIndexSID;
    Types::UInt32 bodySID;
    Types::UInt8 sliceCount;
    bool hasSliceCount;
    Types::UInt8 posTableCount;
    bool hasPosTableCount;
    DeltaEntryArray* deltaEntryArray;
    IndexEntryArray* indexEntryArray;
    Templates::vector<UnknownElement> unknownElements;
    IndexTableSegmentListener* listener;
    ScalarItem scalarItems[9];
    // Set once an index cache keeps where the entries lie.
    bool watched = false;
};

} // namespace IndexTables
} // namespace Velmora
