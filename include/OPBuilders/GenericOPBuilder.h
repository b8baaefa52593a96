// Builds the header metadata of a generalized operational pattern: the
// Preface, Identification and ContentStorage at construction, material
// packages through proxies, and on update the operational-pattern label and
// the Preface's essence-container batch derived from what was built.
#pragma once

#include "MetaMetadata/Dictionary.h"
#include "Metadata/PartitionMetadata.h"
#include "Platform/Memory.h"
#include "Templates/Containers.h"
#include "Templates/Rational.h"
#include "Templates/SharedPtr.h"

namespace Velmora {
namespace Types {
class ProductVersion;
class Timestamp;
class UMID32;
class UniversalLabel;
class UUID;
} // namespace Types
namespace Utils {
class TimeCode;
}
namespace OPBuilders {

class MaterialPackageProxy;

class GenericOPBuilder {
public:
    VELMORA_CLASS_ALLOCATION

    // productVersion and timestamp may be null: without a timestamp the
    // current date is taken, without a product version neither ProductVersion
    // nor ToolkitVersion is set.
    GenericOPBuilder(Templates::SharedPtr<MetaMetadata::Dictionary> dictionary, const Templates::wstring& companyName,
                     const Templates::wstring& productName, const Templates::wstring& versionString,
                     const Types::UUID& productUID, const Types::ProductVersion* productVersion,
                     const Types::Timestamp* timestamp, bool externalEssence, bool nonStream);
    GenericOPBuilder(const GenericOPBuilder&) = delete;
    GenericOPBuilder& operator=(const GenericOPBuilder&) = delete;
    ~GenericOPBuilder();

    // A material package with a timecode track; the proxy stays owned by the
    // builder. A second package makes the pattern alternate at once.
    // Exceptions::InvalidFormat for an edit rate whose numerator is not
    // positive or whose denominator is 0.
    MaterialPackageProxy* createMaterialPackage(const Utils::TimeCode& startTimecode,
                                                const Templates::Rational<int>& editRate);
    MaterialPackageProxy* createMaterialPackage(const Utils::TimeCode& startTimecode,
                                                const Templates::Rational<int>& editRate,
                                                const Types::UMID32& packageUID);

    Templates::SharedPtr<Metadata::PartitionMetadata> metadata() const;
    // Durations, the Preface's OperationalPattern and EssenceContainers from
    // the structure built so far; may run again after further changes.
    void update();
    // The label as it stands now (the Preface holds the one of the last update).
    const Types::UniversalLabel& currentOP() const;
    // Takes effect at the next update.
    void externalEssence(bool value);
    void suppressMultipleWrappingsUL(bool value);

    class Impl;

private:
    Impl* impl_;
};

} // namespace OPBuilders
} // namespace Velmora
