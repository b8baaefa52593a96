// Data and time-date descriptors.
#pragma once

#include "Metadata/Structural/GenericDescriptor.h"
#include "Types/Boolean.h"
#include "Types/Rational.h"
#include "Types/UniversalLabel.h"

namespace Velmora {
namespace Metadata {
namespace Structural {

// Usable on its own and as a base. It inherits the linked track and essence container label of
// FileDescriptor. essenceULOfTrack falls back only on picture or sound descriptors, so a data
// track is matched through its LinkedTrackID, or by being the package's only track.
class GenericDataEssenceDescriptor : public FileDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    GenericDataEssenceDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~GenericDataEssenceDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT

    const Types::UniversalLabel* dataEssenceCoding() const;
    void dataEssenceCoding(const Types::UniversalLabel* value);

protected:
    // For subclasses, which pass their own key so that the set is not written under this class's
    // key.
    GenericDataEssenceDescriptor(const KLV::Key& key, const MetaMetadata::MetaMetadataSet* definition,
                                 MetadataSetOwner* owner);
};

// Adds no property: only its class and definition set it apart from its base.
class ANCPacketsDescriptor : public GenericDataEssenceDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    ANCPacketsDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~ANCPacketsDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT
};

class VBIDataDescriptor : public GenericDataEssenceDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    VBIDataDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~VBIDataDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT
};

// Derives from FileDescriptor directly, so it has no dataEssenceCoding, and code that handles
// GenericDataEssenceDescriptor does not cover it.
class SMPTE331MTimeDateItemDescriptor : public FileDescriptor {
public:
    VELMORA_CLASS_ALLOCATION

    SMPTE331MTimeDateItemDescriptor(const MetaMetadata::MetaMetadataSet* definition, MetadataSetOwner* owner);
    ~SMPTE331MTimeDateItemDescriptor() override;
    VELMORA_STRUCTURAL_ACCEPT

    const Types::Rational* dateTimeRate() const;
    void dateTimeRate(const Types::Rational* value);
    // Returns a pointer: non-null does not mean true, so the Boolean behind it has to be read as
    // well.
    const Types::Boolean* dateTimeDropFrame() const;
    void dateTimeDropFrame(const Types::Boolean* value);
    const Types::Boolean* dateTimeEmbeded() const;
    void dateTimeEmbeded(const Types::Boolean* value);
    const Types::UniversalLabel* dateTimeKind() const;
    void dateTimeKind(const Types::UniversalLabel* value);
};

} // namespace Structural
} // namespace Metadata
} // namespace Velmora
