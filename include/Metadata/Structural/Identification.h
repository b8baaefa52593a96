// One application that created or modified the metadata, with the
// generation identifier of the sets it touched.
#pragma once

#include "Metadata/MetadataSet.h"
#include "Metadata/Structural/TrackableMetadataSet.h"
#include "Types/ProductVersion.h"
#include "Types/Timestamp.h"
#include "Types/UTF16String.h"
#include "Types/UUID.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

// Derives from MetadataSet and not from TrackableMetadataSet, unlike the packages and descriptors,
// so it cannot be passed where a trackable set is expected.
class Identification : public MetadataSet {
public:
    VELMORA_CLASS_ALLOCATION

    Identification(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~Identification() override;
    VELMORA_STRUCTURAL_ACCEPT

    const Types::UUID* thisGenerationUID() const;
    // Other sets point to an identification by this value and not by address, so it has to differ
    // between the identifications of one file.
    void thisGenerationUID(const Types::UUID* value);
    const Types::UTF16String* companyName() const;
    void companyName(const Types::UTF16String* value);
    const Types::UTF16String* productName() const;
    void productName(const Types::UTF16String* value);
    // The structured form of the version; versionString is the text form, with a setter of its
    // own.
    const Types::ProductVersion* productVersion() const;
    void productVersion(const Types::ProductVersion* value);
    const Types::UTF16String* versionString() const;
    void versionString(const Types::UTF16String* value);
    // Names the product, not the generation. Both are UUIDs, so the compiler does not notice a
    // mix-up with thisGenerationUID.
    const Types::UUID* productUID() const;
    void productUID(const Types::UUID* value);
    const Types::Timestamp* modifiedDate() const;
    void modifiedDate(const Types::Timestamp* value);
    const Types::ProductVersion* toolkitVersion() const;
    void toolkitVersion(const Types::ProductVersion* value);
    const Types::UTF16String* platform() const;
    void platform(const Types::UTF16String* value);
};

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
