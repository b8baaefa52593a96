// SMPTE 436M ancillary data packets.
#pragma once

#include "GenericContainer/S436M/S436MBaseAnalyzer.h"

namespace Velmora {
namespace GenericContainer {
namespace S436M {

// Supplies just the label, element type and descriptor that mark the stream as ancillary data;
// splitting, durations and track setup are inherited, and processPayload stays the base's no-op.
class ANCPacketsAnalyzer : public S436MBaseAnalyzer {
public:
    VELMORA_CLASS_ALLOCATION

    ANCPacketsAnalyzer(Templates::SharedPtr<DataIO::SliceSource> source, Templates::Rational<int> editRate);
    ~ANCPacketsAnalyzer() override;

    Types::UniversalLabel universalLabel() override;
    unsigned char essenceElementType() const override;
    // Overrides the base's pure virtual hook, without which this class could not be instantiated.
    Metadata::Structural::GenericDataEssenceDescriptor* createMetadataSet(
        Metadata::PartitionMetadata& metadata) override;
};

} // namespace S436M
} // namespace GenericContainer
} // namespace Velmora
