// Builds the index entry of each content package while the engine writes it
// (stream offset, slice offsets, position-table entries, flags, key-frame
// and temporal offsets) and hands it to the generator.
#pragma once

#include "Platform/Memory.h"
#include "Templates/Rational.h"

namespace Velmora {
namespace MXFIO {
class IndexTableGenerator;
}
namespace GenericContainer {

class IndexEntryBuilder {
public:
    VELMORA_CLASS_ALLOCATION

    IndexEntryBuilder();
    IndexEntryBuilder(const IndexEntryBuilder&) = delete;
    IndexEntryBuilder& operator=(const IndexEntryBuilder&) = delete;
    ~IndexEntryBuilder();

    // Not owned. Kept only if it is a GenericContainerIndexTableGenerator;
    // otherwise, and while none is kept, every other operation does nothing.
    void indexTableGenerator(MXFIO::IndexTableGenerator* generator);

    // Per package: prepareNewEntry; per element in package order
    // processIndexEntryTemporalOffset, processAnalyzerIndexEntrySliceOffset
    // and processAnalyzerIndexEntry; appendIndexEntry when the package held
    // bytes.
    void prepareNewEntry(unsigned long long streamOffset);
    // runningOffset: the package's bytes up to and including this element
    // and its fill (read, not changed). Called for every element: the slices
    // begin where the generator's layout begins them.
    void processAnalyzerIndexEntrySliceOffset(bool variable, unsigned int fillBytes, unsigned int& runningOffset);
    // Appends the element's position-table entry when extended is set.
    void processIndexEntryTemporalOffset(unsigned long long packageCount, bool extended,
                                         const Templates::Rational<long long>& temporalOffset,
                                         const Templates::Rational<long long>& position,
                                         const Templates::Rational<long long>& limit,
                                         const Templates::Rational<int>& packageRate);
    // Flags, key-frame and temporal offsets from the one element in coded
    // order (temporalDependencies set); keyFrameOffset is its
    // EditUnit::keyFrameOffset.
    void processAnalyzerIndexEntry(unsigned long long packageCount, bool temporalDependencies, unsigned char flags,
                                   signed char keyFrameOffset);
    void appendIndexEntry();

private:
    struct Impl;
    Impl* impl_;
};

} // namespace GenericContainer
} // namespace Velmora
