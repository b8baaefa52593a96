// The index layout of a generic container, handed once to its index table
// generator: the index rate, the fill item's key-and-length size, the padded
// package size, the wrap kind, whether position tables are needed, and one
// IndexEntryData per element in package order.
#pragma once

#include "Platform/Memory.h"
#include "Templates/Rational.h"

namespace Velmora {
namespace GenericContainer {

class IndexSegmentInfo {
public:
    VELMORA_CLASS_ALLOCATION

    enum ContentWrapKind { FRAME_WRAP = 0, CLIP_WRAP = 1 };

    // One element of every content package.
    struct IndexEntryData {
        VELMORA_CLASS_ALLOCATION

        // Bytes of key, length, value and fill in every package; 0 when the
        // element's size varies.
        unsigned int entryByteCount = 0;
        // The analyzer's boundedEditUnitSize.
        unsigned int boundedSize = 0;
        // Padded size of the element's item, 0 when none.
        unsigned int itemPadSize = 0;
        // The element is stored in coded order.
        bool temporalDependencies = false;
        // Its index entries need a position-table entry.
        bool extendedEntry = false;
        // A fill item at a fixed offset follows it.
        bool fillFollows = false;
        // It closes a padded item (or the padded package).
        bool padded = false;
        // The analyzer's isCBE.
        bool constantSize = false;
    };

    IndexSegmentInfo(const Templates::Rational<int>& indexRate, unsigned int klLength, unsigned int paddedSize,
                     ContentWrapKind wrapKind, bool extendedTable);
    IndexSegmentInfo(const IndexSegmentInfo& other);
    IndexSegmentInfo& operator=(const IndexSegmentInfo& other);
    ~IndexSegmentInfo();

    const Templates::Rational<int>& indexRate() const;
    unsigned int klLength() const;
    // 0 when packages are not padded to a fixed size.
    unsigned int paddedSize() const;
    ContentWrapKind wrapKind() const;
    bool extendedTable() const;

    unsigned int indexEntryDataCount() const;
    // Null when i is not below indexEntryDataCount.
    const IndexEntryData* indexEntryData(unsigned int i) const;
    // Appends the data of the next element.
    void indexEntryData(const IndexEntryData& data);

private:
    struct Impl;
    Impl* impl_;
};

} // namespace GenericContainer
} // namespace Velmora
