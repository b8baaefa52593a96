// Data analyzers over a stream of SMPTE 436M element values: the stream is
// split into edit units by walking its packet counts and sizes, each edit
// unit passes to the wrapper unchanged, and setMetadata adds the data track,
// its source clip and the ANC or VBI descriptor to the file package.
#pragma once

#include "DataIO/Slice.h"
#include "DataIO/SliceSource.h"
#include "GenericContainer/EssenceAnalyzer.h"
#include "Platform/Memory.h"
#include "Templates/Rational.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace Metadata {
namespace Structural {
class GenericDataEssenceDescriptor;
}
} // namespace Metadata
namespace GenericContainer {
namespace S436M {

class S436MBaseAnalyzer : public DataAnalyzer {
public:
    VELMORA_CLASS_ALLOCATION

    S436MBaseAnalyzer(Templates::SharedPtr<DataIO::SliceSource> source, Templates::Rational<int> editRate);
    ~S436MBaseAnalyzer() override;
    S436MBaseAnalyzer(const S436MBaseAnalyzer&) = delete;
    S436MBaseAnalyzer& operator=(const S436MBaseAnalyzer&) = delete;

    Templates::Rational<int> editRate() override;
    void editRate(const Templates::Rational<int>& rate) override;
    unsigned long long maximumToSkip() const override;
    void maximumToSkip(unsigned long long bytes) override;
    bool preload() override;
    // The track, its source clip and the descriptor, once; later calls
    // return false. A package whose descriptor is not a MultipleDescriptor
    // throws InvalidFormat; a package that refuses the track gets nothing.
    bool setMetadata(Metadata::PartitionMetadata& metadata, Metadata::Structural::SourcePackage* package,
                     unsigned int trackNumber, unsigned int trackID) override;
    // One element value; false at the end of the stream. A stream ending
    // inside an element, or an element whose payload would pass 32 bits,
    // throws InvalidFormat.
    bool nextEditUnit(EditUnit& unit) override;
    // The durations of the track, its clip and the descriptor, once.
    bool finalize() override;
    bool isCBE() const override;
    void boundedEditUnitSize(int size) override;
    unsigned int boundedEditUnitSize() const override;
    bool containsTemporalDependencies() const override;
    Utils::TimeCode currentTimeCode() override;
    unsigned char itemTypeIdentifier() const override;
    unsigned int requiredKAGSize() const override;
    bool done() override;
    void setDuration(const Templates::Rational<int>& duration) override;
    Templates::Rational<int> getDuration() const override;
    // Throws NotImplemented.
    void setPreChargeDuration(const Templates::Rational<int>& duration) override;
    Templates::Rational<int> getPreChargeDuration() const override;

    virtual Metadata::Structural::GenericDataEssenceDescriptor* createMetadataSet(
        Metadata::PartitionMetadata& metadata) = 0;
    // Sees every payload as it passes; by default nothing.
    virtual void processPayload(const DataIO::Slice& payload);

private:
    struct Impl;
    Impl* impl_;
};

} // namespace S436M
} // namespace GenericContainer
} // namespace Velmora
