// The root of the structural metadata: one per header metadata.
#pragma once

#include "Metadata/Structural/TrackableMetadataSet.h"
#include "Types/Integers.h"
#include "Types/Timestamp.h"
#include "Types/UniversalLabel.h"
#include "Types/VersionType.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

// Gives typed access to the root set, from which the content storage, the identifications and the
// primary package are reached. These two classes are only declared here, so code that follows the
// pointers needs their own headers; Identification is declared by the TrackableMetadataSet header.
// References are looked up on every call, so test each result for null.
class ContentStorage;
class GenericPackage;

class Preface : public TrackableMetadataSet {
public:
    VELMORA_CLASS_ALLOCATION

    Preface(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~Preface() override;
    VELMORA_STRUCTURAL_ACCEPT

    const Types::Timestamp* lastModifiedDate() const;
    void lastModifiedDate(const Types::Timestamp* value);
    ContentStorage* contentStorage() const;
    void contentStorage(const ContentStorage* storage);
    const Types::VersionType* version() const;
    void version(const Types::VersionType* value);

    unsigned int identificationsCount() const;
    // Indices run from 0 to identificationsCount() - 1, yet an entry in that range still gives
    // null when its reference resolves to no Identification.
    Identification* identification(unsigned int index) const;
    void addIdentification(unsigned int index, Identification* identification);
    void removeIdentification(unsigned int index);

    const Types::UInt32* objectModelVersion() const;
    void objectModelVersion(const Types::UInt32* value);
    // Null when the stored reference is a strong one.
    GenericPackage* primaryPackage() const;
    void primaryPackage(const GenericPackage* package);
    const Types::UniversalLabel* operationalPattern() const;
    void operationalPattern(const Types::UniversalLabel* value);

    unsigned int essenceContainersCount() const;
    const Types::UniversalLabel* essenceContainer(unsigned int index) const;
    // Takes no index, unlike addIdentification: a new label goes to the end.
    void appendEssenceContainer(const Types::UniversalLabel& label);
    void removeEssenceContainer(unsigned int index);

    unsigned int dmSchemesCount() const;
    const Types::UniversalLabel* dmScheme(unsigned int index) const;
    void appendDMScheme(const Types::UniversalLabel& label);
    void removeDMScheme(unsigned int index);
};

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
