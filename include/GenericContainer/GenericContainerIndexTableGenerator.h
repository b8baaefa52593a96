// An index table generator fed by the content-package engine: it receives
// the container's layout once and then one index entry per content package.
#pragma once

#include "MXFIO/IndexTableGenerator.h"
#include "Platform/Memory.h"

namespace Velmora {
namespace IndexTables {
class IndexEntry;
}
namespace GenericContainer {

class IndexSegmentInfo;

class GenericContainerIndexTableGenerator : public MXFIO::IndexTableGenerator {
public:
    VELMORA_CLASS_ALLOCATION

    // Where slices of a content package begin around one element.
    enum SliceStart {
        NO_SLICE_START = 0,
        // The fill item after the element's value begins a slice.
        SLICE_AT_FILL = 1,
        // The next element begins a slice.
        SLICE_AFTER_ELEMENT = 2,
        // The next element begins a slice when this one has a variable size.
        SLICE_AFTER_VARIABLE_ELEMENT = 4
    };

    GenericContainerIndexTableGenerator() {}
    GenericContainerIndexTableGenerator(const GenericContainerIndexTableGenerator& other)
        : MXFIO::IndexTableGenerator(other)
    {
    }
    GenericContainerIndexTableGenerator& operator=(const GenericContainerIndexTableGenerator&) { return *this; }
    ~GenericContainerIndexTableGenerator() override {}

    virtual void setupIndexSegments(const IndexSegmentInfo& info) = 0;
    // The package count after the package just produced, and the stream offset.
    virtual void currentContentInfo(unsigned long long packageCount, unsigned long long streamOffset) = 0;
    // Position-table entries and slice offsets every index entry must carry.
    virtual unsigned char posTableCount() const = 0;
    virtual unsigned char sliceCount() const = 0;
    virtual void writeIndexEntry(const IndexTables::IndexEntry& entry) = 0;

    // The SliceStart bits of element `element` (0 = the first in package
    // order), by which the index entry builder places an entry's slice
    // offsets. By default SLICE_AFTER_VARIABLE_ELEMENT.
    virtual unsigned char sliceStarts(unsigned int element) const
    {
        (void)element;
        return SLICE_AFTER_VARIABLE_ELEMENT;
    }
};

} // namespace GenericContainer
} // namespace Velmora
