// Builds the header metadata of an OP-Atom file: one material package over
// the file package of a single essence container, with the OP-Atom label.
#pragma once

#include "MetaMetadata/Dictionary.h"
#include "Metadata/PartitionMetadata.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/Rational.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace Metadata {
namespace Structural {
class SourcePackage;
}
} // namespace Metadata
namespace Types {
class ProductVersion;
class Timestamp;
class UniversalLabel;
class UUID;
} // namespace Types
namespace Utils {
class TimeCode;
}
namespace OPBuilders {

class MaterialPackageProxy;

class OPAtomBuilder {
public:
    VELMORA_CLASS_ALLOCATION

    OPAtomBuilder(Templates::SharedPtr<MetaMetadata::Dictionary> dictionary, const Templates::wstring& companyName,
                  const Templates::wstring& productName, const Templates::wstring& versionString,
                  const Types::UUID& productUID, const Types::ProductVersion* productVersion,
                  const Types::Timestamp* timestamp);
    OPAtomBuilder(const OPAtomBuilder&) = delete;
    OPAtomBuilder& operator=(const OPAtomBuilder&) = delete;
    ~OPAtomBuilder();

    // The builder's material package; a proxy made before is dropped (its
    // sets stay in the header metadata).
    MaterialPackageProxy* createMaterialPackage(const Utils::TimeCode& startTimecode,
                                                const Templates::Rational<int>& editRate);
    // The Preface's PrimaryPackage.
    void topLevelFilePackage(Metadata::Structural::SourcePackage& package);
    Templates::SharedPtr<Metadata::PartitionMetadata> metadata() const;
    // Durations, label byte 13, the Preface's OperationalPattern and
    // EssenceContainers.
    void update();
    const Types::UniversalLabel& currentOP() const;

    class Impl;

private:
    Impl* impl_;
};

} // namespace OPBuilders
} // namespace Velmora
