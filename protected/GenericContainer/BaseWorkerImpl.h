// The content-package engine behind every generic-container source: pulls
// the edit units of its analyzers and turns them into KLV-coded content
// packages (keys, lengths, fill, padding), feeds the index entry builder and
// the index table generator, and keeps the file package's tracks, origins,
// durations and timecode track in step with what was written. Essence bytes
// travel as slices; the engine copies none.
#pragma once

#include "GenericContainer/ContainerData.h"
#include "GenericContainer/IndexSegmentInfo.h"
#include "GenericContainer/Source.h"
#include "DataIO/Chain.h"
#include "DataIO/Slice.h"
#include "Platform/Memory.h"
#include "Templates/Rational.h"
#include "Templates/auto_ptr.h"
#include "Utils/SMPTETimeCode.h"

namespace Velmora {
namespace GenericContainer {

class GenericContainerIndexTableGenerator;

class BaseWorkerImpl : public Source {
public:
    VELMORA_CLASS_ALLOCATION

    // The key-and-length size of fill items follows the wrap kind: 20 bytes
    // (4-byte lengths) in frame wrapping, 24 (8-byte lengths) in clip
    // wrapping. Installs a DefaultIndexTableGenerator configured from the
    // container's layout.
    BaseWorkerImpl(const ContainerData& data, IndexSegmentInfo::ContentWrapKind wrapKind);
    ~BaseWorkerImpl() override;
    BaseWorkerImpl(const BaseWorkerImpl&) = delete;
    BaseWorkerImpl& operator=(const BaseWorkerImpl&) = delete;

    // One content package per call; never returns an updater.
    bool next(DataIO::Chain& output, bool& splitAllowed, Templates::SharedPtr<MXFIO::FutureUpdater>& updater,
              Templates::Rational<long long>& duration) override;
    // True once an analyzer is done or has stopped delivering (its edit unit
    // left invalid); with multiplexAllEssence, once all non-system ones are.
    bool done() const override;
    unsigned int kagSize() const override;
    // Finalizes the analyzers not yet finalized, then trims every track to the shortest known
    // duration (compared in seconds), or else closes the timecode track.
    void finalize() override;
    // InvalidState when the container has no package.
    Metadata::Structural::SourcePackage& sourcePackage() override;
    const Types::UniversalLabel& essenceContainerUL() const override;
    const Templates::Rational<int>& packageRate() const override;
    bool isCBE() const override;
    MXFIO::IndexTableGenerator* indexTableGenerator() override;
    // A GenericContainerIndexTableGenerator is configured from the container's
    // layout; null leaves the source without a generator.
    void indexTableGenerator(Templates::auto_ptr<MXFIO::IndexTableGenerator> generator) override;

    // Produces one package into the cache when the cache holds no bytes.
    void fillCache();
    bool chacheHasData() const;
    // Moves the whole cache to the end of output.
    void releaseCache(DataIO::Chain& output);
    bool checkCBE() const;
    // editUnitPadding when above 0, else the sum of the item paddings when
    // none is negative, else 0.
    unsigned int checkPaddedCBE() const;

protected:
    // One content package into output; duration becomes the longest element.
    virtual void doNextContentPackage(DataIO::Chain& output, Templates::Rational<long long>& duration);

    // The entry's key and a BER length of lengthSize bytes for valueSize.
    Templates::auto_ptr<DataIO::Slice> createKLSlice(const AnalyzerEntry& entry, unsigned long long valueSize,
                                                     unsigned char lengthSize);
    // A fill item of exactly fillSize bytes; InvalidLength below klLength.
    void createKLVFiller(unsigned long long fillSize, unsigned int klLength, DataIO::Chain& output);
    // Calls the entry's analyzer's finalize unless it was called before.
    void finalizeEntry(AnalyzerEntry& entry);

    void prepareNewEntry();
    void appendIndexEntry();
    void processAnalyzerIndexEntry(bool temporalDependencies, unsigned char flags, signed char keyFrameOffset);
    void processAnalyzerIndexEntrySliceOffset(bool variable, unsigned int fillBytes);
    void processIndexEntryTemporalOffset(bool extended, const Templates::Rational<long long>& temporalOffset,
                                         const Templates::Rational<long long>& position,
                                         const Templates::Rational<long long>& limit);
    // Package count and stream offset to the generator.
    void updateContentInfo();
    // Null unless the generator is a GenericContainerIndexTableGenerator.
    GenericContainerIndexTableGenerator* baseIndexGenerator();
    void indexTableGeneratorImpl(Templates::auto_ptr<MXFIO::IndexTableGenerator> generator);

    void setupTimecodeTrack(const Utils::TimeCode& start, const Templates::Rational<int>& rate,
                            const Templates::Rational<int>& duration);
    // Every timeline track's origin := the largest precharge in its edit units.
    void updateTrackOrigins();

    ContainerData& containerData();
    const ContainerData& containerData() const;
    unsigned int klLength() const;
    IndexSegmentInfo::ContentWrapKind wrapKind() const;
    unsigned long long packageCount() const;
    void packageCount(unsigned long long count);
    unsigned long long streamOffset() const;
    void streamOffset(unsigned long long offset);
    unsigned int sliceOffset() const;
    void sliceOffset(unsigned int offset);
    // The done flag only changes from false to true.
    bool doneFlag() const;
    void markDone();
    TimecodeHandler& timecodeHandler();
    const Templates::Rational<int>& largestPrecharge() const;

private:
    // True when the element got an edit unit.
    bool elementStep(AnalyzerEntry& entry, unsigned int entryIndex, DataIO::Chain& output,
                     Templates::Rational<long long>& elementDuration);
    // The edit units of one element up to the end of the current package,
    // merged into element (data, summed duration, flags, first timecode).
    void gatherEditUnits(AnalyzerEntry& entry, unsigned int entryIndex, EditUnit& element);
    void fetchEditUnit(AnalyzerEntry& entry, unsigned int entryIndex, const Templates::Rational<long long>& clock,
                       EditUnit& unit);
    // Bytes of the element's value in one package, as the index layout
    // places a fill item after it.
    unsigned int valueBytes(const AnalyzerEntry& entry, unsigned int bounded);
    // False when no track has a known duration.
    bool smallestDurationInSeconds(Templates::Rational<long long>& smallest) const;
    void updateToSmallestDuration(const Templates::Rational<long long>& seconds);

    struct Impl;
    Impl* impl_;
};

} // namespace GenericContainer
} // namespace Velmora
