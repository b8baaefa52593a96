// The system item of frame-wrapped content packages: an analyzer whose edit
// units are a system metadata pack, with the package's user timecode and
// continuity count, followed by an empty package metadata set (97 bytes).
#pragma once

#include "GenericContainer/EssenceAnalyzer.h"
#include "GenericContainer/TimeCodeProvider.h"
#include "Platform/Memory.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace DataIO {
class Chain;
}
namespace GenericContainer {
namespace Multiplexer {

// The package metadata of a host's system item. Nothing in the library
// implements or calls it: the generator writes an empty package metadata set.
class SystemItemMetadataProvider {
public:
    VELMORA_CLASS_ALLOCATION
    SystemItemMetadataProvider() {}
    SystemItemMetadataProvider(const SystemItemMetadataProvider&) {}
    SystemItemMetadataProvider& operator=(const SystemItemMetadataProvider&) { return *this; }
    virtual ~SystemItemMetadataProvider();

    // Appends the value of one package's package metadata set.
    virtual void packageMetadata(DataIO::Chain& out) = 0;
};

class SystemItemGenerator : public SystemAnalyzer {
public:
    VELMORA_CLASS_ALLOCATION

    // User timecodes count up from start; the start is rebuilt at the
    // timecode base of the rate that editRate later sets.
    SystemItemGenerator(const Templates::Rational<int>& editRate, const Utils::TimeCode& start,
                        const Types::UniversalLabel& label);
    // User timecodes come from the host's provider.
    SystemItemGenerator(const Templates::Rational<int>& editRate,
                        const Templates::SharedPtr<TimeCodeProvider>& provider, const Types::UniversalLabel& label);
    SystemItemGenerator(const SystemItemGenerator&) = delete;
    SystemItemGenerator& operator=(const SystemItemGenerator&) = delete;
    ~SystemItemGenerator() override;

    Templates::Rational<int> editRate() override;
    void editRate(const Templates::Rational<int>& rate) override;
    unsigned long long maximumToSkip() const override;
    void maximumToSkip(unsigned long long bytes) override;
    // Fetches the first package's timecode; always true.
    bool preload() override;
    bool setMetadata(Metadata::PartitionMetadata& metadata, Metadata::Structural::SourcePackage* package,
                     unsigned int trackNumber, unsigned int trackID) override;
    // One system item value; always valid.
    bool nextEditUnit(EditUnit& unit) override;
    bool finalize() override;
    Types::UniversalLabel universalLabel() override;
    bool isCBE() const override;
    void boundedEditUnitSize(int size) override;
    // The size set when above 0, else 97.
    unsigned int boundedEditUnitSize() const override;
    bool containsTemporalDependencies() const override;
    Utils::TimeCode currentTimeCode() override;
    unsigned char itemTypeIdentifier() const override;
    unsigned char essenceElementType() const override;
    unsigned int requiredKAGSize() const override;
    // Never: the generator runs for as long as the multiplexer asks.
    bool done() override;
    void setPreChargeDuration(const Templates::Rational<int>& duration) override;
    Templates::Rational<int> getPreChargeDuration() const override;

private:
    struct Impl;
    Impl* impl_;
};

} // namespace Multiplexer
} // namespace GenericContainer
} // namespace Velmora
