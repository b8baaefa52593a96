// The builder of a frame-wrapped generic container: one analyzer per stream
// (and optionally a system item), padding, KAG and timecode options; commit
// completes the file package and returns the source a writer pulls.
#pragma once

#include "GenericContainer/EssenceAnalyzer.h"
#include "GenericContainer/Source.h"
#include "Metadata/PartitionMetadata.h"
#include "Platform/Memory.h"
#include "Templates/Rational.h"
#include "Templates/SharedPtr.h"
#include "Templates/auto_ptr.h"
#include "Types/UniversalLabel.h"

namespace Velmora {
namespace Metadata {
namespace Structural {
class SourcePackage;
}
} // namespace Metadata
namespace GenericContainer {
namespace Multiplexer {

class Mux {
public:
    VELMORA_CLASS_ALLOCATION

    enum PaddingKind {
        PADD_ELEMENT = 0,  // each element aligned to the KAG on its own
        PADD_ITEM = 1,     // each item padded to a fixed size
        PADD_EDIT_UNIT = 2 // the whole content package padded to a fixed size
    };

    static const unsigned int MAXIMUM_ITEM_COUNT = 127;

    // The file package is created in the header metadata at commit. A rate
    // not above 0 throws InvalidValue.
    Mux(Templates::SharedPtr<Metadata::PartitionMetadata> metadata, const Types::UniversalLabel& essenceContainer,
        const Templates::Rational<int>& rate);
    // An existing package: no header metadata is created or given to the
    // analyzers.
    Mux(Metadata::Structural::SourcePackage* package, const Types::UniversalLabel& essenceContainer,
        const Templates::Rational<int>& rate);
    ~Mux();
    Mux(const Mux&) = delete;
    Mux& operator=(const Mux&) = delete;

    // The element number is chosen by the builder (the first free one of
    // the analyzer's kind).
    void addAnalyzer(Templates::SharedPtr<EssenceAnalyzer> analyzer, bool constantSize,
                     const Templates::Rational<long long>& temporalOffset);
    // An element number of 128 or more lets the builder choose it.
    void addAnalyzer(Templates::SharedPtr<EssenceAnalyzer> analyzer, bool constantSize,
                     const Templates::Rational<long long>& temporalOffset, unsigned char elementNumber);
    // Once only; a second call throws InvalidState.
    Templates::auto_ptr<Source> commit();

    void paddToElement();
    // Sizes of the system, compound, picture, sound and data items.
    void paddToItem(int systemSize, int compoundSize, int pictureSize, int soundSize, int dataSize);
    void paddToEditUnit(unsigned int size);
    PaddingKind paddingType() const;

    // The least common multiple with the current KAG size (0 on either side
    // gives 0); InvalidValue when it does not fit 32 bits.
    void kagSize(unsigned int size);
    void indexFillPackets(bool value);
    void multiplexAllEssence(bool value);
    void suppressTimecodeDiscontinuities(bool value);
    void defaultStartTimecode(bool overrideSourceTimecode, unsigned char hours, unsigned char minutes,
                              unsigned char seconds, unsigned char frames);
    void useAnalyzerInputOrderToSortContainer(bool value);
    bool useAnalyzerInputOrderToSortContainer() const;
    // False when the ID is already used.
    bool nextBaseTrackID(unsigned int trackID);
    unsigned int nextBaseTrackID() const;

private:
    struct Impl;
    Impl* impl_;
};

} // namespace Multiplexer
} // namespace GenericContainer
} // namespace Velmora
